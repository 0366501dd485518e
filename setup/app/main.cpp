// setup: installs Orvex from the folder that holds this program (the setup
// folder) into a folder "Orvex18" below a chosen drive, and removes it again.
//
//   setup                          the two windows
//   setup --install-to ROOT        the same installation without windows into
//                                  ROOT/Orvex18; prints each status text
//   setup --uninstall ROOT [--con-datos]
//                                  removes what Setup installed in ROOT/Orvex18
//                                  for this user; the declarations and the
//                                  output stay unless --con-datos
//   setup --quitar ROOT/Orvex18    the same, asked and told in message boxes
//                                  (the menu entry "Quitar Orvex 2018")
//
// Exit status: 0 done, 1 bad usage, 2 ROOT failed the drive checks (the
// message says which), 3 the installation or removal did not finish (the
// files are named).
#include <QApplication>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/files.hpp"
#include "platform/messages.hpp"
#include "platform/opciones.hpp"
#include "platform/paths.hpp"
#include "platform/qt_port.hpp"
#include "setup/instalacion.hpp"
#include "setup/unidades.hpp"
#include "vistas.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAyuda =
    "Uso: setup\n"
    "     setup --install-to CARPETA\n"
    "     setup --uninstall CARPETA [--con-datos]\n"
    "Instala Orvex 2018 en CARPETA/Orvex18 desde la carpeta del programa, o lo quita.\n"
    "Sin opciones muestra las ventanas del instalador.\n"
    "  --install-to CARPETA     instala sin ventanas y muestra cada paso\n"
    "  --uninstall CARPETA      quita los programas, registros y accesos instalados;\n"
    "                           las declaraciones (registro, Forms, GEN_2018) se\n"
    "                           conservan salvo con --con-datos\n"
    "  --help                   muestra esta ayuda\n"
    "  --version                muestra la versión\n"
    "Estado de salida: 0 hecho, 1 uso incorrecto, 2 disco rechazado, 3 la\n"
    "instalación o la desinstalación no terminó.\n";

std::string raiz_de(const fs::path& dada) {
    std::error_code ec;
    const fs::path raiz = fs::absolute(dada, ec);
    return setup::ruta_destino(raiz.lexically_normal().string());
}

int instalar_sin_ventanas(const fs::path& raiz_dada) {
    platform::ConsolePort consola(std::cerr);
    const std::string ruta = raiz_de(raiz_dada);
    if (!setup::unidad_disponible(ruta)) {
        consola.message(std::string(setup::kDiscoNoDisponible), std::string(setup::kAdvertencia));
        return 2;
    }
    if (setup::unidad_volatil(ruta)) {
        consola.message(std::string(setup::kDiscoVolatil), std::string(setup::kTituloMain));
        return 2;
    }
    if (!setup::unidad_escribible(ruta)) {
        consola.message(std::string(setup::kNoEsPosibleInstalar), std::string(setup::kAdvertencia));
        return 2;
    }
    setup::Entorno entorno;
    entorno.carpeta_setup = platform::program_folder();
    entorno.raiz = ruta;
    entorno.carpetas = setup::Carpetas_Usuario();
    entorno.estado = [](std::string_view texto) { std::cout << texto << std::endl; };
    const setup::Resultado r = setup::Instalar(entorno);
    if (r.ok()) return 0;
    std::cerr << setup::Texto_Final(r) << std::endl;
    return 3;
}

int desinstalar_sin_ventanas(const fs::path& raiz_dada, bool con_datos) {
    const fs::path instalacion = platform::resolve(fs::path(raiz_de(raiz_dada)) / "Orvex18");
    std::error_code ec;
    if (!fs::is_directory(instalacion, ec)) {
        std::cerr << "No hay una instalación en " << instalacion.string() << std::endl;
        return 3;
    }
    const setup::Desinstalacion d = setup::Desinstalar(instalacion, platform::program_folder(),
                                                       setup::Carpetas_Usuario(), con_datos);
    if (!d.no_quitados.empty()) {
        std::cerr << setup::Texto_No_Quitados(d) << std::endl;
        return 3;
    }
    std::cout << "Orvex 2018 se quitó de " << instalacion.string()
              << (con_datos ? "." : "; sus declaraciones se conservan.") << std::endl;
    return 0;
}

int quitar_con_ventanas(const fs::path& instalacion) {
    platform::QtPort port;
    const std::string titulo = "Quitar Orvex 2018";
    const auto respuesta =
        port.message("¿Quitar Orvex 2018 de " + instalacion.string() +
                         "?\n\nSus declaraciones (registro, Forms y GEN_2018) se conservan.",
                     titulo, platform::Buttons::yes_no, platform::Icon::question);
    if (respuesta != platform::Answer::yes) return 0;
    const setup::Desinstalacion d = setup::Desinstalar(instalacion, platform::program_folder(),
                                                       setup::Carpetas_Usuario(), false);
    if (!d.no_quitados.empty()) {
        port.message(setup::Texto_No_Quitados(d), titulo, platform::Buttons::ok,
                     platform::Icon::critical);
        return 3;
    }
    port.message(
        "Orvex 2018 se quitó de " + instalacion.string() + ". Sus declaraciones se conservan.",
        titulo, platform::Buttons::ok, platform::Icon::information);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (platform::Opciones_Generales(argc, argv, "setup", kAyuda)) return 0;
    // A killed run leaves no half-written file of its own behind.
    platform::remove_temps_on_signals();
    if (argc > 1) {
        const std::string_view opcion = argv[1];
        if (argc == 3 && opcion == "--install-to" && argv[2][0] != '\0')
            return instalar_sin_ventanas(argv[2]);
        if ((argc == 3 || (argc == 4 && std::strcmp(argv[3], "--con-datos") == 0)) &&
            opcion == "--uninstall" && argv[2][0] != '\0')
            return desinstalar_sin_ventanas(argv[2], argc == 4);
        if (argc == 3 && opcion == "--quitar" && argv[2][0] != '\0') {
            QApplication app(argc, argv);
            platform::prepare_window_program(app);
            return quitar_con_ventanas(argv[2]);
        }
        std::cerr << kAyuda;
        return 1;
    }
    QApplication app(argc, argv);
    platform::prepare_window_program(app);
    setup::Programa programa(platform::program_folder(), setup::Lista_Unidades(),
                             setup::Carpetas_Usuario());
    programa.iniciar();
    return app.exec();
}
