// Virtual screens for offscreen Qt tests: the offscreen platform reads their
// sizes from a small configuration file, written here before the
// QApplication is created. Each screen lies right of the one before.
#pragma once

#include <unistd.h>
#include <QByteArray>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct Pantalla {
    int ancho, alto;      // in logical pixels: a 1920 x 1080 screen at 150% is 1280 x 720
    double escala = 1.0;  // device pixels per logical pixel
};

// Writes the configuration and points QT_QPA_PLATFORM at it; the file is
// removed when the object goes, after the QApplication has read it.
class PantallasVirtuales {
  public:
    explicit PantallasVirtuales(const std::vector<Pantalla>& pantallas);
    ~PantallasVirtuales() {
        if (!ruta_.empty()) ::unlink(ruta_.c_str());
    }
    PantallasVirtuales(const PantallasVirtuales&) = delete;
    PantallasVirtuales& operator=(const PantallasVirtuales&) = delete;

  private:
    std::string ruta_;
};

inline PantallasVirtuales::PantallasVirtuales(const std::vector<Pantalla>& pantallas) {
    std::string json = "{\"screens\":[";
    int x = 0;
    for (std::size_t i = 0; i < pantallas.size(); ++i) {
        const Pantalla& p = pantallas[i];
        char uno[256];
        std::snprintf(uno, sizeof uno,
                      "%s{\"name\":\"pantalla%zu\",\"x\":%d,\"y\":0,\"width\":%d,\"height\":%d,"
                      "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":%g}",
                      i ? "," : "", i, x, p.ancho, p.alto, p.escala);
        json += uno;
        x += p.ancho;
    }
    json += "]}";
    std::string plantilla = (std::filesystem::temp_directory_path() / "pantallas-XXXXXX").string();
    const int fd = ::mkstemp(plantilla.data());
    const char* ruta = plantilla.c_str();
    if (fd < 0) return;
    const bool escrito = ::write(fd, json.data(), json.size()) == static_cast<ssize_t>(json.size());
    ::close(fd);
    ruta_ = ruta;
    if (escrito) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + ruta);
}

}  // namespace testsupport
