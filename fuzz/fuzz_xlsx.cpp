// The workbook reader on arbitrary workbook contents: the input is split at
// form feeds into the workbook part, the first sheet and the shared strings,
// packed in memory into a well-formed archive with the usual relationships,
// and read from memory.
// Nothing may crash; a bad workbook may only raise the reader's own error.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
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

struct Parte {
    std::string_view nombre, datos;
};

// Little-endian fields of 2 or 4 bytes, written at `p`, which they move past.
void poner(char*& p, std::uint32_t v, int bytes) {
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    if (bytes == 4) {
        p[2] = char((v >> 16) & 0xFF);
        p[3] = char((v >> 24) & 0xFF);
    }
    p += bytes;
}

std::uint32_t crc_de(std::string_view d) {
    return std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(d.data()), uInt(d.size())));
}

// The parts as a ZIP archive of stored (not deflated) entries, written here
// rather than through the archive library: packing is not what is tested,
// and building the archive with the library cost more than reading it.
// Dated 1980-01-01; sizes fit, as inputs are small. The fixed parts come
// first, with their checksums worked out once.
void empaquetar(std::string_view libro, std::string_view hoja, std::string_view cadenas,
                std::string& zip) {
    static const std::array<std::uint32_t, 3> kFijas{crc_de(kTipos), crc_de(kRaiz), crc_de(kLibro)};
    const std::array<Parte, 6> partes{{{"[Content_Types].xml", kTipos},
                                       {"_rels/.rels", kRaiz},
                                       {"xl/_rels/workbook.xml.rels", kLibro},
                                       {"xl/workbook.xml", libro},
                                       {"xl/worksheets/sheet1.xml", hoja},
                                       {"xl/sharedStrings.xml", cadenas}}};
    constexpr std::size_t kLocal = 30, kCentral = 46, kFin = 22;
    std::size_t total = kFin;
    for (const Parte& p : partes) total += kLocal + kCentral + 2 * p.nombre.size() + p.datos.size();
    zip.resize(total);
    char* p = zip.data();
    std::array<std::uint32_t, 6> crc{}, inicio{};
    const auto cabecera = [&](std::size_t i, bool central) {
        poner(p, central ? 0x02014b50 : 0x04034b50, 4);
        if (central) poner(p, 20, 2);  // made by
        poner(p, 10, 2);               // needed to extract
        poner(p, 0, 2);                // flags
        poner(p, 0, 2);                // stored
        poner(p, 0, 2);                // time
        poner(p, 0x21, 2);             // date
        poner(p, crc[i], 4);
        poner(p, std::uint32_t(partes[i].datos.size()), 4);
        poner(p, std::uint32_t(partes[i].datos.size()), 4);
        poner(p, std::uint32_t(partes[i].nombre.size()), 2);
        poner(p, 0, 2);  // extra field
        if (central) {
            poner(p, 0, 2);  // comment
            poner(p, 0, 2);  // disk
            poner(p, 0, 2);  // internal attributes
            poner(p, 0, 4);  // external attributes
            poner(p, inicio[i], 4);
        }
        p = std::copy(partes[i].nombre.begin(), partes[i].nombre.end(), p);
    };
    for (std::size_t i = 0; i < partes.size(); ++i) {
        const std::string_view d = partes[i].datos;
        crc[i] = i < kFijas.size() ? kFijas[i] : crc_de(d);
        inicio[i] = std::uint32_t(p - zip.data());
        cabecera(i, false);
        p = std::copy(d.begin(), d.end(), p);
    }
    const std::uint32_t directorio = std::uint32_t(p - zip.data());
    for (std::size_t i = 0; i < partes.size(); ++i) cabecera(i, true);
    const std::uint32_t fin = std::uint32_t(p - zip.data());
    poner(p, 0x06054b50, 4);
    poner(p, 0, 2);  // this disk
    poner(p, 0, 2);  // the directory's disk
    poner(p, std::uint32_t(partes.size()), 2);
    poner(p, std::uint32_t(partes.size()), 2);
    poner(p, fin - directorio, 4);
    poner(p, directorio, 4);
    poner(p, 0, 2);  // comment
}

}  // namespace

// The archive library turns each entry's date into a time with mktime, which
// reads the zone file again on every call unless TZ names the zone; a fixed
// zone keeps that out of every input's cost.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("TZ", "UTC0", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string_view partes[3];
    for (auto& p : partes) {
        std::size_t corte = in.find('\f');
        p = in.substr(0, corte);
        in = corte == std::string_view::npos ? std::string_view() : in.substr(corte + 1);
    }
    // One buffer for every input: the archive is rebuilt in it each time.
    static std::string archivo;
    empaquetar(partes[0], partes[1], partes[2], archivo);
    try {
        tolvan::xlsx::Libro libro(tolvan::xlsx::Libro::EnMemoria{archivo});
        libro.leer_filas(20, [](std::uint32_t, std::span<const std::string>) { return true; });
    } catch (const tolvan::xlsx::Error&) {
    }
    return 0;
}
