/*
 * Stores the grid as a file of fixed-length records of kLargoRegistro bytes, numbered from 1, so
 * that record n starts at byte (n - 1) * kLargoRegistro. ArchivoRegistros keeps one descriptor
 * open and reads or writes single records in place, each one padded or cut to exactly one record.
 * recorrer_registros walks a whole file, or a byte string, block by block and hands each record to
 * a callback that can stop the walk. EscritorRegistros builds a new file in a temporary file and
 * puts it at the destination's name only when cerrar succeeds, so a failure leaves the old file in
 * place.
 */
#include "pelmo/archivo_dmp.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/files.hpp"

namespace pelmo {

namespace {

// Must be called straight after the failing call, before anything else can change errno.
std::error_code errno_ec() {
    return {errno, std::generic_category()};
}

// The filler of a record: blanks, the cell separator ";" and the NUL bytes of a record that was
// never written whole.
bool ignorado(char c) {
    return c == ' ' || c == ';' || c == '\0';
}

// Block size of the sequential reader and writer: 512 records.
constexpr std::size_t kBloque = kLargoRegistro * 512;

}  // namespace

// Example: " ;A;" skips to "A", then finds only fillers after it and gives false; "AB" gives true.
// A record made only of fillers leaves i at n, so the second loop never runs.
bool es_linea_de_datos(std::string_view registro) {
    // More than one character remains after trimming exactly when a second
    // character that is no blank, ";" or NUL follows the first one.
    std::size_t i = 0;
    const std::size_t n = registro.size();
    while (i < n && ignorado(registro[i])) ++i;
    for (++i; i < n; ++i)
        if (!ignorado(registro[i])) return true;
    return false;
}

bool empieza_vacio(std::string_view registro) {
    return registro.substr(0, kMarcaVacia.size()) == kMarcaVacia;
}

// Any earlier descriptor is closed first, so one object holds at most one file; a missing file is
// created.
bool ArchivoRegistros::abrir(const std::filesystem::path& ruta, std::error_code& ec) {
    cerrar();
    // The install folder may be shared: a link or FIFO planted at the name is
    // neither followed nor waited on.
    fd_ = platform::open_shared(ruta, platform::SharedOpen::read_write, ec, /*create=*/true);
    return fd_ >= 0;
}

void ArchivoRegistros::cerrar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Always returns kLargoRegistro bytes. With n = 3 the read starts at 2 * kLargoRegistro. A closed
// file or n < 1 gives all NUL and bad_file_descriptor. A read error sets ec but still returns the
// bytes read before it.
std::string ArchivoRegistros::leer(std::int64_t n, std::error_code& ec) const {
    std::string r(kLargoRegistro, '\0');
    if (fd_ < 0 || n < 1) {
        ec = std::make_error_code(std::errc::bad_file_descriptor);
        return r;
    }
    off_t pos = static_cast<off_t>((n - 1) * static_cast<std::int64_t>(kLargoRegistro));
    std::size_t hecho = 0;
    // pread may return fewer bytes than asked, so it is repeated from where it stopped; EINTR is
    // retried.
    while (hecho < kLargoRegistro) {
        ssize_t k =
            ::pread(fd_, r.data() + hecho, kLargoRegistro - hecho, pos + static_cast<off_t>(hecho));
        if (k < 0) {
            if (errno == EINTR) continue;
            ec = errno_ec();
            break;
        }
        if (k == 0) break;  // past the end: the rest stays NUL
        hecho += static_cast<std::size_t>(k);
    }
    return r;
}

// The text is cut or NUL-padded to exactly one record, so a write never touches the records next
// to it. A record past the end extends the file.
bool ArchivoRegistros::escribir(std::int64_t n, std::string_view registro, std::error_code& ec) {
    if (fd_ < 0 || n < 1) {
        ec = std::make_error_code(std::errc::bad_file_descriptor);
        return false;
    }
    std::string r(registro.substr(0, kLargoRegistro));
    r.resize(kLargoRegistro, '\0');
    off_t pos = static_cast<off_t>((n - 1) * static_cast<std::int64_t>(kLargoRegistro));
    std::size_t hecho = 0;
    while (hecho < r.size()) {
        ssize_t k = ::pwrite(fd_, r.data() + hecho, r.size() - hecho, pos + off_t(hecho));
        if (k < 0) {
            if (errno == EINTR) continue;
            ec = errno_ec();
            return false;
        }
        hecho += static_cast<std::size_t>(k);
    }
    return true;
}

namespace {

// The record loop over the bytes `leer(destino, cuanto)` reads (0 at the end,
// less than 0 on an error, with errno set); false with `ec` set on an error.
template <typename Leer>
bool recorrer_bloques(Leer&& leer, const std::function<bool(std::int64_t, std::string_view)>& fn,
                      std::error_code& ec) {
    // buf holds up to one block. lleno counts the bytes in it, usado the bytes handed out, and n
    // the last record number given to fn. When fn returns false the walk ends and still returns
    // true, because stopping is not an error.
    std::vector<char> buf(kBloque);
    std::size_t lleno = 0;
    std::int64_t n = 0;
    bool fin = false, seguir = true;
    while (seguir && !fin) {
        ssize_t k = leer(buf.data() + lleno, buf.size() - lleno);
        if (k < 0) {
            if (errno == EINTR) continue;
            ec = errno_ec();
            return false;
        }
        if (k == 0) fin = true;
        lleno += static_cast<std::size_t>(k);
        std::size_t usado = 0;
        // Only whole records are handed over here. Example: 2.5 records read give records 1 and 2
        // now, and the half record waits for more bytes.
        while (seguir && lleno - usado >= kLargoRegistro) {
            seguir = fn(++n, std::string_view(buf.data() + usado, kLargoRegistro));
            usado += kLargoRegistro;
        }
        if (seguir && fin && lleno > usado) {  // a short last record
            std::string ultimo(buf.data() + usado, lleno - usado);
            ultimo.resize(kLargoRegistro, '\0');
            seguir = fn(++n, ultimo);
            usado = lleno;
        }
        // The unfinished record is moved to the front, so the next read completes it.
        std::copy(buf.begin() + static_cast<std::ptrdiff_t>(usado),
                  buf.begin() + static_cast<std::ptrdiff_t>(lleno), buf.begin());
        lleno -= usado;
    }
    return true;
}

}  // namespace

bool recorrer_registros(const std::filesystem::path& ruta,
                        const std::function<bool(std::int64_t, std::string_view)>& fn,
                        std::error_code& ec) {
    // The descriptor is closed whatever the walk returns.
    const int fd = platform::open_shared(ruta, platform::SharedOpen::read, ec);
    if (fd < 0) return false;
    const bool ok = recorrer_bloques(
        [fd](char* destino, std::size_t cuanto) { return ::read(fd, destino, cuanto); }, fn, ec);
    ::close(fd);
    return ok;
}

// The reader hands out the string's remaining bytes and never fails, so this walk always returns
// true.
bool recorrer_registros(std::string_view bytes,
                        const std::function<bool(std::int64_t, std::string_view)>& fn) {
    std::error_code ec;
    return recorrer_bloques(
        [&bytes](char* destino, std::size_t cuanto) {
            const std::size_t n = std::min(cuanto, bytes.size());
            std::copy_n(bytes.data(), n, destino);
            bytes.remove_prefix(n);
            return static_cast<ssize_t>(n);
        },
        fn, ec);
}

// An unfinished writer never replaces its destination: the temporary file is removed.
EscritorRegistros::~EscritorRegistros() {
    descartar();
}

void EscritorRegistros::descartar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    platform::discard_temp(temporal_);
    temporal_.clear();
}

// Opening again drops any earlier temporary file. Records are gathered in buf_ and written one
// block at a time.
bool EscritorRegistros::abrir(const std::filesystem::path& destino, std::error_code& ec) {
    descartar();
    platform::TempFile t = platform::create_temp_beside(destino, ec);
    if (t.fd < 0) return false;
    fd_ = t.fd;
    temporal_ = std::move(t.path);
    destino_ = destino;
    buf_.clear();
    buf_.reserve(kBloque);
    return true;
}

// Every record takes exactly kLargoRegistro bytes, padded with relleno instead of NUL. Because
// each append adds one record, the buffer reaches kBloque exactly and is written out at that
// point.
bool EscritorRegistros::agregar(std::string_view registro, char relleno, std::error_code& ec) {
    const std::size_t antes = buf_.size();
    buf_.append(registro.substr(0, kLargoRegistro));
    buf_.resize(antes + kLargoRegistro, relleno);
    return buf_.size() < kBloque || vaciar(ec);
}

bool EscritorRegistros::vaciar(std::error_code& ec) {
    if (!platform::write_all(fd_, buf_)) {
        ec = errno_ec();
        return false;
    }
    buf_.clear();
    return true;
}

// With no file open, this succeeds only when no error came earlier and no temporary file is left.
// Otherwise the steps run in order: write what is buffered, optionally fsync, close, then replace
// the destination. Any failure discards the temporary file, so the destination keeps its old
// content.
bool EscritorRegistros::cerrar(std::error_code& ec, bool sincronizar) {
    if (fd_ < 0) return !ec && temporal_.empty();
    bool ok = !ec && vaciar(ec);
    if (ok && sincronizar && ::fsync(fd_) != 0) {
        ec = errno_ec();
        ok = false;
    }
    // A close error is recorded only when nothing failed before, so ec keeps the first error.
    if (::close(std::exchange(fd_, -1)) != 0 && ok) {
        ec = errno_ec();
        ok = false;
    }
    if (ok) ok = platform::replace_file(temporal_, destino_, ec);
    if (ok)
        temporal_.clear();
    else
        descartar();
    return ok;
}

}  // namespace pelmo
