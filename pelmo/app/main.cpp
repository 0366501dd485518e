// pelmo: the form-1832 editor. Its install folder is the folder that holds it.
#include <QApplication>

#include "arranque.hpp"
#include "platform/files.hpp"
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
    platform::prepare_window_program(app);
    platform::remove_temps_on_signals();
    const std::filesystem::path install = platform::program_folder();
    // One editor per install folder, whatever copy of the program or user
    // starts it: a lock on a file of the install tree, held for the editor's
    // life and taken before any other file is touched. Where no lock file can
    // be made (a read-only folder), another running copy of this executable
    // is what counts.
    platform::InstanceLock candado;
    std::error_code ec;
    const auto r =
        candado.try_acquire(platform::join(install, std::string(platform::kCandadoEditor)), ec);
    const bool otra_copia =
        r == platform::InstanceLock::Result::busy ||
        (r == platform::InstanceLock::Result::failed && platform::another_copy_running());
    platform::QtPort port;
    auto programa = pelmo::Arrancar(install, port, otra_copia);
    if (!programa) return 0;
    return app.exec();
}
