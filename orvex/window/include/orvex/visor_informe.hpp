// The report viewer's logic, without any toolkit: the error report as it was
// written (its historic text, one row per finding), what the review knew of
// the declaration (file, form, year, RUT), the field of each finding from the
// catalogue, and the declaration's line of a finding with the field's span.
// The declaration is read by offset from the descriptor the review read,
// never loaded whole; the report file itself is never changed.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "orvex/catalogo.hpp"
#include "orvex/entorno.hpp"
#include "orvex/informe.hpp"

namespace orvex {

// What the viewer is given. Only `informe` is needed; without the rest the
// viewer shows the report's text alone.
struct DatosInforme {
    std::filesystem::path informe;  // the report file (or the review's fallback file)
    std::filesystem::path install;  // for the catalogue's field names and positions
    std::string formulario;         // four characters (Windows-1252)
    std::string ano;                // tax year or period as reviewed
    std::string rut, dv;            // the declarant, as the declaration gives it
    std::filesystem::path declaracion;
    // The declaration as the review read it; its descriptor stays open.
    std::shared_ptr<const ArchivoLeido> leido;
    // The findings in the order written; they match the report's lines one
    // to one when the report was written whole.
    std::vector<Hallazgo> hallazgos;
};

// The line of the declaration that a finding names, ready to show.
struct LineaDeclaracion {
    std::uint64_t numero = 0;
    std::string texto;         // the line's bytes without its end (Windows-1252)
    bool recortada = false;    // longer than the viewer shows: cut at kMaximoLinea
    int desde = 0, largo = 0;  // the field's span in the line (1-based); largo 0: none
};

class VisorInforme {
  public:
    static constexpr std::size_t kMaximoLinea = 64 * 1024;

    // Reads the report's text and indexes its lines. False with `ec` when the
    // report cannot be read.
    bool abrir(DatosInforme datos, std::error_code& ec);

    // The report's first line (its column header) and its finding lines.
    std::string_view encabezado() const { return linea_informe(0); }
    std::size_t filas() const { return lineas_.empty() ? 0 : lineas_.size() - 1; }
    std::string_view texto(std::size_t fila) const { return linea_informe(fila + 1); }

    // The finding of a row: null when the findings are not known (a report
    // alone) or do not match the report's lines.
    const Hallazgo* hallazgo(std::size_t fila) const;
    // The field a row's finding concerns, as the catalogue describes it.
    const std::optional<CampoDescrito>& campo(std::size_t fila);
    // "5" / "RUT INFORMADO" / "10-17": the columns of a row's field, UTF-8;
    // empty texts when the finding concerns no field.
    std::string campo_numero(std::size_t fila);
    std::string campo_nombre(std::size_t fila);
    std::string campo_posiciones(std::size_t fila);

    // The line above the findings: declaration, form, year, RUT and the
    // number of findings (UTF-8).
    std::string resumen() const;

    // Whether the declaration can be shown: read by the review, still the
    // same file. When not, `sin_declaracion()` says why (UTF-8).
    bool con_declaracion() const { return motivo_.empty(); }
    const std::string& sin_declaracion() const { return motivo_; }

    // The declaration's line named by a row's finding, with the field's span;
    // nothing when there is no declaration, no finding, or no such line.
    std::optional<LineaDeclaracion> linea(std::size_t fila);
    // The line with that number (1-based), read by offset.
    std::optional<std::string> leer_linea(std::uint64_t numero, bool& recortada);

    // The next row after `desde` (wrapping round; backwards when `atras`)
    // whose report text or field name holds `texto` (UTF-8), letter case
    // aside. Nothing when no row holds it.
    std::optional<std::size_t> buscar(std::string_view texto, std::size_t desde,
                                      bool atras = false);

    // Writes the report's bytes, unchanged, to `destino`, whole or not at all.
    bool guardar_como(const std::filesystem::path& destino, std::error_code& ec) const;

  private:
    std::string_view linea_informe(std::size_t i) const;
    void comprobar_declaracion();

    DatosInforme datos_;
    std::string texto_;                // the report's bytes
    std::vector<std::size_t> lineas_;  // start of each report line in texto_
    std::string motivo_;               // why the declaration is not shown; empty when it is
    std::map<std::pair<char, int>, std::optional<CampoDescrito>> campos_;  // catalogue answers
    // Offsets of every kPaso-th line start of the declaration, found as far
    // as lines have been asked for: entry i is the offset of line i*kPaso+1.
    // A line is read from at most kPaso-1 lines before it (tens of KiB for
    // usual lines), for 8 bytes of marks per kPaso lines.
    static constexpr std::uint64_t kPaso = 256;
    std::vector<std::uint64_t> marcas_{0};
    bool marcas_completas_ = false;
    std::vector<char> bloque_;  // the declaration's bytes as read, reused for every line
};

}  // namespace orvex
