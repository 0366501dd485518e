#include "platform/opciones.hpp"

#include <cstdio>

namespace platform {

std::string_view version() {
    return ORVEX_VERSION;
}

bool Opciones_Generales(int argc, char** argv, std::string_view programa, std::string_view ayuda) {
    if (argc != 2) return false;
    const std::string_view opcion = argv[1];
    if (opcion == "--version") {
        std::printf("%.*s %.*s\n", static_cast<int>(programa.size()), programa.data(),
                    static_cast<int>(version().size()), version().data());
        return true;
    }
    if (opcion == "--help" || opcion == "-h") {
        std::fwrite(ayuda.data(), 1, ayuda.size(), stdout);
        return true;
    }
    return false;
}

}  // namespace platform
