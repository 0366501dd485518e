// orvex: the desktop program. Its install folder is the folder that holds it.
#include <QApplication>

#include "arranque.hpp"
#include "platform/icono.hpp"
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
    QApplication app(argc, argv);
    QApplication::setWindowIcon(platform::icono_orvex());
    const bool otra_copia = platform::another_copy_running();
    orvex::Marco marco;
    platform::QtPort port(&marco);
    if (!orvex::Arrancar(marco, platform::program_folder(), port, otra_copia)) return 0;
    return app.exec();
}
