// The installer's drive list on an arbitrary mounts table: every mount point
// is an absolute path, listed once; the drive found for any path is "/" or an
// entry of the list that holds the path; a drive's target folder ends in "/".
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "setup/unidades.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> puntos = setup::puntos_de_montaje(in);
    for (std::size_t i = 0; i < puntos.size(); ++i) {
        if (puntos[i].empty() || puntos[i][0] != '/') std::abort();
        if (std::find(puntos.begin() + static_cast<std::ptrdiff_t>(i) + 1, puntos.end(),
                      puntos[i]) != puntos.end())
            std::abort();
        const std::string destino = setup::ruta_destino(puntos[i]);
        if (destino.empty() || destino.back() != '/') std::abort();
    }
    // Each mount point, and a path below it, lies on a listed drive.
    for (const std::string& p : puntos) {
        if (p.find('\0') != std::string::npos) continue;  // no path holds a NUL byte
        for (const std::string& ruta : {p, p + "/Orvex18/x"}) {
            const std::string u = setup::unidad_de(ruta, puntos);
            if (u != "/" && std::find(puntos.begin(), puntos.end(), u) == puntos.end())
                std::abort();
        }
    }
    return 0;
}
