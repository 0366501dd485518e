// orvex-cli on a batch of form-1879 declarations of 250-character lines
// (2,000 files of 5,000 lines by default, about 2.5 GB):
//  1. `wc -l` over all the files: the reference; and two `wc -l` at once, each
//     over half of them: the most two jobs can gain on this machine;
//  2. the batch, review only and with generation, at --jobs 1 and --jobs 2
//     (goals on two cores: review only within 2.5 times `wc -l` at one job,
//     and at least 1.7 times faster at two);
//  3. one file alone, as the single-file rate, and the peak memory of a run on
//     one file and on one ten times as long (memory per job should not grow).
//
//   bench_lote [FOLDER] [FILES] [LINES]
//
// FOLDER (default: a new folder under the system's temporary folder) receives
// the install tree and the declarations; it is removed at the end.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/declaracion_sintetica.hpp"
#include "common/medicion.hpp"

namespace fs = std::filesystem;

namespace {

struct Corrida {
    double segundos = 0;
    long rss_kb = 0;  // peak resident set of orvex-cli
    int estado = -1;
};

// Runs orvex-cli with `args` (output thrown away) and waits for it.
Corrida cli(const std::vector<std::string>& args) {
    std::vector<std::string> argv{ORVEX_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> c;
    for (std::string& a : argv) c.push_back(a.data());
    c.push_back(nullptr);
    Corrida r;
    std::fflush(stdout);  // nothing buffered is copied into the child
    r.segundos = bench::segundos([&] {
        const pid_t pid = fork();
        if (pid == 0) {
            // The child's output is not measured: it goes nowhere.
            if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
                _exit(126);
            execv(c[0], c.data());
            _exit(127);
        }
        int estado = 0;
        rusage uso{};
        wait4(pid, &estado, 0, &uso);
        r.rss_kb = uso.ru_maxrss;
        r.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    });
    return r;
}

// A clean declaration of `lineas` informados for the RUT `rut` (8 digits).
void declaracion(const fs::path& p, const std::string& rut, long lineas) {
    bench::declaracion(p, "1120181879M8023401O" + rut + "K", "2M8023401O" + rut + "K", lineas,
                       {"318023401" + rut + "K"});
}

double mb(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    const bool propia = argc < 2;
    const fs::path base =
        propia ? fs::temp_directory_path() / ("orvex-bench-lote-" + std::to_string(getpid()))
               : fs::path(argv[1]);
    const long archivos = argc > 2 ? std::atol(argv[2]) : 2000;
    const long lineas = argc > 3 ? std::atol(argv[3]) : 5000;

    const fs::path install = base / "Orvex18";
    bench::instalacion_1879(install);
    fs::copy_file(SIGMAR_LIB, install / "libsigmar32.so", fs::copy_options::overwrite_existing);
    const fs::path carpeta = base / "declaraciones";
    fs::create_directories(carpeta);
    std::vector<std::string> nombres;
    double bytes = 0;
    for (long i = 0; i < archivos; ++i) {
        const fs::path p = carpeta / ("dj" + std::to_string(100000 + i) + ".txt");
        declaracion(p, std::to_string(10000000 + i), lineas);
        bytes += static_cast<double>(fs::file_size(p));
        nombres.push_back(p.string());
    }
    std::printf("Batch: %ld declarations of %ld lines, %.1f MB in all\n", archivos, lineas + 2,
                mb(bytes));

    std::vector<std::string> wc{"wc", "-l"};
    wc.insert(wc.end(), nombres.begin(), nombres.end());
    bench::correr(wc);  // into the page cache
    const double t_wc = bench::mejor(5, [&] { bench::correr(wc); });
    std::printf("  wc -l over all files        %8.3f s   %8.1f MB/s\n", t_wc, mb(bytes) / t_wc);
    std::vector<std::string> mitades[2] = {{"wc", "-l"}, {"wc", "-l"}};
    for (std::size_t i = 0; i < nombres.size(); ++i) mitades[i % 2].push_back(nombres[i]);
    const double t_wc2 = bench::mejor(5, [&] {
        std::thread otro([&] { bench::correr(mitades[1]); });
        bench::correr(mitades[0]);
        otro.join();
    });
    std::printf("  wc -l, two at once on halves %7.3f s   %8.1f MB/s   (%.2f x faster than one)\n",
                t_wc2, mb(bytes) / t_wc2, t_wc / t_wc2);

    const std::string informes = (base / "informes").string();
    // Review-only runs are short: the best of three. Runs with generation once.
    auto lote = [&](const char* que, bool generar, int jobs) {
        std::vector<std::string> args{
            "--install",    install.string(), "--jobs", std::to_string(jobs),
            "--report-dir", informes,         "--dir",  carpeta.string()};
        if (!generar) args.push_back("--review-only");
        Corrida r;
        r.segundos = 1e300;
        for (int i = 0; i < (generar ? 1 : 3); ++i) {
            fs::remove_all(base / "GEN_2018");
            const Corrida una = cli(args);
            if (una.segundos < r.segundos) r = una;
        }
        std::printf("  %-27s %8.3f s   %8.1f MB/s   %5.2f x wc -l   exit %d, peak %ld KB\n", que,
                    r.segundos, mb(bytes) / r.segundos, r.segundos / t_wc, r.estado, r.rss_kb);
        return r.segundos;
    };
    const double r1 = lote("review only, --jobs 1", false, 1);
    const double r2 = lote("review only, --jobs 2", false, 2);
    const double g1 = lote("with generation, --jobs 1", true, 1);
    const double g2 = lote("with generation, --jobs 2", true, 2);
    std::printf("  speed-up at --jobs 2: review only %.2f x, with generation %.2f x\n", r1 / r2,
                g1 / g2);
    std::printf(
        "  goals: review only at --jobs 1 within 2.5 x wc -l; --jobs 2 at least 1.7 x "
        "faster\n");

    // One file alone, and one ten times as long, for the rate and the memory.
    const fs::path larga = base / "larga.txt";
    declaracion(larga, "19999999", lineas * 10);
    const std::vector<std::string> una{"--install", install.string(), "--review-only",
                                       nombres.front()};
    cli(una);
    Corrida mejor_una;
    mejor_una.segundos = 1e300;
    for (int i = 0; i < 5; ++i) {
        const Corrida r = cli(una);
        if (r.segundos < mejor_una.segundos) mejor_una = r;
    }
    const double una_mb = mb(static_cast<double>(fs::file_size(nombres.front())));
    std::printf(
        "Single file, review only: %.4f s for %.2f MB, %.1f MB/s (the batch at --jobs 1: "
        "%.1f MB/s), peak %ld KB\n",
        mejor_una.segundos, una_mb, una_mb / mejor_una.segundos, mb(bytes) / r1, mejor_una.rss_kb);
    const Corrida l = cli({"--install", install.string(), "--review-only", larga.string()});
    std::printf("Single file ten times as long: %.4f s for %.2f MB, peak %ld KB\n", l.segundos,
                mb(static_cast<double>(fs::file_size(larga))), l.rss_kb);
    std::printf("(The machine may be shared: timings are noisy; compare ratios, not seconds.)\n");

    if (propia) fs::remove_all(base);
    return 0;
}
