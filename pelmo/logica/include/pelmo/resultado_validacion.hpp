// What a validation hands back to the editor's windows, worked out from the
// texts of its two files: the rows of the error list and what each error
// colours (from the error file's keys and values), and the header values of
// the validation file as their boxes show them. The editor reads the files
// through its data objects and calls these functions; they touch no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pelmo/comun.hpp"

namespace pelmo {

// Codes and messages are kept only as far as the error list shows them: an
// entry of many megabytes costs no more than a short one.
inline constexpr std::size_t kAnchoErrorVisible = 120;

// One row of the error list.
struct FilaError {
    std::string codigo;   // the key up to its first ":", at most kAnchoErrorVisible bytes
    std::string mensaje;  // the value's first kAnchoErrorVisible bytes
    std::string linea;    // " " + the code filled with blanks to 5 + "  " + the message
};

// The row of an error file entry, from its key and its value.
FilaError fila_de_error(std::string_view clave, std::string_view valor);

// The fields an error can colour. Every one but the comuna list is a text box.
enum class CampoError : unsigned char {
    nombre,
    direccion,
    correo,
    telefono,
    rut,
    dv,
    original,
    rut_anterior,
    dv_anterior,
    folio_anterior,
    total1,
    total2,
    rut_representante,
    dv_representante,
    comuna,
    cuenta
};

// What one error changes on the windows: the fields it colours, and the grid
// record it marks.
struct Coloreo {
    std::uint32_t campos = 0;  // bit (1 << CampoError) for every field coloured
    Color color = color::blanco;
    std::int16_t linea = 0;  // the grid record to mark in yellow; 0 for none
    bool colorea(CampoError c) const { return (campos >> static_cast<unsigned>(c)) & 1u; }
};

// The colour rule of a code: the fields its table entry names; a code without
// an entry whose characters 2 to 4 make 17 or more marks the grid record its
// message names ("Línea " and the number, with a "," after it) when a grid
// page can reach it.
Coloreo coloreo_de_error(std::string_view codigo, std::string_view mensaje);

// The number that follows "Línea " in a message when a "," comes somewhere
// after it; 0 when there is none.
long long linea_del_mensaje(std::string_view mensaje);
// Whether an error code names a grid line (its characters 2 to 4 make 17 or
// more).
bool codigo_de_linea(std::string_view codigo);

// The typing limits the summary boxes and the representative's RUT get when
// the validation file's values are shown in display format.
inline constexpr int kMaxTotalLeido = 26;
inline constexpr int kMaxRutRepresentanteLeido = 10;

// The header values that the validation file gives back (Windows-1252).
struct ValoresTemporal {
    std::string nombre, correo, direccion, telefono, fax, folio;
    std::string original;  // "X" for an original declaration, else empty
    std::string rut_anterior, dv_anterior, folio_anterior;
    std::string totales[2];         // "TOT1" and "TOT2", grouped in thousands
    std::string rut_representante;  // grouped in thousands
    std::string dv_representante;
};

// The values from a validation file's keys; `valor` gives a key's value ("" for
// a missing key).
ValoresTemporal valores_del_temporal(const std::function<std::string(std::string_view)>& valor);

}  // namespace pelmo
