// ZIP packaging of the upload file with the 7-Zip program of the install
// folder, and the history file "histzip.txt".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "orvex/entorno.hpp"

namespace orvex {

enum class FinZip {
    creado,      // archive made, history line written, success message shown
    ocupado,     // I17: the old archive could not be deleted
    no_aparece,  // I19: the archive did not appear, or 7-Zip reported a failure
    fallo,       // I18: any other failure (error number and description shown)
};

inline constexpr std::string_view kTituloGeneracion = "GENERACION ARCHIVO INTERNET";

// Paths of one packing run (drive root = parent of the install folder). The
// folders are looked up without regard to letter case, so "ZIP" finds the
// "zip" folder that the build creates.
struct RutasZip {
    std::filesystem::path archivo;  // GEN_2018/ZIP/[MM/]RUT.zip
    std::filesystem::path fuente;   // GEN_2018/Respal/[MM/]RUT.fff
    std::string linea_historial;    // install "/7z a " archive " " source
};
RutasZip Rutas_Zip(const std::filesystem::path& install, std::string_view rut_Decla,
                   std::string_view fldc_tipo, std::string_view periodo);

// Whether a text read from a declaration can safely become one component of a
// file name under GEN_2018: not empty, and free of path separators, "..",
// control characters (NUL included) and the wildcards "*" and "?", which
// 7-Zip would expand.
bool Es_Nombre_Seguro(std::string_view texto);

// Whether a RUT text, trimmed, can name the upload file and its archive: one
// or more digits only, nothing else (no blanks inside, no letters, no
// 8-bit characters).
bool Es_Rut_Nombrable(std::string_view rut);

// Packs the upload file of `rut_Decla` (trimmed where it becomes a name) and
// form `fldc_tipo` into its archive, appends the history line and tells the
// user the outcome in a message box. A RUT or month that cannot name a file
// under GEN_2018 is refused with I18 before anything is touched. The archive
// is made under a temporary name and renamed into place, and holds the upload
// file under its bare name. 7-Zip is ended if this program ends first.
FinZip Crear_Archivo_ZIP(const Entorno& entorno, std::string_view rut_Decla,
                         std::string_view fldc_tipo, std::string_view periodo);

// How an archive that already holds another form's upload file of the same
// declarant is treated (one RUT gives one archive name for every form).
struct OpcionesZip {
    // Move the earlier archive aside, named after the upload file it holds
    // ("12345678.887.zip"), instead of replacing it.
    bool conservar_anteriores = false;
};

// What a packing run did.
struct ResultadoZip {
    std::filesystem::path archivo;  // the archive made; empty when none was
    // The upload file of another form that the earlier archive held ("12345678.887");
    // empty when the name held nothing, the same upload file, or no archive.
    std::string reemplazado;
    // Where the earlier archive was moved with `conservar_anteriores`; empty
    // when it was replaced.
    std::filesystem::path apartado;
};

// The same packing; when the archive's name already holds another form's
// upload file, the success message says which, and with `conservar_anteriores`
// that archive is kept under its own name. Run under the GEN_2018 lock.
FinZip Crear_Archivo_ZIP(const Entorno& entorno, std::string_view rut_Decla,
                         std::string_view fldc_tipo, std::string_view periodo,
                         const OpcionesZip& opciones, ResultadoZip& resultado);

// The names of the entries of a ZIP archive; empty when it cannot be read as one.
std::vector<std::string> Entradas_Zip(const std::filesystem::path& archivo);

// Deletes the file (ordinary files only) if it exists; true when nothing failed.
bool Borrar_Si_Existe(const std::filesystem::path& path);
// Waits for the file to exist: 100 attempts with a short pause each, letting
// window events run. True as soon as it exists.
bool Esperar_Archivo(const std::filesystem::path& path, const platform::EventPump& pump);

}  // namespace orvex
