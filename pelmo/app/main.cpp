// pelmo: the form-1832 editor. Its install folder is the folder that holds it.
#include <QApplication>

#include "arranque.hpp"
#include "platform/icono.hpp"
#include "platform/opciones.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/qt_port.hpp"

int main(int argc, char** argv) {
    if (platform::Opciones_Generales(
            argc, argv, "pelmo",
            "Uso: pelmo\n"
            "Editor del formulario 1832 (donaciones recibidas) para el declarante de la\n"
            "sesión de Orvex. La carpeta de instalación es la del programa.\n"
            "     pelmo --help      muestra esta ayuda\n"
            "     pelmo --version   muestra la versión\n"))
        return 0;
    QApplication app(argc, argv);
    QApplication::setWindowIcon(platform::icono_orvex());
    platform::install_spanish_translations(app);
    const bool otra_copia = platform::another_copy_running();
    platform::QtPort port;
    auto programa = pelmo::Arrancar(platform::program_folder(), port, otra_copia);
    if (!programa) return 0;
    return app.exec();
}
