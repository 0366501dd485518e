/*
 * Turns the command line into Opciones, and ends the process on help, version or any usage error.
 * Options take their value either as "--name value" or as "--name=value"; folder options become
 * absolute paths at once. File names pile up in the order given, and a later repeat of a
 * single-valued option overrides an earlier one. salir is the single exit path for messages: it
 * prefixes "orvex-cli: " and writes to standard error. fallar adds the usage lines and status 2.
 */
#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "interno.hpp"
#include "platform/paths.hpp"

namespace orvex::cli {

namespace {

// Appended to every usage error by fallar, and printed ahead of kAyuda for --help.
constexpr const char* kUso =
    "uso: orvex-cli [opciones] [--form FORMULARIO] [--year AÑO] ARCHIVO...\n"
    "     orvex-cli [opciones] [--form FORMULARIO] [--year AÑO] --dir CARPETA\n"
    "     orvex-cli [--install CARPETA] --list\n"
    "     orvex-cli --help | --version\n";

constexpr const char* kAyuda =
    "\nRevisa declaraciones juradas y genera su Archivo Internet, como el botón\n"
    "\"Revisar y Generar Archivo para Internet\".\n"
    "\nOpciones:\n"
    "  --install CARPETA   carpeta de instalación (por omisión, la del programa)\n"
    "  --form FORMULARIO   formulario de todas las declaraciones (por omisión, el que\n"
    "                      indica el registro tipo 1 de cada archivo)\n"
    "  --year AÑO          año tributario de todas (por omisión, el del registro tipo 1)\n"
    "  --dir CARPETA       revisa todos los archivos comunes de la carpeta\n"
    "  --jobs N            declaraciones revisadas a la vez (por omisión, los núcleos)\n"
    "  --report-dir CARPETA  guarda allí el informe de cada declaración (por omisión,\n"
    "                      con varias declaraciones, registro/orvex-cli-FECHA-PID)\n"
    "  --keep-archives     conserva el ZIP anterior del mismo RUT con otro formulario,\n"
    "                      con el nombre de su archivo (RUT.fff.zip), en vez de reemplazarlo\n"
    "  --review-only       solo revisa; no genera el Archivo Internet\n"
    "  --json              un documento JSON por declaración en la salida estándar y\n"
    "                      nada más; mensajes e informe van a la salida de errores\n"
    "  --list              muestra los formularios y años del catálogo\n"
    "\nEstado de salida (el peor de todas las declaraciones):\n"
    "  0  Archivo Internet generado (o, con --review-only, declaración sin errores)\n"
    "  1  la declaración tiene errores\n"
    "  2  error de uso (opciones, formulario o año que no figuran en el catálogo,\n"
    "     formulario que no se puede deducir del archivo)\n"
    "  3  no se puede leer la declaración (no existe, sin permiso, no es un archivo común)\n"
    "  4  la instalación o el catálogo no sirven\n"
    "  5  no se pudo generar, sellar o empaquetar el Archivo Internet\n";

}  // namespace

// std::exit runs static destructors but does not unwind the stack, so objects local to the callers
// are never destroyed.
[[noreturn]] void salir(int codigo, const std::string& texto) {
    std::cerr << "orvex-cli: " << texto << '\n';
    std::exit(codigo);
}

[[noreturn]] void fallar(const std::string& texto) {
    salir(kErrorDeUso, texto + "\n" + kUso);
}

Opciones leer_opciones(int argc, char** argv) {
    Opciones o;
    o.install = platform::program_folder();
    // Takes the value of option `nombre` at argv[i]. For "--form=1879" it returns "1879" from the
    // same argument. For "--form 1879" it advances i past the next argument, so the loop does not
    // treat that argument as a file. A name at the very end with no value is a usage error.
    auto valor = [&](int& i, std::string_view nombre) -> std::string {
        std::string_view arg = argv[i];
        if (arg.size() > nombre.size() && arg[nombre.size()] == '=')
            return std::string(arg.substr(nombre.size() + 1));
        if (i + 1 >= argc) fallar("falta el valor de " + std::string(nombre));
        return argv[++i];
    };
    // Matches the exact name or the name followed by '=', so "--formx" is not taken for --form and
    // ends as an unknown option.
    auto es = [](std::string_view arg, std::string_view nombre) {
        return arg == nombre ||
               (arg.starts_with(nombre) && arg.size() > nombre.size() && arg[nombre.size()] == '=');
    };
    // Resolves against the current directory; an empty text or a failed resolution is a usage
    // error. The loop drops trailing separators: "/a/b/" has an empty filename and becomes "/a/b",
    // while a bare root stays as it is.
    auto absoluta = [](const std::string& texto, std::string_view que) {
        std::error_code ec;
        fs::path p = fs::absolute(texto, ec);
        if (ec || texto.empty()) fallar(std::string(que) + " no válida: " + texto);
        while (!p.has_filename() && p != p.root_path())
            p = p.parent_path();  // "drive/" names "drive"
        return p;
    };
    // Once "--" is seen, every later argument is a file name even if it starts with '-'; a lone
    // "-" is always a file name.
    bool solo_archivos = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (solo_archivos || !arg.starts_with("-") || arg == "-") {
            o.archivos.emplace_back(arg);
        } else if (arg == "--") {
            solo_archivos = true;
        } else if (arg == "-h" || arg == "--help") {
            std::cout << kUso << kAyuda;
            // Status 0 only if the text reached standard output; a failed flush, such as a closed
            // pipe, gives status 2.
            std::exit(std::cout.flush() ? 0 : kErrorDeUso);
        } else if (arg == "--version") {
            std::cout << "orvex-cli " << ORVEX_VERSION << '\n';
            std::exit(std::cout.flush() ? 0 : kErrorDeUso);
        } else if (es(arg, "--install")) {
            // Absolute before anything derives from it: GEN_2018 lies beside
            // it, and names passed to 7-Zip must not carry its path.
            o.install = absoluta(valor(i, "--install"), "carpeta de instalación");
        } else if (es(arg, "--form")) {
            o.form = valor(i, "--form");
        } else if (es(arg, "--year")) {
            o.year = valor(i, "--year");
        } else if (es(arg, "--dir")) {
            o.dir = absoluta(valor(i, "--dir"), "carpeta");
        } else if (es(arg, "--report-dir")) {
            o.report_dir = absoluta(valor(i, "--report-dir"), "carpeta de informes");
        } else if (es(arg, "--jobs")) {
            const std::string v = valor(i, "--jobs");
            char* fin = nullptr;
            errno = 0;
            // strtoul skips leading blanks and wraps a negative number into a large one. The
            // checks reject "-1" (leading '-'), "4x" (fin not at the end), out-of-range values
            // (errno), and 0 or anything above 1024. "8" gives 8.
            const unsigned long n = std::strtoul(v.c_str(), &fin, 10);
            if (v.empty() || *fin || errno || n < 1 || n > 1024 || v[0] == '-')
                fallar("--jobs pide un número de 1 a 1024: " + v);
            o.jobs = static_cast<unsigned>(n);
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--list") {
            o.list = true;
        } else if (arg == "--keep-archives") {
            o.conservar = true;
        } else if (arg == "--review-only") {
            o.solo_revisar = true;
        } else {
            fallar("opción desconocida " + std::string(arg));
        }
    }
    return o;
}

}  // namespace orvex::cli
