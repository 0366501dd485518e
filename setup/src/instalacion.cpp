#include "setup/instalacion.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/files.hpp"
#include "platform/opciones.hpp"
#include "platform/paths.hpp"

namespace setup {

namespace {

std::string variable(const char* nombre) {
    const char* v = std::getenv(nombre);
    return v ? std::string(v) : std::string();
}

fs::path home() {
    return variable("HOME");
}

// The programs and libraries of the setup folder, with the registrations of
// the component libraries right after each is copied. The component layer's
// runtime library is copied before the component libraries, which need it
// beside them when regsvr32 loads them. The editor comes after the other
// programs and before the component libraries, so that the libraries and
// their registrations still close the list as they always did.
const std::vector<Paso> kLista = {
    {Paso::Tipo::copiar, "orvex"},
    {Paso::Tipo::copiar, "orvex-cli"},
    {Paso::Tipo::copiar, "Orvex18.desktop"},
    {Paso::Tipo::copiar, "liborvex_components.so"},
    {Paso::Tipo::copiar, "libsigmar32.so"},
    {Paso::Tipo::copiar, "sigmar-stamp"},
    {Paso::Tipo::copiar, "7z"},
    {Paso::Tipo::copiar, "pelmo"},
    {Paso::Tipo::copiar, "libKvario3.so"},
    {Paso::Tipo::registrar, "libKvario3.so"},
    {Paso::Tipo::copiar, "libTolvan.so"},
    {Paso::Tipo::registrar, "libTolvan.so"},
};

// A text for a desktop entry's string value.
std::string valor_cadena(const std::string& texto) {
    std::string out;
    for (char c : texto) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// A program path as one quoted argument of a desktop entry's Exec key: the
// characters the quoting reserves get a backslash, "%" is doubled, and the
// whole is then written as a string value (which doubles each backslash).
std::string argumento_exec(const std::string& ruta) {
    std::string citado = "\"";
    for (char c : ruta) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') citado += '\\';
        if (c == '%') citado += '%';
        citado += c;
    }
    citado += '"';
    return valor_cadena(citado);
}

// The program of an Exec key. Some desktops look the program up before they
// expand "%%", so a path with "%" never names an existing file for them; such
// a program is started through env, whose argument is expanded as usual.
std::string programa_exec(const std::string& ruta) {
    const std::string citado = argumento_exec(ruta);
    return ruta.find('%') == std::string::npos ? citado : "env " + citado;
}

void estado(const Entorno& e, std::string_view texto) {
    if (e.estado) e.estado(texto);
}

// Creates a folder below `padre` (reusing a case-variant) and returns its path
// as it exists on disk.
fs::path carpeta(const fs::path& padre, std::string_view nombre) {
    std::error_code ec;
    platform::create_folder(padre / nombre, ec);
    return platform::resolve(padre / nombre);
}

// Registers a library with the setup folder's regsvr32. One run: registering
// replaces every earlier line of the library's identifiers in one rename of
// the registration file, so there is never a moment without them (an
// unregister run before it would leave none if Setup were killed between).
bool registrar(const fs::path& carpeta_setup, const fs::path& biblioteca,
               const platform::EventPump& pump, bool quitar = false) {
    const std::string regsvr32 = (carpeta_setup / "regsvr32").string();
    std::vector<std::string> argv = {regsvr32, "/s"};
    if (quitar) argv.push_back("/u");
    argv.push_back(biblioteca.string());
    const platform::RunResult r = platform::Ejecutar_y_Esperar(argv, pump);
    return r.started && r.exit_code == 0;
}

}  // namespace

CarpetasUsuario Carpetas_Usuario() {
    // Only absolute paths count (relative XDG values are to be ignored); with
    // neither a home folder nor absolute values, no entry is written.
    const auto absoluta = [](const fs::path& p) { return p.is_absolute() ? p : fs::path(); };
    const fs::path casa = absoluta(home());
    CarpetasUsuario c;
    fs::path configuracion = absoluta(variable("XDG_CONFIG_HOME"));
    if (configuracion.empty() && !casa.empty()) configuracion = casa / ".config";
    std::string texto;
    if (!configuracion.empty()) {
        std::ifstream in(configuracion / "user-dirs.dirs", std::ios::binary);
        texto.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    c.escritorio = absoluta(escritorio_de_user_dirs(texto, casa.string()));
    if (c.escritorio.empty()) c.escritorio = absoluta(variable("XDG_DESKTOP_DIR"));
    if (c.escritorio.empty() && !casa.empty()) c.escritorio = casa / "Desktop";
    fs::path datos = absoluta(variable("XDG_DATA_HOME"));
    if (datos.empty() && !casa.empty()) datos = casa / ".local/share";
    if (!datos.empty()) {
        c.aplicaciones = datos / "applications";
        c.iconos = datos / "icons";
    }
    return c;
}

std::string escritorio_de_user_dirs(std::string_view texto, std::string_view home) {
    std::string valor;
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        std::size_t fin = texto.find('\n', inicio);
        if (fin == std::string_view::npos) fin = texto.size();
        std::string_view linea = texto.substr(inicio, fin - inicio);
        inicio = fin + 1;
        while (!linea.empty() && (linea.front() == ' ' || linea.front() == '\t'))
            linea.remove_prefix(1);
        constexpr std::string_view clave = "XDG_DESKTOP_DIR=";
        if (linea.substr(0, clave.size()) != clave) continue;
        linea.remove_prefix(clave.size());
        while (!linea.empty() && (linea.back() == '\r' || linea.back() == ' '))
            linea.remove_suffix(1);
        if (linea.size() < 2 || linea.front() != '"' || linea.back() != '"') continue;
        linea = linea.substr(1, linea.size() - 2);
        // The file's form: "$HOME/Folder" or an absolute path, with \" and \\ escaped.
        std::string v;
        if (linea.substr(0, 5) == "$HOME") {
            v = home;
            linea.remove_prefix(5);
        }
        for (std::size_t i = 0; i < linea.size(); ++i) {
            if (linea[i] == '\\' && i + 1 < linea.size()) ++i;
            v += linea[i];
        }
        valor = v;  // the last assignment wins, as when the shell reads the file
    }
    return valor;
}

Temporal::Temporal(const fs::path& destino) : destino_(destino) {
    std::error_code ec;
    platform::TempFile t = platform::create_temp_beside(destino, ec);
    fd_ = t.fd;
    ruta_ = std::move(t.path);
}

Temporal::Temporal(Temporal&& o) noexcept
    : destino_(std::move(o.destino_)),
      ruta_(std::move(o.ruta_)),
      fd_(o.fd_),
      colocado_(o.colocado_) {
    o.fd_ = -1;
    o.ruta_.clear();
}

Temporal::~Temporal() {
    if (fd_ >= 0) ::close(fd_);
    if (!ruta_.empty() && !colocado_) platform::discard_temp(ruta_);
}

bool Temporal::escribir(std::string_view bytes, unsigned modo) {
    if (fd_ < 0) return false;
    bool ok = platform::write_all(fd_, bytes) && ::fchmod(fd_, static_cast<mode_t>(modo)) == 0 &&
              ::fsync(fd_) == 0;
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    return ok;
}

bool Temporal::copiar(const fs::path& origen) {
    if (fd_ < 0) return false;
    const int entrada = ::open(origen.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    bool ok = entrada >= 0 && ::fstat(entrada, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[1 << 16];
    while (ok) {
        ssize_t r = ::read(entrada, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        ok = platform::write_all(fd_, std::string_view(buffer, static_cast<std::size_t>(r)));
    }
    if (entrada >= 0) ::close(entrada);
    ok = ok && ::fchmod(fd_, st.st_mode & 07777) == 0 && ::fsync(fd_) == 0;
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    return ok;
}

bool Temporal::enlazar(const fs::path& enlace) {
    if (fd_ < 0) return false;
    // The name is ours (created exclusively): it is replaced by the link,
    // which stays among the temporaries the signals remove.
    ::close(fd_);
    fd_ = -1;
    if (::unlink(ruta_.c_str()) != 0) return false;
    return ::symlink(enlace.c_str(), ruta_.c_str()) == 0;
}

bool Temporal::colocar() {
    if (ruta_.empty() || fd_ >= 0 || colocado_) return false;
    std::error_code ec;
    colocado_ = platform::replace_file(ruta_, destino_, ec);
    return colocado_;
}

namespace {

// The process that made `nombre` under the name earlier Setups gave their
// temporaries, ".NAME.setup-PID" or ".NAME.setup-PID-XXXXXX"; 0 otherwise.
long dueno_nombre_antiguo(std::string_view nombre) {
    const std::size_t marca = nombre.rfind(".setup-");
    if (nombre.empty() || nombre[0] != '.' || marca == std::string_view::npos || marca < 2)
        return 0;
    const std::string_view resto = nombre.substr(marca + 7);
    const std::size_t guion = resto.find('-');
    const std::string_view cifras = resto.substr(0, guion);
    if (cifras.empty() || cifras.size() > 9 ||
        cifras.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    if (guion != std::string_view::npos && resto.size() - guion - 1 != 6) return 0;
    long pid = 0;
    for (char c : cifras) pid = pid * 10 + (c - '0');
    return pid;
}

}  // namespace

void Limpiar_Restos(const fs::path& carpeta) {
    // Files and folders under the platform's names go with the next
    // temporary made for the same file; links it leaves alone, and Setup
    // writes one (to the system's 7-Zip) under a temporary name. So: links
    // of the copy list's files, and files under the older names.
    platform::remove_stale_temps(
        carpeta,
        [&](std::string_view nombre) -> long {
            const long antiguo = dueno_nombre_antiguo(nombre);
            if (antiguo == 0 && platform::any_temp_owner(nombre) == 0) return 0;
            std::error_code ec;
            const fs::file_status tipo = fs::symlink_status(carpeta / nombre, ec);
            if (fs::is_symlink(tipo))
                for (const Paso& paso : kLista)
                    if (const long pid = platform::temp_owner(std::string(paso.nombre), nombre))
                        return pid;
            return fs::is_directory(tipo) ? 0 : antiguo;
        },
        platform::StaleLinks::remove);
}

bool Copiar_Archivo(const fs::path& origen, const fs::path& destino) {
    Temporal t(destino);
    return t.copiar(origen) && t.colocar();
}

namespace {

bool escribir_en_su_lugar(const fs::path& destino, std::string_view texto, unsigned modo) {
    std::error_code ec;
    return platform::write_file_replacing(destino, texto, modo, ec);
}

// The prepared entry of the setup folder with its Exec, TryExec and Path keys
// naming the installed `orvex` and its folder. False when it is not an entry.
bool texto_entrada_preparada(const fs::path& origen, const fs::path& instalacion,
                             std::string& texto) {
    std::ifstream in(origen, std::ios::binary);
    if (!in) return false;
    const fs::path programa = instalacion / "orvex";
    const std::string exec = "Exec=" + programa_exec(programa.string());
    const std::string try_exec = "TryExec=" + valor_cadena(programa.string());
    const std::string path = "Path=" + valor_cadena(instalacion.string());
    std::vector<std::string> lineas;
    std::size_t grupo = std::string::npos;  // the line of "[Desktop Entry]"
    bool en_grupo = false, con_exec = false, con_try = false, con_path = false;
    for (std::string linea; std::getline(in, linea);) {
        if (!linea.empty() && linea.back() == '\r') linea.pop_back();
        if (!linea.empty() && linea[0] == '[') {
            en_grupo = linea == "[Desktop Entry]";
            if (en_grupo) grupo = lineas.size();
        } else if (en_grupo && linea.rfind("Exec=", 0) == 0) {
            linea = exec;
            con_exec = true;
        } else if (en_grupo && linea.rfind("TryExec=", 0) == 0) {
            linea = try_exec;
            con_try = true;
        } else if (en_grupo && linea.rfind("Path=", 0) == 0) {
            linea = path;
            con_path = true;
        }
        lineas.push_back(std::move(linea));
    }
    if (grupo == std::string::npos) return false;
    // Keys the prepared entry lacks go right after its group header.
    auto despues = lineas.begin() + static_cast<std::ptrdiff_t>(grupo) + 1;
    if (!con_path) despues = lineas.insert(despues, path);
    if (!con_try) despues = lineas.insert(despues, try_exec);
    if (!con_exec) lineas.insert(despues, exec);
    texto.clear();
    for (const auto& l : lineas) texto += l + "\n";
    return true;
}

bool ejecutable(const fs::path& programa) {
    struct stat st {};
    return ::stat(programa.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(programa.c_str(), X_OK) == 0;
}

// The icon in the user's icon theme, where the desktop looks for it.
fs::path ruta_icono(const CarpetasUsuario& c) {
    if (c.iconos.empty()) return {};
    return c.iconos / "hicolor/scalable/apps" / (std::string(kIcono) + ".svg");
}

std::string unir(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : ", ") + s;
    return out;
}

}  // namespace

std::string entrada_escritorio(const fs::path& programa, const fs::path& carpeta,
                               std::string_view nombre, std::string_view comentario,
                               std::string_view argumentos) {
    std::string exec = programa_exec(programa.string());
    if (!argumentos.empty()) exec += " " + std::string(argumentos);
    return "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + std::string(nombre) +
           "\nComment=" + std::string(comentario) + "\nExec=" + exec +
           "\nTryExec=" + valor_cadena(programa.string()) +
           "\nPath=" + valor_cadena(carpeta.string()) + "\nIcon=" + std::string(kIcono) +
           "\nStartupWMClass=" + valor_cadena(programa.filename().string()) +
           "\nTerminal=false\nCategories=Office;Finance;\n";
}

std::string entrada_escritorio(const fs::path& programa, const fs::path& carpeta) {
    return entrada_escritorio(programa, carpeta, "Orvex 2018",
                              "Revisa declaraciones juradas y genera el archivo para Internet", "");
}

bool Copiar_Entrada(const fs::path& origen, const fs::path& destino, const fs::path& instalacion) {
    std::string texto;
    return texto_entrada_preparada(origen, instalacion, texto) &&
           escribir_en_su_lugar(destino, texto, 0644);
}

bool Crear_Acceso_Directo(const fs::path& instalacion, const CarpetasUsuario& carpetas,
                          const fs::path& icono) {
    const fs::path programa = platform::resolve(instalacion / "orvex");
    if (!ejecutable(programa)) return false;
    std::error_code ec;
    if (!icono.empty() && platform::is_regular_file(icono) && !carpetas.iconos.empty()) {
        const fs::path destino = ruta_icono(carpetas);
        fs::create_directories(destino.parent_path(), ec);
        Limpiar_Restos(destino.parent_path());
        Copiar_Archivo(icono, destino);
    }
    const std::string texto = entrada_escritorio(programa, instalacion);
    bool alguno = false;
    if (!carpetas.escritorio.empty() && fs::is_directory(carpetas.escritorio, ec)) {
        Limpiar_Restos(carpetas.escritorio);
        alguno |= escribir_en_su_lugar(carpetas.escritorio / kAccesoDirecto, texto, 0755);
    }
    if (!carpetas.aplicaciones.empty()) {
        fs::create_directories(carpetas.aplicaciones, ec);
        Limpiar_Restos(carpetas.aplicaciones);
        alguno |= escribir_en_su_lugar(carpetas.aplicaciones / kAccesoDirecto, texto, 0644);
    }
    return alguno;
}

void Crear_Accesos_Menu(const fs::path& instalacion, const CarpetasUsuario& carpetas,
                        const fs::path& carpeta_setup) {
    if (carpetas.aplicaciones.empty()) return;
    std::error_code ec;
    fs::create_directories(carpetas.aplicaciones, ec);
    const fs::path pelmo = platform::resolve(instalacion / "pelmo");
    if (ejecutable(pelmo))
        escribir_en_su_lugar(
            carpetas.aplicaciones / kAccesoEditor,
            entrada_escritorio(pelmo, instalacion, "Orvex 2018 Formulario 1832",
                               "Llena el formulario 1832 de donaciones recibidas", ""),
            0644);
    const fs::path setup = carpeta_setup / "setup";
    if (ejecutable(setup))
        escribir_en_su_lugar(
            carpetas.aplicaciones / kAccesoQuitar,
            entrada_escritorio(setup, instalacion, "Quitar Orvex 2018",
                               "Quita Orvex 2018 de esta carpeta; sus declaraciones se conservan",
                               "--quitar " + argumento_exec(instalacion.string())),
            0644);
}

const std::vector<Paso>& Lista_Copias() {
    return kLista;
}

std::string Texto_Final(const Resultado& r) {
    if (r.ok()) return std::string(kInstalacionTerminada);
    std::string texto = "La instalación no terminó.";
    if (!r.no_copiados.empty())
        texto += " No se pudo copiar: " + unir(r.no_copiados) +
                 "; la instalación anterior, si la había, se conserva.";
    if (!r.no_registrados.empty())
        texto += " No se pudo registrar: " + unir(r.no_registrados) + ".";
    return texto;
}

Resultado Instalar(const Entorno& e) {
    Resultado r;
    estado(e, kInstalandoComponentes);

    // The folder tree; folders that exist already (in any letter case) are kept.
    const fs::path instalacion = carpeta(e.raiz, kCarpetaInstalacion);
    r.instalacion = instalacion;
    carpeta(instalacion, "REGISTRO");
    carpeta(instalacion, "SISTEMA");
    const fs::path forms = carpeta(instalacion, "Forms");
    for (std::string_view f : kFormularios) carpeta(forms, f);
    const fs::path sistema = carpeta(instalacion, "Sistema");
    Limpiar_Restos(instalacion);
    Limpiar_Restos(sistema);

    // Every file is first written beside its target.
    estado(e, kInstalando);
    struct Pendiente {
        std::string_view nombre;
        Temporal archivo;
    };
    std::vector<Pendiente> programas, catalogo;
    for (const Paso& paso : kLista) {
        if (paso.tipo != Paso::Tipo::copiar) continue;
        const fs::path origen = platform::resolve(e.carpeta_setup / paso.nombre);
        std::error_code ec;
        const fs::file_status tipo = fs::symlink_status(origen, ec);
        if (!fs::exists(tipo)) continue;  // not in this setup folder: skipped
        Temporal t(platform::resolve(instalacion / paso.nombre));
        bool ok;
        if (paso.nombre == "Orvex18.desktop") {
            std::string texto;
            ok = texto_entrada_preparada(origen, instalacion, texto) && t.escribir(texto, 0644);
        } else if (fs::is_symlink(tipo)) {
            // A link to the system's program (7-Zip) stays a link, so that the
            // system's updates of the program reach every installation.
            const fs::path destino = fs::read_symlink(origen, ec);
            ok = !ec && t.enlazar(destino.is_absolute()
                                      ? destino
                                      : (origen.parent_path() / destino).lexically_normal());
        } else {
            ok = t.copiar(origen);
        }
        if (ok)
            programas.push_back({paso.nombre, std::move(t)});
        else
            r.no_copiados.emplace_back(paso.nombre);
    }
    const fs::path sistema_origen = platform::resolve(e.carpeta_setup / "Sistema");
    for (std::string_view nombre : kArchivosSistema) {
        const fs::path origen = platform::resolve(sistema_origen / nombre);
        if (!platform::is_regular_file(origen)) continue;
        Temporal t(platform::resolve(sistema / nombre));
        if (t.copiar(origen))
            catalogo.push_back({nombre, std::move(t)});
        else
            r.no_copiados.push_back("Sistema/" + std::string(nombre));
    }

    // All written: renamed in, in the list's order, each library registered
    // once it is in place. Otherwise the new files go and the old set stays.
    const bool completos = r.no_copiados.empty();
    if (completos) {
        for (const Paso& paso : kLista) {
            if (paso.tipo == Paso::Tipo::copiar) {
                for (auto& p : programas)
                    if (p.nombre == paso.nombre && !p.archivo.colocar())
                        r.no_copiados.emplace_back(p.nombre);
                continue;
            }
            const fs::path biblioteca = platform::resolve(instalacion / paso.nombre);
            if (!platform::is_regular_file(biblioteca)) continue;
            if (!registrar(e.carpeta_setup, biblioteca, e.pump))
                r.no_registrados.emplace_back(paso.nombre);
        }
    }
    programas.clear();

    estado(e, kInstalandoConfiguracion);
    if (completos)
        for (auto& p : catalogo)
            if (!p.archivo.colocar()) r.no_copiados.push_back("Sistema/" + std::string(p.nombre));
    catalogo.clear();

    estado(e, kCreandoAcceso);
    if (e.pump) e.pump();
    if (r.ok())
        escribir_en_su_lugar(
            instalacion / platform::kArchivoVersion,
            std::string(platform::version()) + "\n" + e.carpeta_setup.string() + "\n", 0644);
    // Entries only start programs that are in place (checked inside).
    Crear_Acceso_Directo(instalacion, e.carpetas, e.carpeta_setup / kArchivoIcono);
    Crear_Accesos_Menu(instalacion, e.carpetas, e.carpeta_setup);

    if (e.al_terminar) e.al_terminar();
    estado(e, Texto_Final(r));
    return r;
}

Desinstalacion Desinstalar(const fs::path& instalacion, const fs::path& carpeta_setup,
                           const CarpetasUsuario& carpetas, bool con_datos,
                           const platform::EventPump& pump) {
    Desinstalacion d;
    std::error_code ec;
    const auto quitar = [&](const fs::path& p, const std::string& nombre) {
        std::error_code e;
        if (!p.empty() && fs::exists(fs::symlink_status(p, e)) && !fs::remove(p, e))
            d.no_quitados.push_back(nombre);
    };
    // Registrations first, while the libraries are there to be asked.
    for (const Paso& paso : kLista) {
        if (paso.tipo != Paso::Tipo::registrar) continue;
        const fs::path biblioteca = platform::resolve(instalacion / paso.nombre);
        if (platform::is_regular_file(biblioteca) &&
            !registrar(carpeta_setup, biblioteca, pump, true))
            d.no_quitados.push_back("registro de " + std::string(paso.nombre));
    }
    // Entries that start a program of this installation.
    const std::string marca = "\nPath=" + valor_cadena(instalacion.string()) + "\n";
    const auto nuestra = [&](const fs::path& entrada) {
        std::ifstream in(entrada, std::ios::binary);
        const std::string texto((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        return texto.find(marca) != std::string::npos;
    };
    for (const fs::path& carpeta : {carpetas.escritorio, carpetas.aplicaciones}) {
        if (carpeta.empty()) continue;
        for (std::string_view nombre : {kAccesoDirecto, kAccesoEditor, kAccesoQuitar}) {
            const fs::path entrada = carpeta / nombre;
            if (nuestra(entrada)) quitar(entrada, entrada.string());
        }
    }
    // The icon stays while an entry of another installation still shows it.
    if (carpetas.aplicaciones.empty() || !fs::exists(carpetas.aplicaciones / kAccesoDirecto, ec))
        quitar(ruta_icono(carpetas), ruta_icono(carpetas).string());

    for (const Paso& paso : kLista)
        if (paso.tipo == Paso::Tipo::copiar)
            quitar(platform::resolve(instalacion / paso.nombre), std::string(paso.nombre));
    for (std::string_view nombre : {platform::kArchivoVersion, platform::kVersionAvisada})
        quitar(instalacion / nombre, std::string(nombre));
    // The editor's lock goes only when no editor holds it: removed under a
    // running editor, a second one could lock a new file beside it.
    {
        platform::InstanceLock candado;
        std::error_code e;
        const fs::path lock = instalacion / platform::kCandadoEditor;
        if (fs::is_regular_file(fs::symlink_status(lock, e)) &&
            candado.try_acquire(lock, e) == platform::InstanceLock::Result::acquired)
            quitar(lock, std::string(platform::kCandadoEditor));
    }
    const fs::path sistema = platform::resolve(instalacion / "Sistema");
    for (std::string_view nombre : kArchivosSistema)
        quitar(platform::resolve(sistema / nombre), "Sistema/" + std::string(nombre));
    Limpiar_Restos(instalacion);
    Limpiar_Restos(sistema);

    if (con_datos) {
        for (const char* c : {"registro", "Forms"}) {
            const fs::path p = platform::resolve(instalacion / c);
            fs::remove_all(p, ec);
            if (ec) d.no_quitados.push_back(p.string());
        }
        const fs::path gen = platform::resolve(instalacion.parent_path() / "GEN_2018");
        fs::remove_all(gen, ec);
        if (ec) d.no_quitados.push_back(gen.string());
    }
    // Folders left empty go, from the form folders up to the installation.
    const fs::path forms = platform::resolve(instalacion / "Forms");
    for (std::string_view f : kFormularios) fs::remove(platform::resolve(forms / f), ec);
    for (const fs::path& p :
         {forms, platform::resolve(instalacion / "registro"), sistema, instalacion})
        fs::remove(p, ec);
    return d;
}

std::string Texto_No_Quitados(const Desinstalacion& d) {
    return "No se pudo quitar: " + unir(d.no_quitados);
}

}  // namespace setup
