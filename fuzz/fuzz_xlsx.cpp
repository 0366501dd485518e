// The workbook reader on arbitrary workbook contents: the input is split at
// form feeds into the workbook part, the first sheet and the shared strings,
// packed in memory into a well-formed archive with the usual relationships,
// and read from memory.
// Nothing may crash; a bad workbook may only raise the reader's own error.
#include <zip.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "xlsx_lector.hpp"

namespace {

constexpr std::string_view kTipos =
    R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)";
constexpr std::string_view kRaiz =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
constexpr std::string_view kLibro =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";

bool agregar(zip_t* z, const char* nombre, std::string_view datos) {
    zip_source_t* s = zip_source_buffer(z, datos.data(), datos.size(), 0);
    if (!s) return false;
    const zip_int64_t i = zip_file_add(z, nombre, s, ZIP_FL_OVERWRITE);
    if (i < 0) {
        zip_source_free(s);
        return false;
    }
    // Stored, not deflated: packing is not what is tested, and is slow.
    return zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string_view partes[3];
    for (auto& p : partes) {
        std::size_t corte = in.find('\f');
        p = in.substr(0, corte);
        in = corte == std::string_view::npos ? std::string_view() : in.substr(corte + 1);
    }
    // The archive is built in memory and read from there.
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* fuente = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* z = fuente ? zip_open_from_source(fuente, ZIP_TRUNCATE, &ze) : nullptr;
    zip_error_fini(&ze);
    if (!z) {
        if (fuente) zip_source_free(fuente);
        return 0;
    }
    zip_source_keep(fuente);
    bool ok = agregar(z, "[Content_Types].xml", kTipos) && agregar(z, "_rels/.rels", kRaiz) &&
              agregar(z, "xl/_rels/workbook.xml.rels", kLibro) &&
              agregar(z, "xl/workbook.xml", partes[0]) &&
              agregar(z, "xl/worksheets/sheet1.xml", partes[1]) &&
              agregar(z, "xl/sharedStrings.xml", partes[2]);
    if (!ok || zip_close(z) != 0) {
        zip_discard(z);
        zip_source_free(fuente);
        return 0;
    }
    std::string archivo;
    if (zip_source_open(fuente) == 0) {
        char bloque[4096];
        for (zip_int64_t n; (n = zip_source_read(fuente, bloque, sizeof bloque)) > 0;)
            archivo.append(bloque, static_cast<std::size_t>(n));
        zip_source_close(fuente);
    }
    zip_source_free(fuente);
    try {
        tolvan::xlsx::Libro libro(tolvan::xlsx::Libro::EnMemoria{archivo});
        libro.leer_filas(20, [](std::uint32_t, std::span<const std::string>) { return true; });
    } catch (const tolvan::xlsx::Error&) {
    }
    return 0;
}
