// The options every program answers before it opens a window: --help and
// --version. They need no display, so they work on a console or over ssh.
#pragma once

#include <string_view>

namespace platform {

// The tool set's version ("1.6").
std::string_view version();

// When the only argument is --help (or -h) or --version, prints `ayuda` or
// "<programa> <version>" on standard output and returns true: the program
// then ends with status 0.
bool Opciones_Generales(int argc, char** argv, std::string_view programa, std::string_view ayuda);

}  // namespace platform
