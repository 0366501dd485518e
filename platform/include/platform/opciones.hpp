// The options every program answers before it opens a window: --help and
// --version. They need no display, so they work on a console or over ssh.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The tool set's version ("1.6").
std::string_view version();

// When the only argument is --help (or -h) or --version, prints `ayuda` or
// "<programa> <version>" on standard output and returns true: the program
// then ends with status 0.
bool Opciones_Generales(int argc, char** argv, std::string_view programa, std::string_view ayuda);

// The file in which Setup records, in the installation folder, the version it
// installed and the set-up medium it came from (one line each), and the
// medium's file that holds its version.
inline constexpr std::string_view kArchivoVersion = ".orvex-version";
inline constexpr std::string_view kVersionDelMedio = "version";
// The medium's version the user was told of, in the installation folder.
inline constexpr std::string_view kVersionAvisada = ".orvex-version-avisada";
// The editor's instance lock in the installation folder, held while it runs.
inline constexpr std::string_view kCandadoEditor = ".pelmo.lock";

// After the set-up medium was upgraded: its version when it differs from
// `instalada` (the running program's), the first time only for that version
// (the notice is recorded in the installation folder). Empty when the
// installation is up to date, was not made by Setup, or was told already.
std::string Version_Nueva_Del_Medio(const std::filesystem::path& instalacion,
                                    std::string_view instalada = version());

}  // namespace platform
