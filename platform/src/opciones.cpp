/*
 * Prints the version or the help text when a program is given just that option, and reports a
 * newer version found on the installation medium once per medium version. The installation's
 * version file names the medium folder on its second line. The first line of the medium's version
 * file is compared with the installed version. The announced version is then written to a file in
 * the installation, and the next call stays silent until the medium carries another version.
 */
#include "platform/opciones.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.hpp"

namespace platform {

std::string_view version() {
    return ORVEX_VERSION;
}

// Returns true only when the single argument was --version, --help or -h and its text was printed;
// the caller then exits. Any other argument list, including extra arguments after these options,
// returns false.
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

namespace {

// The first lines of a small file; none when it cannot be read.
std::vector<std::string> primeras_lineas(const std::filesystem::path& archivo) {
    std::vector<std::string> lineas;
    std::ifstream in(archivo, std::ios::binary);
    // Reads at most two lines, each cut to 4096 characters. A trailing carriage return is dropped,
    // so files with CRLF line ends compare equal to LF ones.
    for (std::string l; lineas.size() < 2 && std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lineas.push_back(l.substr(0, 4096));
    }
    return lineas;
}

}  // namespace

std::string Version_Nueva_Del_Medio(const std::filesystem::path& instalacion,
                                    std::string_view instalada) {
    const auto propia = primeras_lineas(instalacion / kArchivoVersion);
    if (propia.size() < 2 || propia[1].empty()) return {};
    const auto medio = primeras_lineas(std::filesystem::path(propia[1]) / kVersionDelMedio);
    if (medio.empty() || medio[0].empty() || medio[0] == instalada) return {};
    // Told once per version of the medium.
    const std::filesystem::path avisado = instalacion / kVersionAvisada;
    const auto antes = primeras_lineas(avisado);
    if (!antes.empty() && antes[0] == medio[0]) return {};
    std::error_code ec;
    // The error code is not checked: if the write fails, the same version is returned again on the
    // next call.
    write_file_replacing(avisado, medio[0] + "\n", ec);
    return medio[0];
}

}  // namespace platform
