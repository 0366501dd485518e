/*
 * Wraps a component object, created by its ProgID or handed in, and calls its clsURL members by
 * name through cached dispatch ids. Text-only calls use a direct text function looked up once per
 * member, falling back to a late-bound invoke. File paths that Windows-1252 cannot spell are
 * reached through an open folder or file descriptor named under /proc/self/fd, kept open in
 * `abierto_` while the object uses that name. UbicacionArchivoPropio, EscribirDatos and the two
 * location setters share `propio_` and `creado_`, which every location change clears and a save
 * then uses.
 */
#include "kvario/kvario.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <vector>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"

namespace kvario {

namespace comp = components;

namespace {

// Members are invoked as a method or a property get, whichever the object offers.
constexpr unsigned kLlamar = comp::call_method | comp::call_get;

}  // namespace

// The round trip back to UTF-8 rejects names with characters that have no Windows-1252 byte,
// throwing bad_file_name instead of passing an altered name on.
std::string texto_de_ruta(const std::filesystem::path& ruta) {
    const std::string utf8 = ruta.string();
    std::string texto = platform::utf8_to_cp1252(utf8);
    if (platform::cp1252_to_utf8(texto) != utf8)
        throw comp::ComponentError(platform::err::bad_file_name);
    return texto;
}

Kvario::Kvario() : Kvario(comp::Dispatch(comp::CreateObject(kProgId))) {}

Kvario::Kvario(comp::Dispatch objeto) : objeto_(std::move(objeto)) {
    // -1 marks a member whose id has not been looked up yet.
    ids_.fill(-1);
}

int Kvario::id_de(Miembro miembro) {
    // The names of the members, in the order of Miembro.
    static constexpr std::string_view kNombres[] = {
        "colDatosURL",
        "Cerrar",
        "Crear_indice_de_elementos",
        "ADD_Valor",
        "Version",
        "ADD_Valor_Header",
        "DEL_Valor",
        "Get_Valor",
        "GETidx_Key",
        "GETidx_Valor",
        "EscribirDatos",
        "Nuevo_Archivo",
        "LeerDatos",
        "LeerDatos_Header",
        "MoverArchivo",
        "UbicacionArchivo",
        "MensajeError",
        "UbicacionArchivo2",
        "Cantidad_de_Elementos",
    };
    // Keeps the name table and Miembro in step, since the enum value indexes the table.
    static_assert(std::size(kNombres) == std::size_t(Miembro::cuenta));
    int& id = ids_[std::size_t(miembro)];
    // Each id is asked of the object only on the member's first call.
    if (id < 0) [[unlikely]]
        id = objeto_.member_id(kNombres[std::size_t(miembro)]);
    return id;
}

comp::Variant Kvario::llamar(Miembro miembro, unsigned kinds,
                             std::initializer_list<comp::Arg> args) {
    return objeto_.invoke(id_de(miembro), kinds,
                          std::span<const comp::Arg>(args.begin(), args.size()));
}

std::string Kvario::llamar_con_textos(Miembro miembro, unsigned kinds,
                                      std::initializer_list<std::string_view> textos) {
    const std::size_t i = std::size_t(miembro);
    comp::Object* o = objeto_.object().get();
    // A member with a cached direct function skips building Arg values and the late-bound invoke.
    if (o && directas_[i]) [[likely]]
        return directas_[i](*o, std::span<const std::string_view>(textos.begin(), textos.size()));
    return llamar_sin_directa(miembro, kinds, textos);
}

// Out of line, so the direct call above stays short: the first call of a
// member looks its direct form up (throwing as a call would when the member
// cannot be called so); an object without one is called late-bound.
std::string Kvario::llamar_sin_directa(Miembro miembro, unsigned kinds,
                                       std::initializer_list<std::string_view> textos) {
    const std::size_t i = std::size_t(miembro);
    comp::Object* o = objeto_.object().get();
    // `directas_vistas_` makes the lookup happen once per member, even when it finds no direct
    // form.
    if (o && !directas_vistas_[i]) {
        directas_[i] = comp::text_function(*o, id_de(miembro), kinds, textos.size());
        directas_vistas_[i] = true;
        if (directas_[i])
            return directas_[i](*o,
                                std::span<const std::string_view>(textos.begin(), textos.size()));
    }
    // Late-bound path: each text becomes one Arg, and the result is read back as text.
    const std::vector<comp::Arg> args(textos.begin(), textos.end());
    return objeto_.invoke(id_de(miembro), kinds, args).to_text();
}

comp::Dispatch Kvario::colDatosURL() {
    return comp::Dispatch(llamar(Miembro::colDatosURL, comp::call_get, {}).to_object());
}

void Kvario::colDatosURL(const comp::Dispatch& lista) {
    llamar(Miembro::colDatosURL, comp::call_set, {comp::Variant(lista.object())});
}

void Kvario::Cerrar() {
    llamar(Miembro::Cerrar, kLlamar, {});
}

bool Kvario::Crear_indice_de_elementos() {
    return llamar(Miembro::Crear_indice_de_elementos, kLlamar, {}).to_bool();
}

void Kvario::ADD_Valor(std::string_view Codigo, std::string_view Valor) {
    llamar_con_textos(Miembro::ADD_Valor, kLlamar, {Codigo, Valor});
}

std::string Kvario::Version() {
    return llamar(Miembro::Version, kLlamar, {}).to_text();
}

void Kvario::ADD_Valor_Header(std::string_view Codigo, std::string_view Valor) {
    llamar_con_textos(Miembro::ADD_Valor_Header, kLlamar, {Codigo, Valor});
}

void Kvario::DEL_Valor(std::string_view Codigo) {
    llamar_con_textos(Miembro::DEL_Valor, kLlamar, {Codigo});
}

std::string Kvario::Get_Valor(std::string_view Codigo) {
    return llamar_con_textos(Miembro::Get_Valor, kLlamar, {Codigo});
}

std::string Kvario::GETidx_Key(std::int32_t indice_numerico) {
    return llamar(Miembro::GETidx_Key, kLlamar, {indice_numerico}).to_text();
}

std::string Kvario::GETidx_Valor(std::int32_t indice_numerico) {
    return llamar(Miembro::GETidx_Valor, kLlamar, {indice_numerico}).to_text();
}

bool Kvario::EscribirDatos() {
    const bool ok = llamar(Miembro::EscribirDatos, kLlamar, {}).to_bool();
    // Only after a failed save, and only when this object created the file for it.
    if (!ok && !creado_.empty()) {
        // The empty file made for this save goes again, while it is that file.
        struct stat st;
        // lstat does not follow a link put at the name; the type, zero size and matching device
        // and inode show it is still the untouched empty file made here.
        if (::lstat(creado_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
            std::uint64_t(st.st_dev) == creado_dev_ && std::uint64_t(st.st_ino) == creado_ino_)
            ::unlink(creado_.c_str());
    }
    // The created-file record is good for one save only, successful or not.
    creado_.clear();
    if (ok && !propio_.empty()) {
        // The save put a new file at the name: later reads take that one.
        std::error_code ec;
        // Copied first, because UbicacionArchivoPropio re-points through UbicacionArchivo2, which
        // clears `propio_`.
        const std::filesystem::path ruta = propio_;
        UbicacionArchivoPropio(ruta, false, ec);
    }
    return ok;
}

bool Kvario::Nuevo_Archivo() {
    return llamar(Miembro::Nuevo_Archivo, kLlamar, {}).to_bool();
}

bool Kvario::LeerDatos() {
    return llamar(Miembro::LeerDatos, kLlamar, {}).to_bool();
}

bool Kvario::LeerDatos_Header() {
    return llamar(Miembro::LeerDatos_Header, kLlamar, {}).to_bool();
}

bool Kvario::MoverArchivo(std::string_view fileOrigen, std::string_view FileDestino) {
    return llamar(Miembro::MoverArchivo, kLlamar, {fileOrigen, FileDestino}).to_bool();
}

void Kvario::UbicacionArchivo(std::string_view carpeta) {
    // A new location ends any own-file tracking from before.
    creado_.clear();
    propio_.clear();
    llamar(Miembro::UbicacionArchivo, comp::call_let, {carpeta});
}

std::string Kvario::texto_para(const std::filesystem::path& ruta, bool es_carpeta) {
    const std::string utf8 = ruta.string();
    std::string texto = platform::utf8_to_cp1252(utf8);
    // A name that round-trips is passed as text, and no descriptor needs to stay open.
    if (platform::cp1252_to_utf8(texto) == utf8) {
        abierto_.reset();
        return texto;
    }
    // Made absolute so that a bare name such as "a.txt" still has a parent folder to open.
    const std::filesystem::path absoluta = std::filesystem::absolute(ruta);
    const std::filesystem::path carpeta = es_carpeta ? absoluta : absoluta.parent_path();
    const std::string nombre = es_carpeta ? std::string() : absoluta.filename().string();
    std::string resto = platform::utf8_to_cp1252(nombre);
    if (platform::cp1252_to_utf8(resto) != nombre)
        throw comp::ComponentError(platform::err::bad_file_name);
    // O_PATH opens the folder only as a handle; its descriptor stays open in `abierto_` for as
    // long as the object uses the /proc name.
    const int fd = ::open(carpeta.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw comp::ComponentError(platform::err::path_not_found);
    abierto_ = std::shared_ptr<const int>(new int(fd), [](const int* f) {
        ::close(*f);
        delete f;
    });
    // For descriptor 7 and file "datos.txt" the object is given "/proc/self/fd/7/datos.txt".
    texto = "/proc/self/fd/" + std::to_string(fd);
    if (!es_carpeta) texto += "/" + resto;
    return texto;
}

void Kvario::UbicacionArchivo(const std::filesystem::path& carpeta) {
    UbicacionArchivo(std::string_view(texto_para(carpeta, true)));
}

std::string Kvario::MensajeError() {
    return llamar(Miembro::MensajeError, comp::call_get, {}).to_text();
}

void Kvario::UbicacionArchivo2(std::string_view ruta) {
    creado_.clear();
    propio_.clear();
    llamar(Miembro::UbicacionArchivo2, comp::call_let, {ruta});
}

void Kvario::apuntar_a(int fd) {
    auto abierto = std::shared_ptr<const int>(new int(fd), [](const int* f) {
        ::close(*f);
        delete f;
    });
    // The new descriptor is named before `abierto_` is replaced, so the object never holds a /proc
    // name whose descriptor is already closed.
    UbicacionArchivo2(std::string_view("/proc/self/fd/" + std::to_string(fd)));
    abierto_ = std::move(abierto);  // the one named before is closed only now
}

bool Kvario::UbicacionArchivoPropio(const std::filesystem::path& ruta, bool para_grabar,
                                    std::error_code& ec) {
    ec.clear();
    bool creado = false;
    // A few rounds: an entry replaced or created here may be replaced again
    // by someone else before it is opened.
    for (int vuelta = 0; vuelta < 8; ++vuelta) {
        // O_NOFOLLOW with O_PATH opens a link itself rather than its target, so fstat below
        // reports it as a link.
        const int fd = ::open(ruta.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            if (!para_grabar) {
                // The path overload goes through texto_para and leaves `propio_` empty, since no
                // file was pinned.
                UbicacionArchivo2(ruta);  // nothing to read
                return true;
            }
            // O_EXCL creates only when nothing is there; EEXIST means another entry appeared
            // meanwhile, and the loop opens it on the next round.
            const int nuevo =
                ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (nuevo >= 0) {
                ::close(nuevo);
                creado = true;
            } else if (errno != EEXIST) {
                ec = std::error_code(errno, std::generic_category());
                return false;
            }
            continue;
        }
        if (fd < 0) {
            ec = std::error_code(errno, std::generic_category());
            return false;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            ec = std::error_code(errno, std::generic_category());
            ::close(fd);
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            // apuntar_a clears `propio_` and `creado_` through UbicacionArchivo2, so both are set
            // only after it.
            apuntar_a(fd);
            propio_ = ruta;
            // `creado_` records the file only when this call made it, so a failed save removes
            // only such a file.
            if (creado) {
                creado_ = ruta;
                creado_dev_ = std::uint64_t(st.st_dev);
                creado_ino_ = std::uint64_t(st.st_ino);
            }
            return true;
        }
        ::close(fd);
        if (S_ISDIR(st.st_mode)) {
            ec = std::make_error_code(std::errc::is_a_directory);
            return false;
        }
        if (!para_grabar) {
            // For reading, a link gives a too-many-links error and a FIFO, device or socket a
            // no-such-device error.
            ec = std::make_error_code(S_ISLNK(st.st_mode) ? std::errc::too_many_symbolic_link_levels
                                                          : std::errc::no_such_device_or_address);
            return false;
        }
        // A link, FIFO, device or socket at the name of a file to be saved
        // is replaced by an empty file (a rename replaces the entry itself).
        platform::TempFile t = platform::create_temp_beside(ruta, ec);
        // `ec` has been set by create_temp_beside when no descriptor came back.
        if (t.fd < 0) return false;
        ::close(t.fd);
        if (!platform::replace_file(t.path, ruta, ec)) {
            platform::discard_temp(t.path);
            return false;
        }
        // The empty file now at the name counts as made here, and the next round opens it.
        creado = true;
    }
    // Eight rounds passed without opening a regular file at the name.
    ec = std::make_error_code(std::errc::device_or_resource_busy);
    return false;
}

void Kvario::UbicacionArchivo2(const std::filesystem::path& ruta) {
    UbicacionArchivo2(std::string_view(texto_para(ruta, false)));
}

std::int32_t Kvario::Cantidad_de_Elementos() {
    // Read as a property get and returned as a 32-bit count.
    return llamar(Miembro::Cantidad_de_Elementos, comp::call_get, {}).to_int32();
}

}  // namespace kvario
