// The setup folder of the build, installed headless into temporary drives:
// the exit statuses, the registrations as clients see them, and a working
// installation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "../support/file_size_limit.hpp"
#include "../support/temp_folder.hpp"
#include "components/component.hpp"

namespace fs = std::filesystem;
namespace comp = components;
using testsupport::read_file;
using testsupport::TempFolder;

// environ is handed to posix_spawn so each spawned program inherits the HOME, XDG and
// ORVEX_COMPONENTS values the fixture sets with setenv.
extern char** environ;

namespace {

// A temporary of Setup's: ".NAME.PID-XXXXXX", or ".NAME.setup-PID[-XXXXXX]"
// as earlier versions named them.
bool temporal(const fs::path& p) {
    // The whole file name must match: a dot, a name, a dot, an optional "setup-", digits, then
    // optionally a dash and six lowercase letters or digits. So ".orvex.4312-a1b2c3" and
    // ".orvex.setup-4312" match, while ".orvex.4312-ABCDEF" does not. The pattern is static, so it
    // is built once per process.
    static const std::regex forma(R"(\..+\.(setup-)?[0-9]+(-[a-z0-9]{6})?)");
    return std::regex_match(p.filename().string(), forma);
}

const fs::path kMedio = ORVEX_SETUP_FOLDER;

// estado stays -1 when posix_spawn fails. That lets callers tell a program that never started from
// one that ran, and the readelf check relies on it.
struct Salida {
    int estado = -1;
    std::string out, err;
};

// Runs a program with its output and errors in files of `t`.
Salida correr(const TempFolder& t, std::vector<std::string> argv) {
    // The pointers refer to the strings of argv, which is taken by value, so they stay alive and
    // writable through the spawn. The trailing null ends the list, as exec requires.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // In the child, stdout and stderr are opened on "out" and "err" in t. O_TRUNC empties them on
    // each run.
    posix_spawn_file_actions_t acciones;
    ::posix_spawn_file_actions_init(&acciones);
    ::posix_spawn_file_actions_addopen(&acciones, 1, (t / "out").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_addopen(&acciones, 2, (t / "err").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    Salida s;
    // posix_spawn does not search PATH, so args[0] must be a full path.
    if (::posix_spawn(&pid, args[0], &acciones, nullptr, args.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Any death by signal is reported as 128, whichever signal it was. The test of terminated
        // installs expects exactly that value.
        s.estado = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    ::posix_spawn_file_actions_destroy(&acciones);
    s.out = read_file(t / "out");
    s.err = read_file(t / "err");
    return s;
}

// Each test gets a fresh temporary folder holding a home, a desktop and a drive. The variables
// point the programs and the component registration there.
class Medio : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kMedio / "setup")) << kMedio;
        // Each variable is saved before it is overwritten. nullopt records that it was unset, so
        // TearDown unsets it rather than setting it empty.
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "ORVEX_COMPONENTS"}) {
            const char* antes = std::getenv(v);
            guardado_.emplace_back(v, antes ? std::optional<std::string>(antes) : std::nullopt);
        }
        fs::create_directories(t_ / "casa/Escritorio");
        fs::create_directories(t_ / "unidad");
        ::setenv("HOME", (t_ / "casa").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (t_ / "casa/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (t_ / "casa/datos").c_str(), 1);
        ::setenv("ORVEX_COMPONENTS", (t_ / "componentes").c_str(), 1);
        // The XDG user-dirs file puts the desktop in casa/Escritorio, where the tests look for the
        // desktop entry.
        t_.write("casa/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n");
    }
    void TearDown() override {
        for (const auto& [v, valor] : guardado_)
            valor ? ::setenv(v.c_str(), valor->c_str(), 1) : ::unsetenv(v.c_str());
    }

    Salida instalar(const fs::path& raiz) {
        return correr(t_, {(kMedio / "setup").string(), "--install-to", raiz.string()});
    }

    TempFolder t_;
    std::vector<std::pair<std::string, std::optional<std::string>>> guardado_;
};

}  // namespace

TEST_F(Medio, HeadlessInstallRegistersTheComponentsAndGivesAWorkingTree) {
    const Salida s = instalar(t_ / "unidad");
    // Nothing after this is meaningful without a finished install, so the test stops here with
    // setup's errors shown.
    ASSERT_EQ(s.estado, 0) << s.err;
    EXPECT_EQ(s.out,
              "Instalando componentes...\nInstalando...\nInstalando configuracion...\n"
              "Creando Acceso directo...\n"
              "Instalación terminada, con un Icono en su escritorio bajo el texto Orvex 2018.\n");
    const fs::path instalacion = t_ / "unidad/Orvex18";
    // The editor and what it reads are installed; the validator is not shipped.
    EXPECT_TRUE(fs::exists(instalacion / "pelmo"));
    EXPECT_FALSE(fs::exists(instalacion / "Vexal"));
    for (const char* f : {"PARAM.TXT", "Comunas.txt"})
        EXPECT_TRUE(fs::exists(instalacion / "SISTEMA" / f)) << f;

    // The registration file the test names points at the installed libraries,
    // and clients create both components through it.
    const std::string registro = read_file(t_ / "componentes");
    // A registration line is the component name, a tab, then the absolute path of its library
    // inside the installation.
    EXPECT_NE(registro.find("Kvario3.clsURL\t" + (instalacion / "libKvario3.so").string()),
              std::string::npos);
    EXPECT_NE(registro.find("Tolvan.clsdj\t" + (instalacion / "libTolvan.so").string()),
              std::string::npos);
    EXPECT_NO_THROW(comp::CreateObject("Kvario3.clsURL"));
    EXPECT_NO_THROW(comp::CreateObject("Tolvan.clsdj"));

    // The desktop entry and the menu entry start the installed program.
    const std::string entrada = read_file(t_ / "casa/Escritorio/Orvex 2018.desktop");
    // The path in Exec is quoted, so a path with spaces still starts the program.
    EXPECT_NE(entrada.find("Exec=\"" + (instalacion / "orvex").string() + "\"\n"),
              std::string::npos);
    // The menu entry under XDG_DATA_HOME/applications must be byte-for-byte the desktop entry.
    EXPECT_EQ(read_file(t_ / "casa/datos/applications/Orvex 2018.desktop"), entrada);

    // No path of the build in the RUNPATH of what was laid out from it.
    for (const char* f : {"orvex", "orvex-cli", "pelmo", "sigmar-stamp", "libKvario3.so",
                          "libTolvan.so", "liborvex_components.so", "libsigmar32.so"}) {
        // readelf is run by absolute path. When it is absent the spawn fails and estado stays -1,
        // so the test is skipped instead of failed. The skip also drops the checks that follow.
        const Salida r = correr(t_, {"/usr/bin/readelf", "-dW", (instalacion / f).string()});
        if (r.estado < 0) GTEST_SKIP() << "readelf is not installed";
        // Only binaries that have a RUNPATH are checked. After it, some line must end in exactly
        // "[$ORIGIN]", so libraries are looked up beside the binary.
        const std::size_t runpath = r.out.find("RUNPATH");
        if (runpath != std::string::npos) {
            EXPECT_NE(r.out.find("[$ORIGIN]\n", runpath), std::string::npos) << f << r.out;
        }
    }

    // The installed tree reviews, stamps and packs the demo's clean sample.
    const fs::path muestra = fs::path(ORVEX_TEST_SOURCE_DIR) / "demo/samples/F1879_correcta.txt";
    const Salida cli =
        correr(t_, {(instalacion / "orvex-cli").string(), "--install", instalacion.string(),
                    "--form", "1879", "--year", "2018", muestra.string()});
    EXPECT_EQ(cli.estado, 0) << cli.out << cli.err;
    // This check runs only when the setup folder carries a 7z link. Comparing link targets
    // requires the installed 7z to be a link to the same target, not a copy. The zip folder must
    // then hold exactly one entry, from the single run above.
    if (fs::exists(kMedio / "7z")) {
        // A link to the system's 7-Zip, which its updates reach.
        EXPECT_EQ(fs::read_symlink(instalacion / "7z"), fs::read_symlink(kMedio / "7z"));
        EXPECT_EQ(std::distance(fs::directory_iterator(t_ / "unidad/GEN_2018/zip"),
                                fs::directory_iterator()),
                  1);
    }
}

TEST_F(Medio, HeadlessExitStatusesOfRefusedDrives) {
    const struct {
        fs::path raiz;
        const char* mensaje;
    } casos[] = {
        {t_ / "no-existe",
         "¡ Advertencia !: Disco no disponible en este momento , seleccione "
         "otra unidad\n"},
        // Even root makes no folder in /proc.
        {"/proc", "¡ Advertencia !: No es posible instalar la aplicación en este disco\n"},
    };
    for (const auto& c : casos) {
        const Salida s = instalar(c.raiz);
        // A refused drive gives status 2. stderr carries the title, a colon and the message, and
        // stdout stays empty.
        EXPECT_EQ(s.estado, 2) << c.raiz;
        EXPECT_EQ(s.err, c.mensaje);
        EXPECT_EQ(s.out, "");
    }
    // Refusing a missing drive must not create it.
    EXPECT_FALSE(fs::exists(t_ / "no-existe"));
    // --install-to without a drive is a usage error, status 1.
    EXPECT_EQ(correr(t_, {(kMedio / "setup").string(), "--install-to"}).estado, 1);

    // A memory file system is refused as the volatile drive.
    fs::create_directories(t_ / "memoria");
    // Mounting needs privileges. The skip comes after the checks above, so those still count.
    if (::mount("tmpfs", (t_ / "memoria").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << std::strerror(errno);
    const Salida s = instalar(t_ / "memoria");
    // Emptiness is read before unmounting, so it describes the tmpfs itself and not the folder
    // beneath it.
    const bool vacia = fs::is_empty(t_ / "memoria");
    ::umount((t_ / "memoria").c_str());
    EXPECT_EQ(s.estado, 2);
    EXPECT_EQ(s.err,
              "Instalador del Software Generador. ZO2018  (V.1.6): Es un disco volatil, no se "
              "puede instalar! hay muy poco espacio en disco\n");
    EXPECT_TRUE(vacia);
}

TEST_F(Medio, AFullDiskEndsWithStatus3NamingTheFilesAndWritesNoEntry) {
    // A file-size limit stands for a disk that fills up: the programs do not fit.
    const Salida s = [&] {
        // 64 * 1024 = 65536 bytes, so any file larger than 64 KiB cannot be written in full. The
        // limit object lives only inside the lambda, and the checks below run after it has gone
        // out of scope.
        const testsupport::FileSizeLimit lleno(64 * 1024);
        return instalar(t_ / "unidad");
    }();

    EXPECT_EQ(s.estado, 3);
    // "orvex" comes first in the list of files that could not be copied.
    EXPECT_TRUE(s.err.starts_with("La instalación no terminó. No se pudo copiar: orvex, "))
        << s.err;
    // A failed copy leaves neither a partial orvex nor a desktop or menu entry.
    EXPECT_FALSE(fs::exists(t_ / "unidad/Orvex18/orvex"));
    EXPECT_FALSE(fs::exists(t_ / "casa/Escritorio/Orvex 2018.desktop"));
    EXPECT_FALSE(fs::exists(t_ / "casa/datos/applications/Orvex 2018.desktop"));
}

// A copy of the setup folder whose regsvr32 runs the real one, then does what
// `despues` says to Setup (its parent process).
fs::path medio_con_regsvr32(const TempFolder& t, const std::string& despues) {
    const fs::path medio = t / "medio";
    fs::create_directories(medio);
    // copy_symlinks keeps the 7z link a link, so the copied folder behaves like the real one.
    for (const auto& e : fs::directory_iterator(kMedio))
        fs::copy(e.path(), medio / e.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::rename(medio / "regsvr32", medio / "regsvr32.real");
    // The script finds regsvr32.real beside itself through dirname "$0", passes on every argument,
    // and then runs despues.
    t.write("medio/regsvr32",
            "#!/bin/sh\n\"$(dirname \"$0\")/regsvr32.real\" \"$@\"\n" + despues + "\n");
    // owner_all gives the owner read, write and execute, which makes the script runnable.
    fs::permissions(medio / "regsvr32", fs::perms::owner_all);
    return medio;
}

TEST_F(Medio, AReinstallKilledWhileRegisteringLeavesTheComponentsRegistered) {
    // The first install makes the killed run a reinstall over an existing tree.
    ASSERT_EQ(instalar(t_ / "unidad").estado, 0);
    // Setup is killed right after its first regsvr32 run.
    const fs::path medio = medio_con_regsvr32(t_, "kill -KILL $PPID");
    const Salida s =
        correr(t_, {(medio / "setup").string(), "--install-to", (t_ / "unidad").string()});
    EXPECT_NE(s.estado, 0);
    EXPECT_NO_THROW(comp::CreateObject("Kvario3.clsURL"));
    EXPECT_NO_THROW(comp::CreateObject("Tolvan.clsdj"));
    // The files written beside their targets when it was killed go with the next run.
    std::vector<std::string> restos;
    for (const auto& e : fs::recursive_directory_iterator(t_ / "unidad/Orvex18"))
        if (temporal(e.path())) restos.push_back(e.path().filename());
    EXPECT_FALSE(restos.empty());
    // A full install after the interrupted one has to remove every leftover that temporal
    // recognises.
    ASSERT_EQ(instalar(t_ / "unidad").estado, 0);
    for (const auto& e : fs::recursive_directory_iterator(t_ / "unidad/Orvex18"))
        EXPECT_FALSE(temporal(e.path())) << e.path();
}

TEST_F(Medio, ATerminatedInstallRemovesItsOwnTemporaryFiles) {
    // TERM and INT can both be caught, so for each signal setup itself must remove what it wrote.
    for (const char* senal : {"TERM", "INT"}) {
        const fs::path medio =
            medio_con_regsvr32(t_, std::string("kill -") + senal + " $PPID; sleep 1");
        const Salida s =
            correr(t_, {(medio / "setup").string(), "--install-to", (t_ / "unidad").string()});
        EXPECT_EQ(s.estado, 128) << senal;  // ended by the signal
        for (const auto& e : fs::recursive_directory_iterator(t_ / "unidad/Orvex18"))
            EXPECT_FALSE(temporal(e.path())) << senal << " " << e.path();
        // fs::copy without overwrite_existing throws on existing files. The copy is therefore
        // removed before the next round rebuilds it in the same place.
        fs::remove_all(medio);
    }
}

TEST_F(Medio, EveryProgramAnswersHelpAndVersionWithoutADisplay) {
    // The display variables are unset, so every program must answer without a display. Only the
    // ones that were set are restored at the end.
    std::vector<std::pair<std::string, std::optional<std::string>>> antes;
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* valor = std::getenv(v);
        antes.emplace_back(v, valor ? std::optional<std::string>(valor) : std::nullopt);
        ::unsetenv(v);
    }
    for (const char* programa : {"orvex", "pelmo", "setup", "regsvr32", "sigmar-stamp"}) {
        const Salida v = correr(t_, {(kMedio / programa).string(), "--version"});
        EXPECT_EQ(v.estado, 0) << programa << v.err;
        // The first line of --version is the program's name, a space and the version the build
        // passes in.
        EXPECT_TRUE(v.out.starts_with(std::string(programa) + " " + ORVEX_TEST_VERSION + "\n"))
            << v.out;
        const Salida h = correr(t_, {(kMedio / programa).string(), "--help"});
        EXPECT_EQ(h.estado, 0) << programa << h.err;
        EXPECT_NE(h.out.find("Uso: " + std::string(programa)), std::string::npos) << h.out;
    }
    for (const auto& [v, valor] : antes)
        if (valor) ::setenv(v.c_str(), valor->c_str(), 1);
}

TEST_F(Medio, UninstallKeepsTheDataAndRemovesTheRest) {
    ASSERT_EQ(instalar(t_ / "unidad").estado, 0);
    // Rut.Tmp stands for user data in the registro folder, which uninstalling must keep.
    t_.write("unidad/Orvex18/registro/Rut.Tmp", "RUT=1");
    const Salida s =
        correr(t_, {(kMedio / "setup").string(), "--uninstall", (t_ / "unidad").string()});
    EXPECT_EQ(s.estado, 0) << s.err;
    EXPECT_EQ(read_file(t_ / "unidad/Orvex18/registro/Rut.Tmp"), "RUT=1");
    EXPECT_FALSE(fs::exists(t_ / "unidad/Orvex18/orvex"));
    EXPECT_FALSE(fs::exists(t_ / "casa/Escritorio/Orvex 2018.desktop"));
    EXPECT_FALSE(fs::exists(t_ / "casa/datos/applications/Orvex 2018.desktop"));
    // Once uninstalled, the component can no longer be created, and CreateObject throws
    // ComponentError.
    EXPECT_THROW(comp::CreateObject("Kvario3.clsURL"), comp::ComponentError);
}
