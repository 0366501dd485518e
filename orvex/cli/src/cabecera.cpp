/*
 * Reads the first kBytesCabecera bytes of a file and inspects them as text. Leer_Cabecera returns
 * the bytes, an errno value, or a flag saying the path is not a regular file. Detectar finds which
 * given form codes appear on the first record line and takes the year field from it. Pistas
 * returns Spanish hints about a UTF-8 BOM, UTF-8 text and CR-only line ends.
 */
#include "orvex/cli/cabecera.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "orvex/catalogo.hpp"
#include "platform/text.hpp"

namespace orvex::cli {

Cabecera Leer_Cabecera(const std::filesystem::path& archivo) {
    Cabecera c;
    // O_NONBLOCK keeps the open from blocking on a FIFO or device, which the S_ISREG check then
    // rejects.
    const int fd = ::open(archivo.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        c.error = errno;
        return c;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        c.error = errno;
        ::close(fd);
        return c;
    }
    if (!S_ISREG(st.st_mode)) {
        c.regular = false;
        ::close(fd);
        return c;
    }
    c.bytes.resize(kBytesCabecera);
    std::size_t hecho = 0;
    // pread at offset hecho keeps short reads going until the head is full or EOF is reached.
    // EINTR is retried, and any other error keeps the bytes already read.
    while (hecho < c.bytes.size()) {
        const ssize_t n =
            ::pread(fd, c.bytes.data() + hecho, c.bytes.size() - hecho, static_cast<off_t>(hecho));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            c.error = errno;
            break;
        }
        if (n == 0) break;
        hecho += static_cast<std::size_t>(n);
    }
    // Shrinks to what was read, so a 10-byte file yields 10 bytes.
    c.bytes.resize(hecho);
    ::close(fd);
    return c;
}

namespace {

// The first line of the head (up to LF or CR), from `desde`.
std::string_view linea(std::string_view texto, std::size_t desde, std::size_t& siguiente) {
    if (desde >= texto.size()) {
        siguiente = texto.size();
        return {};
    }
    std::size_t fin = texto.find_first_of("\r\n", desde);
    if (fin == std::string_view::npos) fin = texto.size();
    siguiente = fin;
    // A CR LF pair counts as one break. For "ab\r\ncd" from 0 this returns "ab" with siguiente 4.
    if (siguiente < texto.size() && texto[siguiente] == '\r') ++siguiente;
    if (siguiente < texto.size() && texto[siguiente] == '\n') ++siguiente;
    return texto.substr(desde, fin - desde);
}

// Whether the bytes hold at least one multi-byte UTF-8 sequence and nothing
// that is not UTF-8 (a cut sequence at the very end of the head is allowed).
bool parece_utf8(std::string_view s) {
    bool multibyte = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes expected, and 9 marks a byte that cannot start a
        // sequence.
        std::size_t n = c < 0x80             ? 0
                        : (c & 0xE0) == 0xC0 ? 1
                        : (c & 0xF0) == 0xE0 ? 2
                        : (c & 0xF8) == 0xF0 ? 3
                                             : 9;
        // 0xC0 and 0xC1 can only begin overlong two-byte forms.
        if (n == 9 || (n == 1 && c < 0xC2)) return false;
        if (n == 0) {
            ++i;
            continue;
        }
        // A lone 0xC3 as the last byte gives i+1 == size, so it is treated as cut rather than
        // invalid.
        if (i + n >= s.size()) return multibyte;  // cut at the end of the head
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        multibyte = true;
        i += n + 1;
    }
    return multibyte;
}

}  // namespace

Deteccion Detectar(std::string_view cabecera, const std::vector<std::string>& formularios) {
    Deteccion d;
    std::size_t siguiente = 0;
    std::string_view l = linea(cabecera, 0, siguiente);
    // A leading line starting with '0' is skipped, so the record is the first or second line.
    if (!l.empty() && l[0] == '0') l = linea(cabecera, siguiente, siguiente);
    if (l.empty() || l[0] != '1') return d;
    for (const std::string& f : formularios) {
        const std::size_t pos = listas::encabezado_largo(f) ? 9 : 7;
        // A code listed twice in formularios is added only once.
        if (platform::mid(l, pos, 4) == f &&
            std::find(d.formularios.begin(), d.formularios.end(), f) == d.formularios.end())
            d.formularios.push_back(f);
    }
    // The year is set whenever a '1' line exists, even if no form matched.
    d.ano = std::string(platform::mid(l, 3, 4));
    return d;
}

std::vector<std::string> Pistas(std::string_view cabecera) {
    std::vector<std::string> pistas;
    if (cabecera.starts_with("\xEF\xBB\xBF")) {
        pistas.push_back(
            "el archivo comienza con una marca de orden de bytes (BOM) de UTF-8; guárdelo en "
            "Windows-1252, sin BOM");
    } else if (parece_utf8(cabecera)) {
        pistas.push_back("el archivo parece estar en UTF-8; guárdelo en Windows-1252");
    }
    const std::size_t cr = cabecera.find('\r');
    // A CR as the very last byte is not flagged, since its LF may lie past the head.
    if (cr != std::string_view::npos && cr + 1 < cabecera.size() && cabecera[cr + 1] != '\n') {
        pistas.push_back(
            "el archivo termina sus líneas solo con CR, y se lee como una única línea; guárdelo "
            "con fines de línea CR LF");
    }
    return pistas;
}

}  // namespace orvex::cli
