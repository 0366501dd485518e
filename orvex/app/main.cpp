// orvex: the desktop program. Its install folder is the folder that holds it.
#include <QApplication>

#include "arranque.hpp"
#include "platform/files.hpp"
#include "platform/opciones.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/qt_port.hpp"

int main(int argc, char** argv) {
    if (platform::Opciones_Generales(
            argc, argv, "orvex",
            "Uso: orvex\n"
            "Revisa una declaración jurada contra el formato de su formulario y genera el\n"
            "archivo para Internet. La carpeta de instalación es la del programa.\n"
            "     orvex --help      muestra esta ayuda\n"
            "     orvex --version   muestra la versión\n"))
        return 0;
    // A generation ended by SIGINT, SIGTERM or SIGHUP leaves none of its temporary files.
    platform::remove_temps_on_signals();
    QApplication app(argc, argv);
    platform::prepare_window_program(app);
    const bool otra_copia = platform::another_copy_running();
    orvex::Marco marco;
    platform::QtPort port(&marco);
    // After a package upgrade the user's own copy is older: told once.
    const std::string nueva = platform::Version_Nueva_Del_Medio(platform::program_folder());
    if (!nueva.empty())
        port.message("Hay una versión más nueva de Orvex 2018 en este equipo (" + nueva +
                         "); la suya es la " + std::string(platform::version()) +
                         ". Para ponerla al día, abra \"Instalar Orvex 2018\" en el menú "
                         "e instale en la misma carpeta: sus declaraciones se conservan.",
                     "Orvex 2018", platform::Buttons::ok, platform::Icon::information);
    if (!orvex::Arrancar(marco, platform::program_folder(), port, otra_copia)) return 0;
    return app.exec();
}
