// bench_kvario [ENTRIES...]: builds a data file of ENTRIES pairs (100,000 and
// 1,000,000 by default, about 20 bytes each), then times a Kvario object
// created by its programmatic identifier and called by name reading it,
// looking up every key and saving it, beside a Python script that splits the
// same file into a dict and writes it back. Each time is the best of three
// runs. The keys are looked up in the order they were filed, as the programs
// read a data file back; a second line shows the same runs with the keys
// looked up in a shuffled order, and what each phase costs an entry.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "kvario/kvario.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace fs = std::filesystem;

namespace {

std::string key(int i) {
    return "ITEM" + std::to_string(i);
}

// The same key written into the caller's buffer: the timed loop measures the
// lookups, not the building of their keys.
std::string_view key(int i, char (&buf)[16]) {
    std::memcpy(buf, "ITEM", 4);
    char* end = std::to_chars(buf + 4, buf + sizeof buf, i).ptr;
    return {buf, std::size_t(end - buf)};
}

void write_data_file(const fs::path& p, int entries) {
    std::string bytes;
    bytes.reserve(std::size_t(entries) * 22);
    unsigned x = 12345;
    char value[16];
    for (int i = 1; i <= entries; ++i) {
        x = x * 1103515245u + 12345u;
        std::snprintf(value, sizeof value, "v%07u", x % 10000000u);
        bytes += key(i);
        bytes += '=';
        bytes += value;
        bytes += '&';
    }
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The seconds each phase of one run took.
struct Phases {
    double read = 0, lookup = 0, save = 0;
    double total() const { return read + lookup + save; }
};

// One run: read, look up every key in the order `order` gives (1-based
// entry numbers), save.
Phases kvario_once(const fs::path& data, int entries, const std::vector<int>& order) {
    using clock = std::chrono::steady_clock;
    const auto secs = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    Phases f;
    const auto t0 = clock::now();
    kvario::Kvario k;
    k.UbicacionArchivo2(data);
    if (!k.LeerDatos() || k.Cantidad_de_Elementos() != entries) {
        std::fprintf(stderr, "bench_kvario: reading failed: %s\n", k.MensajeError().c_str());
        std::exit(1);
    }
    const auto t1 = clock::now();
    std::size_t total = 0;
    char buf[16];
    for (int i : order) total += k.Get_Valor(key(i, buf)).size();
    const auto t2 = clock::now();
    if (total != std::size_t(entries) * 8 || !k.EscribirDatos()) {
        std::fprintf(stderr, "bench_kvario: lookup or save failed\n");
        std::exit(1);
    }
    const auto t3 = clock::now();
    f.read = secs(t0, t1);
    f.lookup = secs(t1, t2);
    f.save = secs(t2, t3);
    return f;
}

// The best of three runs, phase by phase and in all.
struct Best {
    Phases phases{1e9, 1e9, 1e9};
    double total = 1e9;
    void add(const Phases& f) {
        phases.read = std::min(phases.read, f.read);
        phases.lookup = std::min(phases.lookup, f.lookup);
        phases.save = std::min(phases.save, f.save);
        total = std::min(total, f.total());
    }
};

double python_once(const fs::path& data, const fs::path& out, const fs::path& time_file) {
    auto r = platform::Ejecutar_y_Esperar({KVARIO_BENCH_PYTHON, KVARIO_BENCH_SCRIPT, data.string(),
                                           out.string(), time_file.string()});
    if (!r.started || r.exit_code != 0) return -1;  // no usable python3
    return std::atof(read_all(time_file).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {100000, 1000000};

    const fs::path work =
        fs::temp_directory_path() / ("bench-kvario-" + std::to_string(::getpid()));
    fs::create_directories(work);
    ::setenv("ORVEX_COMPONENTS", (work / "components").c_str(), 1);
    auto reg = components::register_library(platform::program_folder() / "libKvario3.so");
    if (reg.stage != components::LibraryResult::Stage::done) {
        std::fprintf(stderr, "bench_kvario: %s\n", reg.error.description.c_str());
        return 1;
    }

    // The last three columns: each phase's best time, in ns an entry.
    std::printf("%10s %8s %9s %10s %10s %10s %7s %5s %6s %6s %6s\n", "entries", "MB", "lookups",
                "kvario s", "python s", "kvario ns", "ratio", "same", "read", "lookup", "save");
    for (int n : sizes) {
        const fs::path data = work / "datos.txt", out = work / "python.txt";
        write_data_file(data, n);
        const std::string original = read_all(data);
        std::vector<int> in_order(std::size_t(n), 0);
        std::iota(in_order.begin(), in_order.end(), 1);
        std::vector<int> shuffled = in_order;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20261213));
        // Each side's runs follow one another: memory a large run has just
        // given back is slower to take again in some virtual machines, which
        // would charge each side for the other's run.
        Best k, ks;
        double p = 1e9;
        for (int run = 0; run < 3; ++run) k.add(kvario_once(data, n, in_order));
        for (int run = 0; run < 3; ++run) ks.add(kvario_once(data, n, shuffled));
        for (int run = 0; run < 3 && p > 0; ++run)
            p = std::min(p, python_once(data, out, work / "time.txt"));
        const bool same = read_all(data) == original && (p <= 0 || read_all(out) == original);
        const auto row = [&](const char* order, const Best& m) {
            const double ns = 1e9 / n;
            char python[16] = "-", ratio[16] = "-";
            if (p > 0) {
                std::snprintf(python, sizeof python, "%.3f", p);
                std::snprintf(ratio, sizeof ratio, "%.1fx", p / m.total);
            }
            std::printf("%10d %8.1f %9s %10.3f %10s %10.0f %7s %5s %6.0f %6.0f %6.0f\n", n,
                        original.size() / 1e6, order, m.total, python, m.total * ns, ratio,
                        same ? "yes" : "NO", m.phases.read * ns, m.phases.lookup * ns,
                        m.phases.save * ns);
        };
        row("in order", k);
        row("shuffled", ks);
    }
    std::printf("(goal: a ratio of at least 5 at 1,000,000 entries, keys looked up in order)\n");
    fs::remove_all(work);
    return 0;
}
