/*
 * Shows an error report next to the declaration it was written from. abrir reads the whole report
 * into memory, indexes its line starts, resets the field cache and the line marks, and checks that
 * the declaration's descriptor still has the size and modification time the review recorded. Rows
 * map to findings only when their counts match. Field descriptions come from the catalogue once
 * per (type, field) pair and are then cached. Declaration lines are reached by pread from the
 * nearest mark, and marks are built lazily every kPaso lines, so abrir must run before any other
 * call.
 */
#include "orvex/visor_informe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/files.hpp"
#include "platform/text.hpp"

namespace orvex {

namespace {

// Blocks read while looking for the line marks, and while walking from a
// mark to a line (which ends as soon as the line is read).
constexpr std::size_t kBloque = 1 << 20;
// Smaller than kBloque, because walking from a mark to a line usually needs only a few kilobytes.
constexpr std::size_t kBloqueLinea = 64 * 1024;

// Letter case aside, for Windows-1252 text: ASCII and the accented capitals.
char minuscula(char c) {
    const auto u = static_cast<unsigned char>(c);
    // In Windows-1252, 0xC0–0xDE are the accented capitals except 0xD7, the multiplication sign.
    // Adding 0x20 maps, for example, 0xC9 (É) to 0xE9 (é).
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
        return static_cast<char>(u + 0x20);
    return c;
}

bool contiene(std::string_view texto, std::string_view buscado) {
    return std::search(texto.begin(), texto.end(), buscado.begin(), buscado.end(),
                       [](char a, char b) { return minuscula(a) == minuscula(b); }) != texto.end();
}

bool misma_version(const struct stat& a, const struct stat& b) {
    // The file counts as the same version when its size and its nanosecond modification time both
    // match the values recorded at review time.
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

bool VisorInforme::abrir(DatosInforme datos, std::error_code& ec) {
    ec.clear();
    datos_ = std::move(datos);
    std::ifstream in(datos_.informe, std::ios::binary);
    if (!in) {
        // A failed open may leave errno at zero; EIO is used then so `ec` always carries an error.
        ec = std::error_code(errno ? errno : EIO, std::generic_category());
        return false;
    }
    std::ostringstream todo;
    todo << in.rdbuf();
    // Moving out of the rvalue stream takes its buffer instead of copying the whole report.
    texto_ = std::move(todo).str();
    lineas_.clear();
    // Each line start is recorded. A final line without '\n' still gets one, but a trailing '\n'
    // adds no empty row: "A\nB\n" gives {0, 2}, which is a header plus one row. An empty report
    // gives no lines and zero rows.
    for (std::size_t i = 0; i < texto_.size();) {
        lineas_.push_back(i);
        const std::size_t fin = texto_.find('\n', i);
        if (fin == std::string::npos) break;
        i = fin + 1;
    }
    // The cache and marks belong to the previous report's declaration, so reopening must drop
    // them.
    campos_.clear();
    marcas_.assign(1, 0);
    marcas_completas_ = false;
    comprobar_declaracion();
    return true;
}

std::string_view VisorInforme::linea_informe(std::size_t i) const {
    if (i >= lineas_.size()) return {};
    const std::size_t inicio = lineas_[i];
    std::size_t fin = i + 1 < lineas_.size() ? lineas_[i + 1] : texto_.size();
    std::string_view linea(texto_.data() + inicio, fin - inicio);
    while (!linea.empty() && (linea.back() == '\n' || linea.back() == '\r')) linea.remove_suffix(1);
    return linea;
}

void VisorInforme::comprobar_declaracion() {
    motivo_.clear();
    if (!datos_.leido || datos_.leido->fd < 0) {
        motivo_ = "La declaración revisada no está a mano: se muestra sólo el informe.";
        return;
    }
    struct stat ahora {};
    // A failed fstat is treated the same as a changed file.
    if (::fstat(datos_.leido->fd, &ahora) != 0 || !misma_version(ahora, datos_.leido->inicial))
        motivo_ = "La declaración cambió después de la revisión: vuelva a revisarla.";
}

const Hallazgo* VisorInforme::hallazgo(std::size_t fila) const {
    // Any mismatch in counts turns off the findings for every row, so no finding is ever shown
    // against the wrong report line.
    if (datos_.hallazgos.size() != filas() || fila >= datos_.hallazgos.size()) return nullptr;
    return &datos_.hallazgos[fila];
}

const std::optional<CampoDescrito>& VisorInforme::campo(std::size_t fila) {
    // A static empty optional, so the reference returned is valid on every path. References into
    // the std::map also stay valid when later entries are inserted.
    static const std::optional<CampoDescrito> ninguno;
    const Hallazgo* h = hallazgo(fila);
    // Without an install folder there is no catalogue to ask.
    if (!h || !h->campo || datos_.install.empty()) return ninguno;
    const auto clave = std::make_pair(h->tipo, *h->campo);
    auto it = campos_.find(clave);
    if (it == campos_.end())
        it = campos_
                 .emplace(clave,
                          Describir_Campo(datos_.install, datos_.formulario, h->tipo, *h->campo))
                 .first;
    return it->second;
}

std::string VisorInforme::campo_numero(std::size_t fila) {
    const auto& c = campo(fila);
    return c ? std::to_string(c->numero) : std::string();
}

std::string VisorInforme::campo_nombre(std::size_t fila) {
    const auto& c = campo(fila);
    return c ? platform::cp1252_to_utf8(c->nombre) : std::string();
}

std::string VisorInforme::campo_posiciones(std::size_t fila) {
    const auto& c = campo(fila);
    if (!c || c->largo <= 0) return {};
    // Inclusive span: desde 10 with largo 8 gives "10-17".
    return std::to_string(c->desde) + "-" + std::to_string(c->desde + c->largo - 1);
}

std::string VisorInforme::resumen() const {
    std::string r = "Declaración: " + (datos_.declaracion.empty() ? std::string("(no indicada)")
                                                                  : datos_.declaracion.string());
    if (!datos_.formulario.empty())
        r += "    Formulario: " + platform::cp1252_to_utf8(datos_.formulario);
    if (!datos_.ano.empty()) r += "    Año: " + platform::cp1252_to_utf8(datos_.ano);
    const auto rut = platform::trim(datos_.rut);
    if (!rut.empty()) {
        r += "    RUT: " + platform::cp1252_to_utf8(rut);
        // The check digit is added only after a non-blank RUT.
        if (!datos_.dv.empty()) r += "-" + platform::cp1252_to_utf8(datos_.dv);
    }
    const std::size_t n = filas();
    r += "    " + std::to_string(n) + (n == 1 ? " error" : " errores");
    return r;
}

std::optional<std::string> VisorInforme::leer_linea(std::uint64_t numero, bool& recortada) {
    recortada = false;
    if (!con_declaracion() || numero == 0) return std::nullopt;
    const int fd = datos_.leido->fd;
    const auto tamano = static_cast<std::uint64_t>(datos_.leido->inicial.st_size);
    // One buffer for the viewer's life: a line shown costs the bytes read for
    // it, not a fresh block.
    if (bloque_.size() < kBloque) bloque_.resize(kBloque);
    char* const bloque = bloque_.data();
    // Reads up to `largo` bytes at `desde`; their number, 0 at the end of the file.
    auto leer = [&](std::uint64_t desde, std::size_t largo) -> std::size_t {
        // Reads are bounded by the size recorded at review time. This matches the file because
        // changed files were already refused.
        if (desde >= tamano) return 0;
        const auto n = ::pread(fd, bloque, std::min<std::uint64_t>(largo, tamano - desde),
                               static_cast<off_t>(desde));
        // A read error ends the scan just as the end of the file does.
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    };

    // The marks up to the one at or before the line, found by one pass from
    // the last mark known.
    const std::uint64_t marca = (numero - 1) / kPaso;
    if (marca >= marcas_.size() && !marcas_completas_) {
        std::uint64_t desde = marcas_.back();
        std::uint64_t linea = (marcas_.size() - 1) * kPaso + 1;  // the line starting at `desde`
        while (marca >= marcas_.size()) {
            // From the last known mark, each block of newlines extends the marks until the needed
            // one exists or the file ends.
            const std::size_t n = leer(desde, kBloque);
            if (n == 0) {
                // Once set, no further marks exist, so later calls past the end skip scanning.
                marcas_completas_ = true;
                break;
            }
            for (const char* p = bloque;
                 const char* nl = static_cast<const char*>(std::memchr(p, '\n', bloque + n - p));
                 p = nl + 1) {
                ++linea;
                const auto siguiente = desde + static_cast<std::uint64_t>(nl + 1 - bloque);
                if ((linea - 1) % kPaso == 0 && siguiente < tamano) marcas_.push_back(siguiente);
            }
            desde += n;
        }
    }
    // The line lies past the file's last mark, beyond its last line.
    if (marca >= marcas_.size()) return std::nullopt;

    // From the mark to the line, then the line itself.
    std::uint64_t desde = marcas_[marca];
    std::uint64_t linea = marca * kPaso + 1;
    std::string texto;
    // When the mark is itself the wanted line, no newline needs to be skipped.
    bool dentro = linea == numero;
    for (std::size_t n; (n = leer(desde, kBloqueLinea)) > 0; desde += n) {
        std::size_t i = 0;
        while (!dentro && i < n) {
            const char* nl = static_cast<const char*>(std::memchr(bloque + i, '\n', n - i));
            if (!nl) {
                i = n;
                break;
            }
            i = static_cast<std::size_t>(nl - bloque) + 1;
            if (++linea == numero) dentro = true;
        }
        if (!dentro) continue;
        // The newline before the line was the last byte of this block, so the line starts in the
        // next one.
        if (i >= n) continue;  // the line starts in the next block
        const char* nl = static_cast<const char*>(std::memchr(bloque + i, '\n', n - i));
        const std::size_t fin = nl ? static_cast<std::size_t>(nl - bloque) : n;
        // Room left up to one byte past the limit, so a cut can be detected. With 65000 bytes
        // taken and a limit of 65536, 537 more fit.
        const std::size_t cabe = kMaximoLinea + 1 - std::min(texto.size(), kMaximoLinea + 1);
        texto.append(bloque + i, std::min(fin - i, cabe));
        if (nl || texto.size() > kMaximoLinea) break;  // the rest of a long line is not shown
    }
    // A line that would start after a newline ending the file is not a line; an empty line in the
    // middle of the file is returned as "".
    if (!dentro || (texto.empty() && desde >= tamano)) return std::nullopt;
    if (!texto.empty() && texto.back() == '\r') texto.pop_back();
    if (texto.size() > kMaximoLinea) {
        texto.resize(kMaximoLinea);
        recortada = true;
    }
    return texto;
}

std::optional<LineaDeclaracion> VisorInforme::linea(std::size_t fila) {
    const Hallazgo* h = hallazgo(fila);
    if (!h) return std::nullopt;
    LineaDeclaracion l;
    l.numero = h->linea;
    auto texto = leer_linea(h->linea, l.recortada);
    if (!texto) return std::nullopt;
    l.texto = std::move(*texto);
    if (const auto c = campo(fila); c && c->largo > 0) {
        l.desde = c->desde;
        l.largo = c->largo;
    }
    return l;
}

std::optional<std::size_t> VisorInforme::buscar(std::string_view texto, std::size_t desde,
                                                bool atras) {
    // The query is converted because the report and catalogue texts are in Windows-1252.
    const std::string buscado = platform::utf8_to_cp1252(texto);
    const std::size_t n = filas();
    if (buscado.empty() || n == 0) return std::nullopt;
    for (std::size_t paso = 1; paso <= n; ++paso) {
        // With n = 5 and desde = 4, forward visits 0, 1, 2, 3, 4, and backward from 0 visits 4, 3,
        // 2, 1, 0. In both directions the starting row is tried last.
        const std::size_t fila = atras ? (desde + n - paso % n) % n : (desde + paso) % n;
        if (contiene(this->texto(fila), buscado)) return fila;
        if (const auto c = campo(fila); c && contiene(c->nombre, buscado)) return fila;
    }
    return std::nullopt;
}

bool VisorInforme::guardar_como(const std::filesystem::path& destino, std::error_code& ec) const {
    // Writes the bytes read by abrir; the report file is not read again.
    return platform::write_file_replacing(destino, texto_, ec);
}

}  // namespace orvex
