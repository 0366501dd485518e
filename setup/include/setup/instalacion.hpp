// The installation: the folder tree Orvex18 with its form folders, the copy
// list from the setup folder, the registration of the component libraries with
// the setup folder's regsvr32, the catalogue copies and the desktop entry.
// Every step goes on after a failure, but a failure is remembered and told at
// the end; the status texts are handed to the caller as the work goes on.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.hpp"

namespace setup {

namespace fs = std::filesystem;

inline constexpr std::string_view kCarpetaInstalacion = "Orvex18";

inline constexpr std::string_view kInstalandoComponentes = "Instalando componentes...";
inline constexpr std::string_view kInstalando = "Instalando...";
inline constexpr std::string_view kInstalandoConfiguracion = "Instalando configuracion...";
inline constexpr std::string_view kCreandoAcceso = "Creando Acceso directo...";
inline constexpr std::string_view kInstalacionTerminada =
    "Instalación terminada, con un Icono en su escritorio bajo el texto Orvex 2018.";

// The form folders below "Forms", in the order they are created.
inline constexpr std::array<std::string_view, 21> kFormularios = {
    "1805", "1806", "1828", "1831", "1838", "1849", "1855", "1856", "1862", "1866", "1867",
    "1870", "1871", "1889", "1890", "1892", "1894", "1895", "1896", "1898", "1899"};

// The files of the setup folder's "Sistema" copied into Orvex18's, in order;
// the editor's list of comunas comes last.
inline constexpr std::array<std::string_view, 10> kArchivosSistema = {
    "ANOT.TXT",  "FORMSDJ.TXT",      "PARAM.TXT",        "FORMATOSDJ.TXT", "REGISTROSDJ.txt",
    "LEAME.asc", "VALIDACIONES.asc", "Validaciones.xls", "formato.xls",    "Comunas.txt"};

// The desktop entry of Orvex on the user's desktop and in the menu, the
// editor's and the one that removes the installation (menu only).
inline constexpr std::string_view kAccesoDirecto = "Orvex 2018.desktop";
inline constexpr std::string_view kAccesoEditor = "Orvex 2018 Formulario 1832.desktop";
inline constexpr std::string_view kAccesoQuitar = "Quitar Orvex 2018.desktop";
// The icon's name in the icon theme, and its file in the setup folder.
inline constexpr std::string_view kIcono = "orvex";
inline constexpr std::string_view kArchivoIcono = "orvex.svg";

// Where the desktop entry goes.
struct CarpetasUsuario {
    fs::path escritorio;    // the desktop folder (XDG user dirs); not created
    fs::path aplicaciones;  // the applications folder of the menu; created when missing
    fs::path iconos;        // the user's icon theme folder ($XDG_DATA_HOME/icons)
};

// The user's folders from the environment: XDG_DESKTOP_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs (else the environment's XDG_DESKTOP_DIR,
// else ~/Desktop) and $XDG_DATA_HOME/applications (else
// ~/.local/share/applications).
CarpetasUsuario Carpetas_Usuario();

// The value of XDG_DESKTOP_DIR in the text of a user-dirs.dirs file, with
// "$HOME" expanded; empty when the file does not set it.
std::string escritorio_de_user_dirs(std::string_view texto, std::string_view home);

// Copies a file so that the target is never half-written: the bytes go to a
// new file beside the target, which is flushed to disk and then renamed over
// the target. The source's permission bits are kept. On failure the target is
// as it was and nothing is left beside it.
bool Copiar_Archivo(const fs::path& origen, const fs::path& destino);

// A file being written beside its target: a temporary of the platform's
// (created exclusively under an unpredictable name, never through an existing
// entry) removed by the destructor unless it was renamed into place. While it
// exists, the signals that platform::remove_temps_on_signals names remove it
// before the program ends.
class Temporal {
  public:
    explicit Temporal(const fs::path& destino);
    ~Temporal();
    Temporal(const Temporal&) = delete;
    Temporal& operator=(const Temporal&) = delete;
    Temporal(Temporal&& o) noexcept;

    // Fills the file with `bytes`, or a copy of the regular file `origen`
    // (taking its permission bits), or makes it a symbolic link to `enlace`;
    // then flushes it to disk. False when the file could not be created or written.
    bool escribir(std::string_view bytes, unsigned modo);
    bool copiar(const fs::path& origen);
    bool enlazar(const fs::path& enlace);
    // Renames the file over its target.
    bool colocar();

    const fs::path& ruta() const { return ruta_; }

  private:
    fs::path destino_, ruta_;
    int fd_ = -1;
    bool colocado_ = false;
};

// Removes the temporaries in `carpeta` left by a Setup that was killed, whose
// process is gone: files and links named ".NAME.setup-PID[-XXXXXX]" as earlier
// versions named them, and links under the platform's temporary names of the
// copy list's files (files and folders under the platform's names go with
// the next temporary made for the same file).
void Limpiar_Restos(const fs::path& carpeta);

// The text of the desktop entry that starts `programa` in `carpeta`.
std::string entrada_escritorio(const fs::path& programa, const fs::path& carpeta);
// The same for another program: its name in the menu, its comment, and its
// arguments after the program (already in the Exec key's quoting).
std::string entrada_escritorio(const fs::path& programa, const fs::path& carpeta,
                               std::string_view nombre, std::string_view comentario,
                               std::string_view argumentos);

// Copies the prepared desktop entry of the setup folder with its Exec and
// Path keys naming the installed `orvex` and its folder (a desktop entry only
// finds a program by an absolute path), written as Copiar_Archivo writes.
bool Copiar_Entrada(const fs::path& origen, const fs::path& destino, const fs::path& instalacion);

// Writes "Orvex 2018.desktop" for the installed `orvex` into the desktop
// folder (marked executable) and into the applications folder, and the icon
// into the user's icon theme. False when neither entry could be written.
// Nothing is written while `orvex` is not an executable file of the folder:
// an entry never starts a missing program.
bool Crear_Acceso_Directo(const fs::path& instalacion, const CarpetasUsuario& carpetas,
                          const fs::path& icono = {});

// The menu entries of the editor (when `pelmo` is in place) and of the removal
// of the installation with `setup` of the setup folder.
void Crear_Accesos_Menu(const fs::path& instalacion, const CarpetasUsuario& carpetas,
                        const fs::path& carpeta_setup);

struct Entorno {
    fs::path carpeta_setup;  // the setup folder (the one Setup runs from)
    fs::path raiz;           // the chosen drive: Orvex18 is laid out below it
    CarpetasUsuario carpetas;
    // Shows a status text (and lets the window repaint).
    std::function<void(std::string_view)> estado;
    // Lets pending window events run while regsvr32 runs.
    platform::EventPump pump;
    // Runs once the work is done, before the final status text.
    std::function<void()> al_terminar;
};

// One entry of the copy list: a file of the setup folder, or a run of the
// setup folder's regsvr32 (unregister, then register) for a copied library.
struct Paso {
    enum class Tipo { copiar, registrar } tipo;
    std::string_view nombre;
};

// The copy list in its order, with the registrations between the copies.
const std::vector<Paso>& Lista_Copias();

struct Resultado {
    fs::path instalacion;
    std::vector<std::string> no_copiados;     // files that could not be written
    std::vector<std::string> no_registrados;  // libraries whose registration failed
    bool ok() const { return no_copiados.empty() && no_registrados.empty(); }
};

// The final status text: the installation finished, or what failed.
std::string Texto_Final(const Resultado& r);

// Runs the whole installation. The files of the copy list and the catalogue
// are first written beside their targets; only when all of them are written
// are they renamed into place, so an earlier installation stays whole when an
// upgrade fails half-way. A file missing from the setup folder is skipped.
Resultado Instalar(const Entorno& entorno);

// What the removal of an installation did.
struct Desinstalacion {
    std::vector<std::string> no_quitados;  // what could not be removed
};

// Removes what Setup installed into `instalacion` for this user: the
// registrations (with the setup folder's regsvr32), the programs and
// libraries, the catalogue files, the entries and the icon. The user's data
// (registro, Forms, GEN_2018, the history) stay unless `con_datos`; the
// installation folder goes when it is left empty.
Desinstalacion Desinstalar(const fs::path& instalacion, const fs::path& carpeta_setup,
                           const CarpetasUsuario& carpetas, bool con_datos,
                           const platform::EventPump& pump = {});

// The text that names what a removal left, "No se pudo quitar: a, b".
std::string Texto_No_Quitados(const Desinstalacion& d);

}  // namespace setup
