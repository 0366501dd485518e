// What orvex-cli reads from the head of a declaration before reviewing it:
// the form and tax year its declarant record names, and the hints for files
// saved in a way the review cannot read as meant.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::cli {

// The first bytes of a file, read once: enough for the declarant record and
// for telling the encoding and the line ends.
struct Cabecera {
    std::string bytes;  // at most kBytesCabecera
    int error = 0;      // errno of the open or the read; 0 when read
    bool regular = true;
};

inline constexpr std::size_t kBytesCabecera = 64 * 1024;

// Reads the head of `archivo` without blocking on FIFOs or devices and without
// reading anything but a regular file.
Cabecera Leer_Cabecera(const std::filesystem::path& archivo);

// What the declarant record tells about the form and the tax year.
struct Deteccion {
    std::vector<std::string> formularios;  // catalogue forms it can be (Windows-1252)
    std::string ano;                       // the tax year it names; empty when none
};

// The forms of `formularios` (four characters each) whose number stands where
// the type-1 record of that form holds it (positions 7-10, or 9-12 for the
// long-header forms), and the year at positions 3-6. A leading type-0 line is
// passed over, as the review does.
Deteccion Detectar(std::string_view cabecera, const std::vector<std::string>& formularios);

// Hints (UTF-8) for a head saved as UTF-8 or with a byte-order mark, or with
// bare CR line ends, which the review reads as one long line.
std::vector<std::string> Pistas(std::string_view cabecera);

}  // namespace orvex::cli
