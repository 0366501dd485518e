/*
 * Runs the whole program. It guards the standard descriptors, reads the options, loads the
 * catalogue, checks any --form or --year against it and gathers the files. It then picks a report
 * folder and turns the files into tasks, each with a unique report name. A single declaration runs
 * on the calling thread. A batch is shared among worker threads: an atomic index hands out tasks,
 * and progress counters and output are guarded by salida_mutex. The run returns the worst status,
 * or 2 when standard output could not be written.
 */
#include "orvex/cli/principal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iostream>
#include <thread>

#include "interno.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace orvex::cli {

namespace {

// Standard output was closed when the program started.
bool salida_cerrada = false;

// Keeps the standard descriptors taken, so that no file opened later gets
// one of their numbers (and output meant for the terminal lands in it).
void reservar_descriptores() {
    // F_GETFD fails with EBADF only for a closed descriptor. open then returns the lowest free
    // number, normally that same fd, so dup2 runs only when it does not. Standard input gets a
    // read-only /dev/null and the other two get write-only ones.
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
    // errno is cleared so a stale value is not reported. Both the C++ stream and C stdio are
    // checked, because both write to standard output.
    errno = 0;
    std::cout.flush();
    const bool fallo_cout = !std::cout.good();
    const bool fallo_stdout = std::fflush(stdout) != 0 || std::ferror(stdout);
    if (fallo_cout || fallo_stdout || salida_cerrada) {
        // A standard output that was closed at start is reported as EBADF.
        const int e = salida_cerrada ? EBADF : errno;
        std::fprintf(stderr, "orvex-cli: error al escribir la salida estándar%s%s\n", e ? ": " : "",
                     e ? std::strerror(e) : "");
        return kErrorDeUso;
    }
    return codigo;
}

// Reads one level only. Names starting with "." are skipped, and only entries that are regular
// files, following symlinks, are kept. An unreadable folder gives status 3. Sorting makes the
// order of tasks and of report names independent of directory order.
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
    // With no report folder, informe stays empty. With a folder, equal base names get numbered.
    // For example "a/x.txt" then "b/x.txt" give "x.txt.errores.txt" and "x.txt-2.errores.txt".
    // Names that are blank after trimming, ".", or ".." become "declaracion".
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

// The timestamp goes down to the second and the PID is added, so two runs started in the same
// second still get different folders.
fs::path carpeta_de_informes(const fs::path& install) {
    char fecha[32];
    const std::time_t ahora = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&ahora, &tm);
    std::strftime(fecha, sizeof fecha, "%Y%m%d-%H%M%S", &tm);
    return platform::join(install, "registro") /
           ("orvex-cli-" + std::string(fecha) + "-" + std::to_string(::getpid()));
}

// Forms are listed as Cargar_Formularios reads them, not reduced to the four-character numbers
// kept in catalogo.
int listar(const fs::path& install, const Catalogo& catalogo) {
    std::cout << "Carpeta de instalación: " << install.string() << "\nFormularios:\n";
    for (const auto& f : orvex::Cargar_Formularios(install)) std::cout << "  " << utf8(f) << '\n';
    std::cout << "Años tributarios:";
    for (const auto& a : catalogo.anos) std::cout << ' ' << utf8(a);
    std::cout << '\n';
    return 0;
}

}  // namespace

int Principal(int argc, char** argv) {
    // A closed pipe shows as a failed write, not as a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // Ended by SIGINT or SIGTERM, the job leaves no temporary file behind.
    platform::remove_temps_on_signals();
    reservar_descriptores();
    // May exit here (help, version, usage error) before the installation is looked at.
    Opciones o = leer_opciones(argc, argv);
    if (!platform::is_directory(o.install))
        salir(kInstalacion, "la carpeta de instalación no existe: " + o.install.string());

    Catalogo catalogo;
    // Only the form number is kept, and --form and the detection in correr compare against it.
    for (const auto& f : orvex::Cargar_Formularios(o.install))
        catalogo.formularios.emplace_back(orvex::numero_de_formulario(f));
    catalogo.anos = orvex::Cargar_Anos(o.install);
    // --list runs before the empty-catalogue check, so even an incomplete catalogue can be shown.
    if (o.list) return salida_estandar(listar(o.install, catalogo));
    if (catalogo.formularios.empty() || catalogo.anos.empty()) {
        salir(kInstalacion, "el catálogo de " + o.install.string() +
                                " no tiene formularios (Sistema/FormsDJ.txt) o años "
                                "tributarios (Sistema/ANOT.TXT)");
    }

    if (o.dir) {
        // Files from --dir come after those named on the command line.
        for (std::string& a : archivos_de_carpeta(*o.dir)) o.archivos.push_back(std::move(a));
    }
    if (o.archivos.empty()) fallar(o.dir ? "la carpeta no tiene archivos" : "faltan argumentos");

    // A form or year given for all must be in the catalogue.
    if (!o.form.empty()) {
        // Options arrive as UTF-8 while the catalogue is Windows-1252, so they are converted
        // before comparing; the year is also uppercased.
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

    // --dir makes a batch even when the folder holds one file. --report-dir is always honoured.
    // Otherwise only a batch gets a fresh folder, and a single declaration keeps its report where
    // the review leaves it.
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
        // With --json, messages go to standard error so that standard output holds only the JSON
        // document.
        const Contexto c{o, catalogo, tablas, false, o.json ? &std::cerr : &std::cout};
        Resultado r = correr(c, lista_tareas.front());
        explicar(r, false);
        if (o.json) documento(std::cout, r);
        return salida_estandar(r.estado);
    }

    // Several declarations on several threads; the builds of one GEN_2018
    // still take turns through its lock.
    unsigned jobs = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    // Defaults to hardware_concurrency, which may be 0, hence the floor of 1. The count is capped
    // at the number of tasks, so 3 files with --jobs 8 use 3 threads.
    jobs = std::min<unsigned>(jobs, static_cast<unsigned>(lista_tareas.size()));
    Tablas tablas(o.install);
    const Contexto c{o, catalogo, tablas, true, nullptr};
    std::vector<Resultado> resultados(lista_tareas.size());
    // Each worker claims the next index with an atomic increment until the list runs out. hechos
    // and con_errores are plain counters, touched only under salida_mutex.
    std::atomic<std::size_t> siguiente{0};
    std::size_t hechos = 0, con_errores = 0;
    const bool progreso = ::isatty(STDERR_FILENO);
    // Set before any thread starts, so every later error line first clears the progress line.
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
            // Stored by index, so the summary follows the task order whatever order the jobs
            // finish in.
            resultados[i] = std::move(r);
        }
    };
    std::vector<std::thread> hilos;
    // The calling thread is also a worker, so only jobs-1 extra threads start; with one job none
    // do.
    for (unsigned k = 1; k < jobs; ++k) hilos.emplace_back(trabajar);
    trabajar();
    for (std::thread& h : hilos) h.join();
    if (progreso) std::fputs("\n", stderr);

    int peor = kGenerado;
    // The worst status is the largest number; statuses 0, 1 and 3 give 3.
    for (const Resultado& r : resultados) peor = std::max(peor, r.estado);
    // With --json the summary and report folder go to standard error, keeping standard output for
    // the documents.
    resumen(o.json ? std::cerr : std::cout, resultados);
    if (informes) (o.json ? std::cerr : std::cout) << "Informes: " << informes->string() << '\n';
    return salida_estandar(peor);
}

}  // namespace orvex::cli
