/*
 * Builds form folio numbers from a parameter file and a per-form, per-session sequence file under
 * the install directory, and loads the sorted list of comunas. NuevoFolio reads the sequence file,
 * creating it when absent, and returns the prefix, a three-character part of the session rut and
 * the two-digit sequence. GrabaSecuencia takes that same sequence string, advances it and rewrites
 * the file. Both find the file through ruta_secuencia, so the zero-padded rut names the same file
 * each time. CargaComunas sorts names with antes_alfabetico, which ignores accents and case.
 */
#include "pelmo/folio.hpp"

#include <fcntl.h>

#include <algorithm>

#include "pelmo/errores_arranque.hpp"
#include "pelmo/formatos.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/lines.hpp"
#include "platform/numtext.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace pelmo {

namespace fs = std::filesystem;

bool LeeParametros(const fs::path& install, Parametros& p) {
    std::error_code ec;
    platform::LineReader lector;
    if (!lector.open(platform::open_shared(platform::join(install, "Sistema/param.txt"),
                                           platform::SharedOpen::read, ec)))
        return false;
    std::string_view linea;
    while (lector.next(linea)) {
        // A code above 100 aborts the whole read with false; codes of zero or less match neither
        // branch below and are skipped.
        const long long codigo = valor_entero(platform::mid(linea, 2, 3));
        if (codigo > 100) return false;
        // Code 1 is the only text entry; codes from 2 to 100 store the leading number of the rest
        // of the line.
        if (codigo == 1)
            p.entradas[1].texto = std::string(platform::mid(linea, 6));
        else if (codigo >= 2)
            p.entradas[codigo].numero = platform::leading_value(platform::mid(linea, 6));
    }
    // Reaching the end counts as success only if the reader recorded no read error.
    return !lector.error();
}

std::string RellenaCeros(std::string_view texto, std::size_t ancho) {
    const std::string_view t = platform::trim(texto);
    // A trimmed value wider than ancho comes back untouched, spaces included; otherwise zeros go
    // on the right, so "123 " at width 8 gives "12300000".
    if (t.size() > ancho) return std::string(texto);
    std::string out(t);
    out.resize(ancho, '0');
    return out;
}

std::string parte_rut_folio(std::string_view rut_sesion) {
    const std::string_view t = platform::trim(rut_sesion);
    // With four or more trimmed characters the first three are used as they stand; shorter ones
    // are first formatted against an eight-zero pattern and three characters are taken from that.
    if (t.size() >= 4) return std::string(t.substr(0, 3));
    return std::string(platform::mid(formato(rut_sesion, "00000000"), 2, 3));
}

fs::path ruta_secuencia(const fs::path& install, std::string_view form,
                        std::string_view rut_sesion) {
    return platform::join(
        install, "Forms/" + std::string(form) + "/" + RellenaCeros(rut_sesion, 8) + ".seq");
}

std::string NuevoFolio(const fs::path& install, std::string_view form, std::string_view rut_sesion,
                       const Parametros& p, std::string& secuencia) {
    const fs::path ruta = ruta_secuencia(install, form, rut_sesion);
    // Stays "01" when creating the file fails, or when the read fails or finds no lines.
    secuencia = "01";
    bool ok = true;
    if (!platform::exists(ruta)) {
        // Created exclusively: never through a link planted at the name.
        platform::LineWriter w;
        ok = w.open(::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0666)) &&
             w.write_line("01") && w.close();
    }
    if (ok) {
        std::error_code ec;
        const auto lineas = platform::read_shared_lines(ruta, ec);
        if (!ec && !lineas.empty())
            secuencia =
                platform::format_pattern(platform::whole_text(valor_entero(lineas.front())), "00");
    }
    return p.prefijo_folio() + parte_rut_folio(rut_sesion) + secuencia;
}

bool GrabaSecuencia(const fs::path& install, std::string_view form, std::string_view rut_sesion,
                    std::string& secuencia, std::string* motivo) {
    // The sequence wraps inside two digits: "99" becomes 100, which restarts at 1 and is saved as
    // "01".
    long long n = valor_entero(secuencia) + 1;
    if (n >= 100) n = 1;
    const std::string anterior = secuencia;
    const fs::path ruta = ruta_secuencia(install, form, rut_sesion);
    auto falla = [&](std::error_code ec) {
        // A failure that left ec empty still gets a cause, so motivo receives a description even
        // then.
        if (!ec) ec = std::make_error_code(std::errc::io_error);
        if (motivo) *motivo = platform::RuntimeError::from(ec).description;
        secuencia = anterior;  // the file still holds the old one
        return false;
    };
    // A read-only sequence file is refused, as a read-only data file is. The
    // new line replaces the file whole: a failure leaves the old sequence,
    // never an empty file.
    std::error_code ec;
    if (!platform::may_replace(ruta, ec)) return falla(ec);
    const std::string nueva = platform::format_pattern(platform::whole_text(n), "00");
    if (!platform::write_file_replacing(ruta, nueva + "\r\n", ec)) return falla(ec);
    // The caller's string changes only after the file holds the new value, so the two match on
    // every path.
    secuencia = nueva;
    return true;
}

namespace {

// Primary weight of a Windows-1252 byte: letters without accent or case, "Ñ"
// right after "N"; other bytes keep their value below the letters' range.
int peso(unsigned char c) {
    const unsigned char u = static_cast<unsigned char>(
        platform::upper_cp1252(std::string_view(reinterpret_cast<const char*>(&c), 1))[0]);
    char base = 0;
    switch (u) {
        case 0xC0:
        case 0xC1:
        case 0xC2:
        case 0xC3:
        case 0xC4:
        case 0xC5:
            base = 'A';
            break;
        case 0xC7:
            base = 'C';
            break;
        case 0xC8:
        case 0xC9:
        case 0xCA:
        case 0xCB:
            base = 'E';
            break;
        case 0xCC:
        case 0xCD:
        case 0xCE:
        case 0xCF:
            base = 'I';
            break;
        case 0xD2:
        case 0xD3:
        case 0xD4:
        case 0xD5:
        case 0xD6:
            base = 'O';
            break;
        case 0xD9:
        case 0xDA:
        case 0xDB:
        case 0xDC:
            base = 'U';
            break;
        case 0xD1:
            // Ñ takes the odd slot between N (1026) and O (1028), so it sorts after every N and
            // before every O.
            return ('N' - 'A') * 2 + 1 + 1000;  // Ñ
        default:
            if (u >= 'A' && u <= 'Z') base = static_cast<char>(u);
    }
    // Letters land at 1000 plus twice their position, so A is 1000 and E is 1008; other bytes
    // return their value, at most 255, and sort before all letters.
    if (base) return (base - 'A') * 2 + 1000;
    return u;
}

}  // namespace

bool antes_alfabetico(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int pa = peso(static_cast<unsigned char>(a[i]));
        const int pb = peso(static_cast<unsigned char>(b[i]));
        if (pa != pb) return pa < pb;
    }
    // When one name is a prefix of the other, the shorter one comes first.
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;  // names equal but for accents: a fixed order
}

std::vector<std::string> CargaComunas(const fs::path& install) {
    std::error_code ec;
    const fs::path ruta = platform::join(install, "Sistema/Comunas.txt");
    auto lineas = platform::read_shared_lines(ruta, ec);
    // A missing or unreadable list stops start-up with ErrorArranque instead of returning an empty
    // list.
    if (ec) throw ErrorArranque(platform::RuntimeError::from(ec));
    std::vector<std::string> lista;
    // The extra slot is for the placeholder inserted at the front.
    lista.reserve(lineas.size() + 1);
    for (const std::string& l : lineas) {
        // The name is the part of the line from position 8 on, upper-cased so every entry shares
        // one case.
        std::string nombre = platform::upper_cp1252(platform::mid(l, 8));
        if (!platform::trim(nombre).empty()) lista.push_back(std::move(nombre));  // blank lines
    }
    std::stable_sort(lista.begin(), lista.end(), antes_alfabetico);
    // The placeholder is inserted after sorting, so it stays first whatever its weight.
    lista.insert(lista.begin(), "(Seleccione Valor)");
    return lista;
}

}  // namespace pelmo
