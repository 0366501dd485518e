#include "archivo.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <forward_list>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace kvario {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBuffer = Escritor::kTamano;  // reads and writes go through this much
// Files up to this many buffers are read on the calling thread alone.
constexpr std::size_t kBufferesEnUnHilo = 4;

[[noreturn]] void fallar_errno(int e) {
    throw Falla{platform::RuntimeError::from(std::error_code(e, std::generic_category()))};
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int soltar() {
        int f = fd;
        fd = -1;
        return f;
    }
};

ssize_t leer(int fd, char* buf, std::size_t n) {
    for (;;) {
        ssize_t r = ::read(fd, buf, n);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

bool es_fin_de_linea_o_nulo(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

// Appends bytes to the segment, leaving out CR, LF and NUL.
void agregar_filtrado(std::string& seg, const char* p, const char* fin) {
    while (p < fin) {
        const char* q = p;
        while (q < fin && !es_fin_de_linea_o_nulo(*q)) ++q;
        seg.append(p, std::size_t(q - p));
        p = q;
        while (p < fin && es_fin_de_linea_o_nulo(*p)) ++p;
    }
}

}  // namespace

fs::path a_ruta(std::string_view texto) {
    if (texto.find('\0') != std::string_view::npos)
        throw Falla{platform::RuntimeError::from(platform::err::bad_file_name)};
    return platform::resolve(fs::path(platform::cp1252_to_utf8(texto)));
}

bool hay_archivo(const fs::path& ruta) {
    if (ruta.empty()) return false;
    struct stat st;
    if (::stat(ruta.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        fallar_errno(errno);
    }
    return S_ISREG(st.st_mode);
}

namespace {

using Grupo = std::function<bool(std::span<const std::string_view>, bool)>;

// The next CR, LF and NUL bytes of a block, each looked for again only once
// passed, so a block costs one scan for each of the three bytes.
class Saltos {
  public:
    explicit Saltos(const char* fin) : fin_(fin) {}
    // The first of the three at or after p; the block's end when none is.
    const char* desde(const char* p) {
        if (primero_ >= p) return primero_;
        primero_ = fin_;
        for (std::size_t k = 0; k < 3; ++k) {
            if (prox_[k] < p) {
                const void* q = std::memchr(p, kBytes[k], std::size_t(fin_ - p));
                prox_[k] = q ? static_cast<const char*>(q) : fin_;
            }
            primero_ = std::min(primero_, prox_[k]);
        }
        return primero_;
    }

  private:
    static constexpr char kBytes[3] = {'\r', '\n', '\0'};
    const char* fin_;
    const char* prox_[3] = {nullptr, nullptr, nullptr};
    const char* primero_ = nullptr;
};

// Splits a block into segments, added to `segmentos`. Segments that lie whole
// in the block, without CR, LF or NUL, are views of it; the others are copied
// into `copias` with those bytes left out. `seg` holds the start of a segment
// that spans blocks, carried from one block to the next.
void partir_bloque(std::string_view bloque, std::string& seg,
                   std::vector<std::string_view>& segmentos,
                   std::forward_list<std::string>& copias) {
    const char* p = bloque.data();
    const char* fin = p + bloque.size();
    Saltos saltos(fin);
    while (p < fin) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', std::size_t(fin - p)));
        const char* corte = amp ? amp : fin;
        if (amp && seg.empty() && saltos.desde(p) >= corte) {
            // The usual case: the whole segment lies in the block as it is.
            segmentos.emplace_back(p, std::size_t(amp - p));
        } else {
            agregar_filtrado(seg, p, corte);
            if (amp) {
                copias.push_front(std::move(seg));
                seg.clear();
                segmentos.emplace_back(copias.front());
            }
        }
        p = amp ? amp + 1 : fin;
    }
}

// The segment loop: blocks come from `leer_bloque`, which returns a view of
// the next block (empty at the end of the input).
template <typename LeerBloque>
void segmentos_de(LeerBloque&& leer_bloque, const Grupo& grupo) {
    std::string seg;  // a segment that spans blocks, CR, LF and NUL left out
    std::vector<std::string_view> segmentos;
    segmentos.reserve(64);
    // Segments that could not be handed out in place; a list keeps their
    // places while more are added, and costs nothing until one is needed.
    std::forward_list<std::string> copias;
    bool ultimo_fue_amp = false;
    for (;;) {
        const std::string_view bloque = leer_bloque();
        if (bloque.empty()) break;
        partir_bloque(bloque, seg, segmentos, copias);
        ultimo_fue_amp = bloque.back() == '&';
        if (!grupo(segmentos, false)) return;
        segmentos.clear();
        copias.clear();
    }
    if (!ultimo_fue_amp) {
        const std::string_view resto = seg;
        grupo(std::span<const std::string_view>(&resto, 1), true);
    }
}

// Opens a data file for reading: a regular file only, a FIFO or device put
// at the name refused, never waited on. Its size goes to `largo`.
int abrir_para_leer(const fs::path& ruta, std::uint64_t& largo) {
    Descriptor d{::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (d.fd < 0) fallar_errno(errno);
    struct stat st;
    if (::fstat(d.fd, &st) != 0) fallar_errno(errno);
    if (!S_ISREG(st.st_mode)) fallar_errno(EINVAL);
    const int modo = ::fcntl(d.fd, F_GETFL);
    if (modo < 0 || ::fcntl(d.fd, F_SETFL, modo & ~O_NONBLOCK) != 0) fallar_errno(errno);
    largo = std::uint64_t(st.st_size);
    return d.soltar();
}

// The file's groups read on the calling thread, each prepared right before
// it is handed out.
void leer_en_un_hilo(int fd, const Preparar& preparar, const GrupoEnRanura& grupo) {
    std::unique_ptr<char[]> buf(new char[kBuffer]);
    segmentos_de(
        [&] {
            const ssize_t n = leer(fd, buf.get(), kBuffer);
            if (n < 0) fallar_errno(errno);
            return std::string_view(buf.get(), std::size_t(n));
        },
        [&](std::span<const std::string_view> segmentos, bool final) {
            if (preparar) preparar(0, segmentos, final);
            return grupo(0, segmentos, final);
        });
}

// A second thread that reads a file, splits it and prepares its groups, each
// in a slot of a ring, while the calling thread takes them in order. The
// thread stops when the file ends, at its first failure (kept for the
// caller, after the groups before it), or when the caller gives up.
class Lectura {
  public:
    // Throws std::system_error when no thread can be started.
    Lectura(int fd, const Preparar& preparar) : fd_(fd), preparar_(preparar) {
        for (Ranura& r : ranuras_) {
            r.buf.reset(new char[kBuffer]);
            r.segmentos.reserve(64);
        }
        hilo_ = std::thread([this] { correr(); });
    }
    ~Lectura() {
        {
            std::lock_guard<std::mutex> l(m_);
            abandonar_ = true;
        }
        cv_.notify_all();
        hilo_.join();
    }
    Lectura(const Lectura&) = delete;
    Lectura& operator=(const Lectura&) = delete;

    // Hands each group to `grupo` in file order until it returns false or
    // the file ends; then throws the thread's failure, if any.
    void entregar(const GrupoEnRanura& grupo) {
        for (;;) {
            std::unique_lock<std::mutex> l(m_);
            cv_.wait(l, [this] { return tomados_ < listos_ || fin_; });
            if (tomados_ == listos_) {
                if (fallo_) std::rethrow_exception(fallo_);
                return;
            }
            const std::size_t i = tomados_ % kRanuras;
            l.unlock();
            const bool seguir = grupo(i, ranuras_[i].segmentos, ranuras_[i].final);
            l.lock();
            ++tomados_;
            l.unlock();
            cv_.notify_all();
            if (!seguir) return;
        }
    }

  private:
    struct Ranura {
        std::unique_ptr<char[]> buf;
        std::vector<std::string_view> segmentos;
        std::forward_list<std::string> copias;
        bool final = false;
    };

    // The next free slot, emptied; nullptr when the caller has given up.
    Ranura* libre() {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [this] { return abandonar_ || listos_ - tomados_ < kRanuras; });
        if (abandonar_) return nullptr;
        Ranura* r = &ranuras_[listos_ % kRanuras];
        l.unlock();
        r->segmentos.clear();
        r->copias.clear();
        return r;
    }
    void listo(Ranura& r, bool final) {
        if (preparar_) preparar_(std::size_t(&r - ranuras_), r.segmentos, final);
        r.final = final;
        {
            std::lock_guard<std::mutex> l(m_);
            ++listos_;
        }
        cv_.notify_all();
    }

    void correr() {
        std::exception_ptr fallo;
        try {
            std::string seg;
            bool ultimo_fue_amp = false;
            for (;;) {
                Ranura* r = libre();
                if (!r) return;
                const ssize_t n = leer(fd_, r->buf.get(), kBuffer);
                if (n < 0) fallar_errno(errno);
                if (n == 0) break;
                const std::string_view bloque(r->buf.get(), std::size_t(n));
                partir_bloque(bloque, seg, r->segmentos, r->copias);
                ultimo_fue_amp = bloque.back() == '&';
                listo(*r, false);
            }
            if (!ultimo_fue_amp) {
                Ranura* r = libre();
                if (!r) return;
                r->copias.push_front(std::move(seg));
                r->segmentos.emplace_back(r->copias.front());
                listo(*r, true);
            }
        } catch (...) {
            fallo = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> l(m_);
            fallo_ = fallo;
            fin_ = true;
        }
        cv_.notify_all();
    }

    const int fd_;
    const Preparar& preparar_;
    Ranura ranuras_[kRanuras];
    std::size_t listos_ = 0, tomados_ = 0;  // groups prepared, taken by the caller
    bool fin_ = false, abandonar_ = false;
    std::exception_ptr fallo_;
    std::mutex m_;
    std::condition_variable cv_;
    std::thread hilo_;
};

}  // namespace

void leer_segmentos(const fs::path& ruta, const Grupo& grupo) {
    std::uint64_t largo = 0;
    Descriptor d{abrir_para_leer(ruta, largo)};
    leer_en_un_hilo(d.fd, nullptr,
                    [&](std::size_t, std::span<const std::string_view> segmentos, bool final) {
                        return grupo(segmentos, final);
                    });
}

void leer_segmentos(const fs::path& ruta, const Preparar& preparar, const GrupoEnRanura& grupo) {
    std::uint64_t largo = 0;
    Descriptor d{abrir_para_leer(ruta, largo)};
    // A file of a few buffers is read before a thread would have started.
    if (largo > kBufferesEnUnHilo * kBuffer) {
        std::optional<Lectura> lectura;
        try {
            lectura.emplace(d.fd, preparar);
        } catch (const std::system_error&) {
            // No thread to be had: the file is read on this one.
        }
        if (lectura) {
            lectura->entregar(grupo);
            return;
        }
    }
    leer_en_un_hilo(d.fd, preparar, grupo);
}

void leer_segmentos(std::string_view bytes, const Grupo& grupo) {
    // The bytes are read where they lie, in blocks of the file reader's size.
    segmentos_de(
        [&] {
            const std::string_view bloque = bytes.substr(0, kBuffer);
            bytes.remove_prefix(bloque.size());
            return bloque;
        },
        grupo);
}

// The writing of a writer's full buffers into its file and the copy by a
// thread of its own, from a ring of buffers: the writer fills the next buffer
// while the thread writes those handed over before it. The copy is pushed
// towards the disk as it goes, so flushing it at the end waits for little.
// After a failure of its file the thread writes nothing more; after one of
// the copy, only the file; either way it keeps taking buffers, so the writer
// never waits on it.
class Escritor::Hilo {
  public:
    // `primero`: the buffer the writer is filling, the first of the ring.
    Hilo(int fd, int copia, char* primero, const std::function<bool()>& al_final)
        : fd_(fd), copia_(copia), al_final_(al_final) {
        ring_[0] = primero;
        for (std::size_t i = 1; i < kBuffers; ++i) {
            propios_[i - 1].reset(new char[kBuffer]);
            ring_[i] = propios_[i - 1].get();
        }
        hilo_ = std::thread([this] { correr(); });
    }
    ~Hilo() {
        if (!hilo_.joinable()) return;
        {
            std::lock_guard<std::mutex> l(m_);
            abandonar_ = true;
        }
        cv_.notify_all();
        hilo_.join();
    }
    Hilo(const Hilo&) = delete;
    Hilo& operator=(const Hilo&) = delete;

    // Hands over the first `n` bytes of the buffer being filled and returns
    // the next one, once the thread has written what that held.
    char* entregar(std::size_t n) {
        std::unique_lock<std::mutex> l(m_);
        largos_[entregados_ % kBuffers] = n;
        ++entregados_;
        cv_.notify_all();
        cv_.wait(l, [this] { return entregados_ - escritos_ < kBuffers; });
        return ring_[entregados_ % kBuffers];
    }
    // The errno of a failure of the file so far, 0 when none.
    int error() const { return error_.load(std::memory_order_relaxed); }
    // Waits for everything handed over to be written to the file; the errno
    // of its failure, 0 when none.
    int escrito() {
        std::unique_lock<std::mutex> l(m_);
        fin_ = true;
        cv_.notify_all();
        cv_.wait(l, [this] { return escritos_ == entregados_; });
        return error();
    }
    // Waits for the copy to be written and `al_final` to run; the errno of
    // the copy's failure, 0 when none.
    int terminar() {
        escrito();
        hilo_.join();
        return error_copia_;
    }

  private:
    static constexpr std::size_t kBuffers = 4;

    void correr() {
        off_t hecho = 0;
        for (;;) {
            std::unique_lock<std::mutex> l(m_);
            cv_.wait(l, [this] { return abandonar_ || fin_ || escritos_ < entregados_; });
            if (abandonar_) return;
            if (escritos_ == entregados_) break;  // the end, and all written
            const std::string_view bytes(ring_[escritos_ % kBuffers],
                                         largos_[escritos_ % kBuffers]);
            l.unlock();
            if (error() == 0 && !platform::write_all(fd_, bytes))
                error_.store(errno, std::memory_order_relaxed);
            if (error() == 0 && error_copia_ == 0) {
                if (platform::write_all(copia_, bytes))
                    ::sync_file_range(copia_, hecho, off_t(bytes.size()), SYNC_FILE_RANGE_WRITE);
                else
                    error_copia_ = errno;
                hecho += off_t(bytes.size());
            }
            l.lock();
            ++escritos_;
            l.unlock();
            cv_.notify_all();
        }
        if (error() == 0 && error_copia_ == 0 && al_final_) {
            errno = 0;
            if (!al_final_()) error_copia_ = errno != 0 ? errno : EIO;
        }
    }

    const int fd_, copia_;
    const std::function<bool()> al_final_;
    std::unique_ptr<char[]> propios_[kBuffers - 1];
    char* ring_[kBuffers];
    std::size_t largos_[kBuffers] = {};
    std::size_t entregados_ = 0, escritos_ = 0;  // buffers handed over, written
    bool fin_ = false, abandonar_ = false;
    std::atomic<int> error_{0};
    int error_copia_ = 0;  // the thread's alone until it has ended
    std::mutex m_;
    std::condition_variable cv_;
    std::thread hilo_;
};

Escritor::Escritor(const fs::path& ruta, bool de_paso)
    : de_paso_(de_paso), propio_buf_(new char[kBuffer]), buf_(propio_buf_.get()) {
    // Written under a fresh name beside the file and renamed over it when
    // closed: a link planted at the name is replaced, never written through.
    std::error_code ec;
    platform::TempFile t = platform::create_temp_beside(ruta, ec);
    if (t.fd < 0) {
        // A file being created in a folder that is not there.
        if (ec == std::errc::no_such_file_or_directory)
            throw Falla{platform::RuntimeError::from(platform::err::path_not_found)};
        fallar_errno(ec.value());
    }
    fd_ = t.fd;
    destino_ = ruta;
    temporal_ = std::move(t.path);
}

Escritor::Escritor(int fd)
    : fd_(fd), propio_(false), propio_buf_(new char[kBuffer]), buf_(propio_buf_.get()) {}

Escritor::~Escritor() {
    hilo_.reset();  // the thread stops before anything it uses goes
    if (propio_ && fd_ >= 0) ::close(fd_);
    platform::discard_temp(temporal_);
}

void Escritor::copiar_en(std::function<int()> abrir, std::function<bool()> al_final) {
    abrir_copia_ = std::move(abrir);
    al_final_ = std::move(al_final);
}

void Escritor::empezar_hilo() {
    try {
        copia_fd_ = abrir_copia_();
    } catch (...) {
        fallo_copia_ = std::current_exception();
        return;
    }
    try {
        hilo_ = std::make_unique<Hilo>(fd_, copia_fd_, buf_, al_final_);
    } catch (...) {
        // No thread to be had: both are written on this one.
    }
}

void Escritor::copiar(std::string_view bytes) {
    if (fallo_copia_ || bytes.empty()) return;
    try {
        if (copia_fd_ < 0) copia_fd_ = abrir_copia_();
        if (!platform::write_all(copia_fd_, bytes)) fallar_errno(errno);
    } catch (...) {
        fallo_copia_ = std::current_exception();
    }
}

void Escritor::vaciar() {
    // A second buffer's worth with a copy: the writing goes to a thread.
    if (abrir_copia_ && copia_fd_ < 0 && !fallo_copia_) empezar_hilo();
    if (hilo_) {
        buf_ = hilo_->entregar(lleno_);
        lleno_ = 0;
        if (const int e = hilo_->error()) fallar_errno(e);
        return;
    }
    const std::string_view bytes(buf_, lleno_);
    if (!platform::write_all(fd_, bytes)) fallar_errno(errno);
    if (abrir_copia_) copiar(bytes);
    lleno_ = 0;
}

void Escritor::escribir(std::string_view bytes) {
    if (lleno_ + bytes.size() > kBuffer) {
        vaciar();
        if (bytes.size() > kBuffer && !abrir_copia_) {
            if (!platform::write_all(fd_, bytes)) fallar_errno(errno);
            return;
        }
        // Through the buffers, which the copy takes too.
        while (bytes.size() > kBuffer) {
            std::memcpy(buf_, bytes.data(), kBuffer);
            lleno_ = kBuffer;
            vaciar();
            bytes.remove_prefix(kBuffer);
        }
    }
    std::memcpy(buf_ + lleno_, bytes.data(), bytes.size());
    lleno_ += bytes.size();
}

void Escritor::cerrar() {
    const std::string_view resto(buf_, lleno_);
    if (hilo_) {
        hilo_->entregar(lleno_);
        if (const int e = hilo_->escrito()) fallar_errno(e);
    } else if (!platform::write_all(fd_, resto)) {
        fallar_errno(errno);
    }
    lleno_ = 0;
    const int fd = fd_;
    fd_ = -1;
    if (propio_ && ::close(fd) != 0) fallar_errno(errno);
    if (!temporal_.empty()) {
        // Both also drop the name from the temporaries removed on a signal.
        std::error_code ec;
        if (!(de_paso_ ? platform::replace_scratch_file(temporal_, destino_, ec)
                       : platform::replace_file(temporal_, destino_, ec)))
            fallar_errno(ec.value());
        temporal_.clear();
    }
    // The copy's failure, told once the file is in place.
    if (hilo_) {
        const int e = hilo_->terminar();
        hilo_.reset();
        buf_ = propio_buf_.get();
        if (e != 0) fallar_errno(e);
    } else if (abrir_copia_) {
        copiar(resto);
    }
    if (fallo_copia_) std::rethrow_exception(fallo_copia_);
}

std::uint64_t largo_de(const fs::path& ruta) {
    struct stat st;
    return ::stat(ruta.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

namespace {

// The file an open descriptor's name (/proc/self/fd/N) stands for: the name
// it was opened under, read from that one link and not resolved further, so
// that a link put at that name since is replaced rather than followed. Empty
// for any other path.
fs::path archivo_del_descriptor(const fs::path& ruta) {
    if (ruta.parent_path() != "/proc/self/fd") return {};
    const std::string n = ruta.filename().string();
    if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) return {};
    std::error_code ec;
    fs::path real = fs::read_symlink(ruta, ec);
    if (ec || !real.is_absolute()) return {};
    // A file removed since it was opened is named "NAME (deleted)": the save
    // puts a new file at NAME.
    struct stat st;
    constexpr std::string_view kBorrado = " (deleted)";
    std::string texto = real.string();
    if (::stat(ruta.c_str(), &st) == 0 && st.st_nlink == 0 && texto.size() > kBorrado.size() &&
        texto.compare(texto.size() - kBorrado.size(), kBorrado.size(), kBorrado) == 0)
        real = texto.substr(0, texto.size() - kBorrado.size());
    return real;
}

}  // namespace

Guardado::Guardado(const fs::path& datos) : datos_(datos), destino_(datos) {
    std::error_code ec;
    if (fs::path abierto = archivo_del_descriptor(destino_); !abierto.empty()) {
        destino_ = std::move(abierto);
        por_descriptor_ = true;
    } else if (fs::is_symlink(destino_, ec)) {
        fs::path real = fs::canonical(destino_, ec);
        if (!ec) destino_ = real;
    }
    const fs::path carpeta = destino_.parent_path();
    carpeta_ = ::open(carpeta.empty() ? "." : carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (carpeta_ < 0 && (errno == ENOENT || errno == ENOTDIR))
        throw Falla{platform::RuntimeError::from(platform::err::path_not_found)};
    // A folder that cannot be read, or a file system without flock, gets no
    // lock: the save goes on as a lone one would.
    while (carpeta_ >= 0 && ::flock(carpeta_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        if (errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL) {
            const int e = errno;
            ::close(carpeta_);
            fallar_errno(e);
        }
        break;
    }
    // Renaming over a file does not ask the file itself: a read-only data
    // file is refused here, as writing into it would be.
    if (!platform::may_replace(destino_, ec)) {
        if (carpeta_ >= 0) ::close(carpeta_);
        fallar_errno(ec.value());
    }
}

Guardado::~Guardado() {
    descartar();
    if (carpeta_ >= 0) ::close(carpeta_);  // and with it the lock
}

void Guardado::descartar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    platform::discard_temp(temporal_);
    temporal_.clear();
}

bool Guardado::es_el_archivo(const fs::path& otro) const {
    std::error_code ec;
    return otro == datos_ || otro == destino_ || fs::equivalent(otro, destino_, ec);
}

int Guardado::temporal() {
    if (fd_ >= 0) return fd_;
    // Private files of the earlier ".NAME.kvPID-N" shape left by saves that
    // were killed are removed once their process is gone.
    const std::string prefijo = "." + destino_.filename().string() + ".kv";
    platform::remove_stale_temps(destino_.parent_path(), [&prefijo](std::string_view n) {
        if (n.size() <= prefijo.size() || n.substr(0, prefijo.size()) != prefijo) return 0L;
        return platform::numbered_temp_owner(n.substr(prefijo.size()));
    });
    // A fresh name next to the data file that cannot be guessed, created
    // exclusively; the umask applies to a new file.
    std::error_code ec;
    platform::TempFile t = platform::create_temp_beside(destino_, ec);
    if (t.fd < 0) fallar_errno(ec.value());
    fd_ = t.fd;
    temporal_ = std::move(t.path);
    return fd_;
}

bool Guardado::asegurar() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    struct stat st;
    if (::stat(destino_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::fchmod(fd_, st.st_mode & 07777) != 0)  // the data file keeps its permissions
        return false;
    asegurado_ = ::fsync(fd_) == 0;
    return asegurado_;
}

bool Guardado::poner_en_lugar() {
    try {
        temporal();
    } catch (const Falla&) {
        return false;
    }
    bool ok = asegurado_ || asegurar();
    ok = (::close(std::exchange(fd_, -1)) == 0) && ok;
    ok = ok && ::rename(temporal_.c_str(), destino_.c_str()) == 0;
    if (!ok) {
        const int e = errno;  // the reason, for the caller
        descartar();
        errno = e;
        return false;
    }
    temporal_.clear();
    if (carpeta_ >= 0) ::fsync(carpeta_);  // the rename itself reaches the disk
    return true;
}

}  // namespace kvario
