// orvex-cli: the job of the button "Revisar y Generar Archivo para Internet"
// without a window, for accounting software and offices with many clients.
//
// One declaration: the messages are printed as "title: text" and answered OK,
// and the report of a review with errors is printed, on standard output, or
// on standard error with --json, which prints one JSON document instead.
// Several declarations (FILE... or --dir): each is reviewed and built as the
// button does, on --jobs threads; each report is kept in the report folder;
// a summary table ends the run (JSON Lines with --json). Exit status: the
// worst of the declarations (see kAyuda).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cabecera.hpp"
#include "orvex/catalogo.hpp"
#include "orvex/revisar_declaracion.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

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

enum Estado : int {
    kGenerado = 0,
    kConErrores = 1,
    kErrorDeUso = 2,
    kIlegible = 3,
    kInstalacion = 4,
    kFalloGeneracion = 5,
};

// One stream writer at a time: jobs run on several threads.
std::mutex salida_mutex;
// What starts a line on standard error: with the progress line of a batch on
// a terminal, it clears that line first.
const char* inicio_error = "";

struct Opciones {
    fs::path install;
    std::string form, year;
    std::vector<std::string> archivos;
    std::optional<fs::path> dir, report_dir;
    bool json = false, list = false, conservar = false, solo_revisar = false;
    unsigned jobs = 0;
};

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
    auto valor = [&](int& i, std::string_view nombre) -> std::string {
        std::string_view arg = argv[i];
        if (arg.size() > nombre.size() && arg[nombre.size()] == '=')
            return std::string(arg.substr(nombre.size() + 1));
        if (i + 1 >= argc) fallar("falta el valor de " + std::string(nombre));
        return argv[++i];
    };
    auto es = [](std::string_view arg, std::string_view nombre) {
        return arg == nombre ||
               (arg.starts_with(nombre) && arg.size() > nombre.size() && arg[nombre.size()] == '=');
    };
    auto absoluta = [](const std::string& texto, std::string_view que) {
        std::error_code ec;
        fs::path p = fs::absolute(texto, ec);
        if (ec || texto.empty()) fallar(std::string(que) + " no válida: " + texto);
        while (!p.has_filename() && p != p.root_path())
            p = p.parent_path();  // "drive/" names "drive"
        return p;
    };
    bool solo_archivos = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (solo_archivos || !arg.starts_with("-") || arg == "-") {
            o.archivos.emplace_back(arg);
        } else if (arg == "--") {
            solo_archivos = true;
        } else if (arg == "-h" || arg == "--help") {
            std::cout << kUso << kAyuda;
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

// Standard output was closed when the program started.
bool salida_cerrada = false;

// Keeps the standard descriptors taken, so that no file opened later gets
// one of their numbers (and output meant for the terminal lands in it).
void reservar_descriptores() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        if (fd == STDOUT_FILENO) salida_cerrada = true;
        const int nulo = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (nulo >= 0 && nulo != fd) {
            ::dup2(nulo, fd);
            ::close(nulo);
        }
    }
}

// Standard output could not be written (a closed pipe, a full disk): the
// results did not reach their reader, so the run fails as standard tools do.
int salida_estandar(int codigo) {
    errno = 0;
    std::cout.flush();
    const bool fallo_cout = !std::cout.good();
    const bool fallo_stdout = std::fflush(stdout) != 0 || std::ferror(stdout);
    if (fallo_cout || fallo_stdout || salida_cerrada) {
        const int e = salida_cerrada ? EBADF : errno;
        std::fprintf(stderr, "orvex-cli: error al escribir la salida estándar%s%s\n", e ? ": " : "",
                     e ? std::strerror(e) : "");
        return kErrorDeUso;
    }
    return codigo;
}

std::string utf8(std::string_view cp1252) {
    return platform::cp1252_to_utf8(cp1252);
}

// Text for a JSON string: file names and declaration bytes are not always
// valid UTF-8; the writer replaces what is not.
std::string volcar(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// "1879, 1887, ..." from catalogue entries.
std::string lista(const std::vector<std::string>& entradas) {
    std::string s;
    for (const std::string& e : entradas) {
        if (!s.empty()) s += ", ";
        s += utf8(e);
    }
    return s;
}

// --- One job ----------------------------------------------------------------

struct Mensaje {
    std::string titulo, texto;
    bool critico = false;
};

// The message port of one job: records every message and, when given a
// stream, prints it there as the console does; the report is printed only
// where one declaration is reviewed.
class PuertoTrabajo final : public platform::MessagePort {
  public:
    PuertoTrabajo(std::ostream* salida, bool mostrar_informe, std::string prefijo)
        : salida_(salida), mostrar_informe_(mostrar_informe), prefijo_(std::move(prefijo)) {}

    platform::Answer message(const std::string& text, const std::string& title,
                             platform::Buttons buttons, platform::Icon icon) override {
        mensajes.push_back({title, text, icon == platform::Icon::critical});
        std::ostream* destino = salida_;
        // With several declarations only failures are printed as they happen,
        // on standard error and named by their file.
        if (!destino && icon == platform::Icon::critical) destino = &std::cerr;
        if (destino) {
            std::string shown = text;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                if (shown[i] == '\r')
                    shown[i] = (i + 1 < shown.size() && shown[i + 1] == '\n') ? ' ' : '\n';
            }
            std::lock_guard<std::mutex> l(salida_mutex);
            if (destino == &std::cerr) *destino << inicio_error;
            *destino << prefijo_ << title << ": " << shown << '\n' << std::flush;
        }
        return platform::default_answer(buttons);
    }
    std::optional<fs::path> pick_file(const platform::FilePick&) override { return std::nullopt; }
    bool show_text_file(const fs::path& file) override {
        if (!salida_ || !mostrar_informe_) return true;
        platform::ConsolePort consola(*salida_);
        std::lock_guard<std::mutex> l(salida_mutex);
        return consola.show_text_file(file);
    }
    bool open_document(const fs::path&) override { return false; }

    std::vector<Mensaje> mensajes;

  private:
    std::ostream* salida_;
    bool mostrar_informe_;
    std::string prefijo_;
};

struct Catalogo {
    std::vector<std::string> formularios;  // four characters each
    std::vector<std::string> anos;
};

struct Tarea {
    std::string archivo;  // as given
    fs::path informe;     // where its report is kept; empty when not kept
};

struct Resultado {
    std::string archivo;
    std::string form, year;  // Windows-1252; empty when not known
    std::string resultado = "failed";
    int estado = kFalloGeneracion;
    orvex::DetalleTrabajo detalle;
    bool revisado = false;
    std::vector<Mensaje> mensajes;
    std::vector<std::string> pistas;
    std::string motivo;  // why it was refused or failed before the job (UTF-8)
    fs::path informe;    // the report kept; empty when none
    // The findings as JSON objects joined by commas, waiting in a temporary
    // file: a faulty declaration may hold as many as it has lines.
    std::shared_ptr<std::FILE> hallazgos;
};

// The findings of one job as JSON, with the field each one concerns.
class Hallazgos {
  public:
    Hallazgos(fs::path install, std::string form)
        : install_(std::move(install)), form_(std::move(form)) {}

    // Opens the temporary file; false when it cannot be created.
    bool abrir() {
        archivo.reset(std::tmpfile(), [](std::FILE* f) {
            if (f) std::fclose(f);
        });
        return archivo != nullptr;
    }

    void anotar(const orvex::Hallazgo& h) {
        Json j;
        j["line"] = h.linea;
        j["record_type"] = h.tipo - '0';  // the review gives the digit

        j["field"] = campo(h);
        j["expected"] = utf8(h.esperado);
        j["informed"] = utf8(h.informado);
        j["message"] = utf8(h.mensaje);
        j["fatal"] = h.fatal;
        if (!archivo) return;
        if (primero_)
            primero_ = false;
        else
            std::fputc(',', archivo.get());
        const std::string t = volcar(j);
        std::fwrite(t.data(), 1, t.size(), archivo.get());
    }
    std::shared_ptr<std::FILE> archivo;

  private:
    Json campo(const orvex::Hallazgo& h) {
        if (!h.campo) return nullptr;
        const int clave = (h.tipo - '0') * 100 + *h.campo;
        auto it = campos_.find(clave);
        if (it == campos_.end())
            it = campos_.emplace(clave, orvex::Describir_Campo(install_, form_, h.tipo, *h.campo))
                     .first;
        Json j;
        j["number"] = *h.campo;
        if (it->second) {
            j["name"] = utf8(it->second->nombre);
            j["start"] = it->second->desde;
            j["length"] = it->second->largo;
        } else {
            j["name"] = nullptr;
            j["start"] = nullptr;
            j["length"] = nullptr;
        }
        return j;
    }
    fs::path install_;
    std::string form_;
    bool primero_ = true;
    std::map<int, std::optional<orvex::CampoDescrito>> campos_;
};

// Copies the report into its place in the report folder, whole or not at all.
void guardar_informe(const fs::path& informe, const fs::path& destino) {
    std::error_code ec;
    platform::TempFile t = platform::create_temp_beside(destino, ec);
    if (t.fd < 0) return;
    const int fd = platform::open_shared(informe, platform::SharedOpen::read, ec);
    bool bien = fd >= 0;
    char buf[1 << 16];
    while (bien) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            bien = n == 0;
            break;
        }
        for (ssize_t hecho = 0; bien && hecho < n;) {
            const ssize_t w = ::write(t.fd, buf + hecho, static_cast<std::size_t>(n - hecho));
            if (w < 0 && errno == EINTR) continue;
            bien = w > 0;
            if (bien) hecho += w;
        }
    }
    if (fd >= 0) ::close(fd);
    if (::close(t.fd) != 0) bien = false;
    if (!bien || !platform::replace_scratch_file(t.path, destino, ec))
        platform::discard_temp(t.path);
}

// The layout of each form, read from the catalogue once per run and shared by
// the jobs: the check below and the review use the same table.
class Tablas {
  public:
    explicit Tablas(fs::path install) : install_(std::move(install)) {}
    std::shared_ptr<const orvex::TablaFormatos> de(const std::string& form) {
        std::lock_guard<std::mutex> l(mutex_);
        auto& t = tablas_[form];
        if (!t)
            t = std::make_shared<const orvex::TablaFormatos>(
                orvex::Cargar_Formatos(install_, form));
        return t;
    }

  private:
    fs::path install_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const orvex::TablaFormatos>> tablas_;
};

struct Contexto {
    const Opciones& o;
    const Catalogo& catalogo;
    Tablas& tablas;
    bool lote;
    std::ostream* salida_mensajes;  // one declaration: where messages go
};

Resultado correr(const Contexto& c, const Tarea& tarea) {
    Resultado r;
    r.archivo = tarea.archivo;
    const std::string ruta(platform::trim(tarea.archivo));
    const std::string prefijo = c.lote ? tarea.archivo + ": " : "";
    PuertoTrabajo port(c.salida_mensajes, !c.lote, prefijo);
    auto rechazar = [&](int estado, std::string resultado, std::string motivo) {
        r.estado = estado;
        r.resultado = std::move(resultado);
        r.motivo = std::move(motivo);
        r.mensajes = std::move(port.mensajes);
        return r;
    };

    if (ruta.empty()) {
        orvex::Avisar_Sin_Archivo(port);
        return rechazar(kErrorDeUso, "refused", "falta el nombre del archivo");
    }
    const orvex::cli::Cabecera cabecera = orvex::cli::Leer_Cabecera(ruta);
    const bool ilegible = cabecera.error != 0;
    std::string motivo_ilegible;
    if (ilegible)
        motivo_ilegible =
            "no se puede leer el archivo " + ruta + ": " + std::strerror(cabecera.error);

    // The form and the year: given for all, or read from the declarant record.
    r.form = c.o.form.empty() ? "" : platform::utf8_to_cp1252(c.o.form);
    r.year = c.o.year.empty() ? "" : platform::upper_cp1252(platform::utf8_to_cp1252(c.o.year));
    if (r.form.empty() || r.year.empty()) {
        if (ilegible) return rechazar(kIlegible, "failed", motivo_ilegible);
        if (!cabecera.regular)
            return rechazar(kIlegible, "refused", "el archivo " + ruta + " no es un archivo común");
        const orvex::cli::Deteccion d =
            orvex::cli::Detectar(cabecera.bytes, c.catalogo.formularios);
        if (r.form.empty()) {
            if (d.formularios.size() != 1) {
                r.pistas = orvex::cli::Pistas(cabecera.bytes);  // a BOM hides the record type
                const std::string motivo =
                    d.formularios.empty()
                        ? "no se puede deducir el formulario del registro tipo 1; indíquelo con "
                          "--form (formularios del catálogo: " +
                              lista(c.catalogo.formularios) + ")"
                        : "el registro tipo 1 corresponde a más de un formulario del catálogo (" +
                              lista(d.formularios) + "); indíquelo con --form";
                return rechazar(kErrorDeUso, "refused", motivo);
            }
            r.form = d.formularios.front();
        }
        if (r.year.empty()) {
            // Monthly forms name the period; its year is the tax year's place.
            if (std::find(c.catalogo.anos.begin(), c.catalogo.anos.end(), d.ano) ==
                c.catalogo.anos.end()) {
                return rechazar(kErrorDeUso, "refused",
                                "el año tributario \"" + utf8(d.ano) +
                                    "\" del registro tipo 1 no figura en Sistema/ANOT.TXT; "
                                    "indíquelo con --year (años del catálogo: " +
                                    lista(c.catalogo.anos) + ")");
            }
            r.year = d.ano;
        }
    }

    // A form the catalogue lists but does not lay out cannot be reviewed.
    const std::shared_ptr<const orvex::TablaFormatos> tabla = c.tablas.de(r.form);
    if ((*tabla)[1].largo == 0 && (*tabla)[2].largo == 0 && (*tabla)[3].largo == 0) {
        return rechazar(kInstalacion, "failed",
                        "el catálogo no describe los registros del formulario " + utf8(r.form) +
                            " (Sistema/FORMATOSDJ.TXT)");
    }

    orvex::Entorno entorno{c.o.install, port, {}, {}, {}, {}};
    if (!c.lote && ::isatty(STDERR_FILENO)) {
        entorno.progreso = [](std::uint64_t hecho, std::uint64_t total) {
            if (total > 0) std::fprintf(stderr, "\rRevisando: %3d%%", int(hecho * 100 / total));
        };
    }
    Hallazgos hallazgos(c.o.install, r.form);
    std::function<void(const orvex::Hallazgo&)> al_anotar;
    if (c.o.json) {
        if (!hallazgos.abrir())
            return rechazar(
                kInstalacion, "failed",
                std::string("no se pudo crear un archivo temporal: ") + std::strerror(errno));
        al_anotar = [&hallazgos](const orvex::Hallazgo& h) { hallazgos.anotar(h); };
    }

    orvex::OpcionesTrabajo opciones;
    opciones.solo_revisar = c.o.solo_revisar;
    opciones.zip.conservar_anteriores = c.o.conservar;
    opciones.guardar_informe = [&](const fs::path& informe) {
        if (tarea.informe.empty()) {
            r.informe = informe;  // one declaration: the report in registro
        } else {
            guardar_informe(informe, tarea.informe);
            r.informe = tarea.informe;
        }
    };
    const orvex::Pedido pedido{r.form, std::string(platform::mid(r.year, 1, 4)), fs::path(ruta),
                               tabla.get()};
    const orvex::FinTrabajo fin =
        orvex::Revisar_Declaracion(entorno, pedido, al_anotar, opciones, &r.detalle);
    if (entorno.progreso) std::fputs("\r               \r", stderr);
    r.revisado = true;
    std::error_code ec;
    if (!r.informe.empty() && !fs::exists(r.informe, ec)) r.informe.clear();  // a removed fallback
    r.hallazgos = std::move(hallazgos.archivo);
    r.mensajes = std::move(port.mensajes);

    switch (fin) {
        case orvex::FinTrabajo::generado:
            r.resultado = "generated", r.estado = kGenerado;
            break;
        case orvex::FinTrabajo::revisado:
            port.message("El archivo " + ruta + " no tiene errores", "Archivo sin Errores",
                         platform::Buttons::ok, platform::Icon::none);
            r.mensajes = std::move(port.mensajes);
            r.resultado = "clean", r.estado = kGenerado;
            break;
        case orvex::FinTrabajo::con_errores:
        case orvex::FinTrabajo::declaracion_vacia:
            r.resultado = "errors", r.estado = kConErrores;
            break;
        case orvex::FinTrabajo::sin_archivo:
            r.resultado = "refused", r.estado = kErrorDeUso;
            break;
        case orvex::FinTrabajo::no_regular:
            r.resultado = "refused", r.estado = kIlegible;
            r.motivo = "el archivo " + ruta + " no es un archivo común";
            break;
        case orvex::FinTrabajo::fallo:
            r.estado = kFalloGeneracion;
            r.resultado =
                r.detalle.generacion == orvex::FinGeneracion::rut_invalido ? "refused" : "failed";
            break;
    }
    if (ilegible) {
        // The review read it as empty (its historic report says so); the
        // exit status and the reason tell why.
        r.resultado = "failed", r.estado = kIlegible;
        r.motivo = motivo_ilegible;
    }
    // Hints are about files the review could not read as meant.
    if (r.estado == kConErrores) r.pistas = orvex::cli::Pistas(cabecera.bytes);
    return r;
}

// --- Output -------------------------------------------------------------------

std::string rut_de(const Resultado& r) {
    const std::string rut(platform::trim(r.detalle.rut));
    if (!r.revisado || rut.empty()) return {};
    return utf8(rut) + "-" + utf8(r.detalle.dv);
}

// Writes the JSON document of one declaration on one line.
void documento(std::ostream& out, const Resultado& r) {
    Json j;
    auto texto_o_nulo = [](const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); };
    auto ruta_o_nula = [](const fs::path& p) {
        return p.empty() ? Json(nullptr) : Json(p.string());
    };
    j["file"] = r.archivo;
    j["form"] = texto_o_nulo(utf8(r.form));
    j["year"] = texto_o_nulo(utf8(platform::mid(r.year, 1, 4)));
    j["result"] = r.resultado;
    j["exit_status"] = r.estado;
    j["rut"] = texto_o_nulo(rut_de(r));
    Json cuentas;
    cuentas["errors"] = r.detalle.errores;
    cuentas["informados"] = r.detalle.cantidad_tipo2;
    cuentas["lines"] = r.detalle.lineas;
    j["counts"] = cuentas;
    const orvex::ResultadoGeneracion& g = r.detalle.resultado;
    j["upload_file"] = ruta_o_nula(g.archivo_internet);
    j["control_number"] = texto_o_nulo(g.numero_control);
    j["archive"] = ruta_o_nula(g.zip.archivo);
    j["replaced"] = texto_o_nulo(g.zip.apartado.empty() ? utf8(g.zip.reemplazado) : "");
    j["kept_as"] = ruta_o_nula(g.zip.apartado);
    j["report"] = ruta_o_nula(r.informe);
    j["reason"] = texto_o_nulo(r.motivo);
    Json mensajes = Json::array();
    for (const Mensaje& m : r.mensajes)
        mensajes.push_back({{"title", m.titulo}, {"text", m.texto}});
    j["messages"] = mensajes;
    j["hints"] = r.pistas;
    // The findings are joined in last, from their file.
    std::string s = volcar(j);
    s.pop_back();
    out << s << ",\"findings\":[";
    if (r.hallazgos) {
        std::FILE* f = r.hallazgos.get();
        std::fflush(f);
        std::rewind(f);
        char buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.write(buf, n);
    }
    out << "]}\n";
}

// The reason and the hints, after the historic text, on standard error.
void explicar(const Resultado& r, bool lote) {
    std::lock_guard<std::mutex> l(salida_mutex);
    const std::string prefijo = lote ? r.archivo + ": " : "";
    if (!r.motivo.empty())
        std::cerr << inicio_error << "orvex-cli: " << prefijo << r.motivo << '\n';
    for (const std::string& p : r.pistas)
        std::cerr << inicio_error << "orvex-cli: " << prefijo << "aviso: " << p << '\n';
}

void resumen(std::ostream& out, const std::vector<Resultado>& resultados) {
    struct Fila {
        std::string archivo, rut, form, resultado, errores, archivo_zip;
    };
    std::vector<Fila> filas{{"ARCHIVO", "RUT", "FORM", "RESULTADO", "ERRORES", "ZIP"}};
    for (const Resultado& r : resultados) {
        const orvex::ResultadoZip& z = r.detalle.resultado.zip;
        std::string zip = z.archivo.string();
        if (!z.apartado.empty())
            zip += " (anterior conservado como " + z.apartado.filename().string() + ")";
        else if (!z.reemplazado.empty())
            zip += " (reemplazó al que contenía " + utf8(z.reemplazado) + ")";
        filas.push_back({r.archivo, rut_de(r), utf8(r.form), r.resultado,
                         r.revisado ? std::to_string(r.detalle.errores) : "", zip});
    }
    std::size_t ancho[5]{};
    for (const Fila& f : filas) {
        const std::string* c[5] = {&f.archivo, &f.rut, &f.form, &f.resultado, &f.errores};
        for (int k = 0; k < 5; ++k) ancho[k] = std::max(ancho[k], c[k]->size());
    }
    for (const Fila& f : filas) {
        const std::string* c[5] = {&f.archivo, &f.rut, &f.form, &f.resultado, &f.errores};
        std::string linea;
        for (int k = 0; k < 5; ++k) {
            linea += *c[k];
            linea.append(ancho[k] - c[k]->size() + 2, ' ');
        }
        linea += f.archivo_zip;
        while (!linea.empty() && linea.back() == ' ') linea.pop_back();
        out << linea << '\n';
    }
}

// --- The run ------------------------------------------------------------------

std::vector<std::string> archivos_de_carpeta(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) salir(kIlegible, "no se puede leer la carpeta " + dir.string() + ": " + ec.message());
    for (const fs::directory_entry& e : it) {
        const std::string nombre = e.path().filename().string();
        if (nombre.starts_with(".")) continue;
        if (e.is_regular_file(ec)) out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A report name per declaration, unique within the run.
std::vector<Tarea> tareas(const std::vector<std::string>& archivos,
                          const std::optional<fs::path>& carpeta) {
    std::vector<Tarea> out;
    std::map<std::string, int> usados;
    for (const std::string& a : archivos) {
        Tarea t{a, {}};
        if (carpeta) {
            std::string base = fs::path(std::string(platform::trim(a))).filename().string();
            if (base.empty() || base == "." || base == "..") base = "declaracion";
            std::string nombre = base + ".errores.txt";
            for (int n = 2; usados.count(nombre); ++n)
                nombre = base + "-" + std::to_string(n) + ".errores.txt";
            usados[nombre] = 1;
            t.informe = *carpeta / nombre;
        }
        out.push_back(std::move(t));
    }
    return out;
}

fs::path carpeta_de_informes(const fs::path& install) {
    char fecha[32];
    const std::time_t ahora = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&ahora, &tm);
    std::strftime(fecha, sizeof fecha, "%Y%m%d-%H%M%S", &tm);
    return platform::join(install, "registro") /
           ("orvex-cli-" + std::string(fecha) + "-" + std::to_string(::getpid()));
}

int listar(const fs::path& install, const Catalogo& catalogo) {
    std::cout << "Carpeta de instalación: " << install.string() << "\nFormularios:\n";
    for (const auto& f : orvex::Cargar_Formularios(install)) std::cout << "  " << utf8(f) << '\n';
    std::cout << "Años tributarios:";
    for (const auto& a : catalogo.anos) std::cout << ' ' << utf8(a);
    std::cout << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe shows as a failed write, not as a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // Ended by SIGINT or SIGTERM, the job leaves no temporary file behind.
    platform::remove_temps_on_signals();
    reservar_descriptores();
    Opciones o = leer_opciones(argc, argv);
    if (!platform::is_directory(o.install))
        salir(kInstalacion, "la carpeta de instalación no existe: " + o.install.string());

    Catalogo catalogo;
    for (const auto& f : orvex::Cargar_Formularios(o.install))
        catalogo.formularios.emplace_back(orvex::numero_de_formulario(f));
    catalogo.anos = orvex::Cargar_Anos(o.install);
    if (o.list) return salida_estandar(listar(o.install, catalogo));
    if (catalogo.formularios.empty() || catalogo.anos.empty()) {
        salir(kInstalacion, "el catálogo de " + o.install.string() +
                                " no tiene formularios (Sistema/FormsDJ.txt) o años "
                                "tributarios (Sistema/ANOT.TXT)");
    }

    if (o.dir) {
        for (std::string& a : archivos_de_carpeta(*o.dir)) o.archivos.push_back(std::move(a));
    }
    if (o.archivos.empty()) fallar(o.dir ? "la carpeta no tiene archivos" : "faltan argumentos");

    // A form or year given for all must be in the catalogue.
    if (!o.form.empty()) {
        const std::string f = platform::utf8_to_cp1252(o.form);
        if (std::find(catalogo.formularios.begin(), catalogo.formularios.end(), f) ==
            catalogo.formularios.end()) {
            fallar("el formulario " + o.form + " no figura en Sistema/FormsDJ.txt\n" +
                   "orvex-cli: formularios del catálogo: " + lista(catalogo.formularios));
        }
    }
    if (!o.year.empty()) {
        const std::string a = platform::upper_cp1252(platform::utf8_to_cp1252(o.year));
        if (std::find(catalogo.anos.begin(), catalogo.anos.end(), a) == catalogo.anos.end()) {
            fallar("el año tributario " + o.year + " no figura en Sistema/ANOT.TXT\n" +
                   "orvex-cli: años del catálogo: " + lista(catalogo.anos));
        }
    }

    const bool lote = o.archivos.size() > 1 || o.dir.has_value();
    std::optional<fs::path> informes = o.report_dir;
    if (!informes && lote) informes = carpeta_de_informes(o.install);
    if (informes) {
        std::error_code ec;
        fs::create_directories(*informes, ec);
        if (ec)
            salir(kInstalacion, "no se puede crear la carpeta de informes " + informes->string() +
                                    ": " + ec.message());
    }
    const std::vector<Tarea> lista_tareas = tareas(o.archivos, informes);

    if (!lote) {
        Tablas tablas(o.install);
        const Contexto c{o, catalogo, tablas, false, o.json ? &std::cerr : &std::cout};
        Resultado r = correr(c, lista_tareas.front());
        explicar(r, false);
        if (o.json) documento(std::cout, r);
        return salida_estandar(r.estado);
    }

    // Several declarations on several threads; the builds of one GEN_2018
    // still take turns through its lock.
    unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = std::min<unsigned>(jobs, static_cast<unsigned>(lista_tareas.size()));
    Tablas tablas(o.install);
    const Contexto c{o, catalogo, tablas, true, nullptr};
    std::vector<Resultado> resultados(lista_tareas.size());
    std::atomic<std::size_t> siguiente{0};
    std::size_t hechos = 0, con_errores = 0;
    const bool progreso = ::isatty(STDERR_FILENO);
    if (progreso) inicio_error = "\r\x1b[K";
    auto trabajar = [&] {
        for (std::size_t i; (i = siguiente++) < lista_tareas.size();) {
            Resultado r = correr(c, lista_tareas[i]);
            explicar(r, true);
            std::lock_guard<std::mutex> l(salida_mutex);
            if (o.json) {
                documento(std::cout, r);
                std::cout.flush();
            }
            ++hechos;
            if (r.estado == kConErrores) ++con_errores;
            if (progreso) {
                std::fprintf(stderr, "\rRevisadas %zu de %zu, con errores %zu", hechos,
                             lista_tareas.size(), con_errores);
                std::fflush(stderr);
            }
            // Only what the summary needs is kept.
            r.hallazgos.reset();
            r.mensajes.clear();
            resultados[i] = std::move(r);
        }
    };
    std::vector<std::thread> hilos;
    for (unsigned k = 1; k < jobs; ++k) hilos.emplace_back(trabajar);
    trabajar();
    for (std::thread& h : hilos) h.join();
    if (progreso) std::fputs("\n", stderr);

    int peor = kGenerado;
    for (const Resultado& r : resultados) peor = std::max(peor, r.estado);
    resumen(o.json ? std::cerr : std::cout, resultados);
    if (informes) (o.json ? std::cerr : std::cout) << "Informes: " << informes->string() << '\n';
    return salida_estandar(peor);
}
