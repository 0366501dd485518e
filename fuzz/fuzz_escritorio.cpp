// The installer's desktop entry for program and folder paths of any bytes
// (but NUL, which no path holds), and the desktop-folder setting of a
// user-dirs file: the entry keeps its fixed lines, no path can add a line or
// a key, and the Exec, TryExec, Path and StartupWMClass values decode back
// to the paths given.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "setup/instalacion.hpp"

namespace {

std::vector<std::string_view> lineas(std::string_view texto) {
    std::vector<std::string_view> out;
    while (!texto.empty()) {
        const std::size_t fin = texto.find('\n');
        if (fin == std::string_view::npos) std::abort();  // every line ends in LF
        out.push_back(texto.substr(0, fin));
        texto.remove_prefix(fin + 1);
    }
    return out;
}

// A string value with its escapes (\s \n \t \r \\) decoded.
std::string cadena(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\') {
            out += v[i];
            continue;
        }
        if (++i == v.size()) std::abort();  // a lone backslash at the end
        switch (v[i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                std::abort();
        }
    }
    return out;
}

// One quoted Exec argument with its quoting undone ("%%" is "%").
std::string argumento(std::string_view v) {
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') std::abort();
    v = v.substr(1, v.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (c == '"' || c == '`' || c == '$') std::abort();  // reserved, yet not escaped
        if (c == '\\') {
            if (++i == v.size()) std::abort();
            c = v[i];
            if (c != '"' && c != '`' && c != '$' && c != '\\') std::abort();
        } else if (c == '%') {
            if (++i == v.size() || v[i] != '%') std::abort();
        }
        out += c;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    (void)setup::escritorio_de_user_dirs(in, "/home/usuario");
    if (in.find('\0') != std::string_view::npos) return 0;
    const std::size_t corte = in.find('\f');
    const std::string programa(in.substr(0, corte));
    const std::string carpeta(corte == std::string_view::npos ? std::string_view()
                                                              : in.substr(corte + 1));
    const std::string entrada = setup::entrada_escritorio(programa, carpeta);
    const std::vector<std::string_view> l = lineas(entrada);
    if (l.size() != 12 || l[0] != "[Desktop Entry]") std::abort();
    if (l[5].substr(0, 5) != "Exec=" || l[6].substr(0, 8) != "TryExec=" ||
        l[7].substr(0, 5) != "Path=" || l[9].substr(0, 15) != "StartupWMClass=")
        std::abort();
    // A program path with "%" is started through env.
    std::string exec = cadena(l[5].substr(5));
    if (programa.find('%') != std::string::npos) {
        if (exec.substr(0, 4) != "env ") std::abort();
        exec.erase(0, 4);
    }
    if (argumento(exec) != programa) std::abort();
    if (cadena(l[6].substr(8)) != programa) std::abort();
    if (cadena(l[7].substr(5)) != carpeta) std::abort();
    if (cadena(l[9].substr(15)) != std::filesystem::path(programa).filename().string())
        std::abort();
    return 0;
}
