// The report viewer on a large review: a declaration of about 252 MB and a
// report of 200,000 findings. Times opening the viewer (report read and
// indexed, window built and shown), then choosing the last finding (the
// declaration's line marks found in one pass) and a finding in the middle
// (read by offset from the marks), and reading the lines of 2,000 findings
// spread over the report (the viewer's logic only). The reference is `wc -l`
// over the declaration, the same whole pass done by a standard tool.
//
//   QT_QPA_PLATFORM=offscreen bench_visor [TYPE2_LINES] [FINDINGS]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/declaracion_sintetica.hpp"
#include "common/medicion.hpp"
#include "orvex/visor_informe.hpp"
#include "visor_informe_view.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long tipo2 = argc > 1 ? std::atol(argv[1]) : 1005000;  // about 252 MB
    const long hallazgos = argc > 2 ? std::atol(argv[2]) : 200000;
    const fs::path base = fs::temp_directory_path() / ("bench-visor-" + std::to_string(::getpid()));
    const fs::path install = base / "Orvex18";
    bench::instalacion_1879(install);
    const fs::path dj = base / "dj.txt";
    bench::declaracion(dj, bench::kUno1879, bench::kDos1879, tipo2, {bench::kTres1879});

    // One finding every few type-2 lines, on field 4 (the RUT).
    orvex::DatosInforme datos;
    datos.install = install;
    datos.formulario = "1879";
    datos.ano = "2018";
    datos.rut = "12345678";
    datos.dv = "K";
    datos.declaracion = dj;
    std::string informe = std::string(orvex::kEncabezadoInforme) + "\r\n";
    const long paso = std::max(1L, tipo2 / hallazgos);
    for (long i = 0; i < hallazgos; ++i) {
        orvex::Hallazgo h;
        h.linea = 2 + static_cast<std::uint64_t>(i * paso);
        h.tipo = '2';
        h.esperado = "12345678";
        h.informado = "12345679";
        h.mensaje = "RUT NO CORRESPONDE";
        h.campo = 4;
        informe += orvex::Rellenar_Derecha(std::to_string(h.linea), 8) + "       2        " +
                   h.esperado + "      " + h.informado + "     " + h.mensaje + "\r\n";
        datos.hallazgos.push_back(std::move(h));
    }
    datos.informe = base / "errores.txt";
    bench::escribir(datos.informe, informe);
    auto leido = std::make_shared<orvex::ArchivoLeido>();
    leido->fd = ::open(dj.c_str(), O_RDONLY | O_CLOEXEC);
    ::fstat(leido->fd, &leido->inicial);
    datos.leido = leido;
    std::printf("declaration %.1f MB, report of %ld findings (%.1f MB)\n", fs::file_size(dj) / 1e6,
                hallazgos, fs::file_size(datos.informe) / 1e6);

    const double wc = bench::mejor(3, [&] { bench::correr({"wc", "-l", dj.string()}); });
    orvex::VisorInforme visor;
    std::unique_ptr<orvex::VisorInformeView> vista;
    const double abrir = bench::segundos([&] {
        std::error_code ec;
        visor.abrir(datos, ec);
        vista = std::make_unique<orvex::VisorInformeView>(visor);
        vista->show();
        QApplication::processEvents();
    });
    const double ultimo = bench::segundos([&] {
        vista->elegir(static_cast<std::size_t>(hallazgos - 1));
        QApplication::processEvents();
    });
    const double medio = bench::segundos([&] {
        vista->elegir(static_cast<std::size_t>(hallazgos / 2));
        QApplication::processEvents();
    });
    // Stepping through findings as F3 does, the viewer's logic alone: each
    // line is read from its mark.
    const long pasos = std::min(hallazgos, 2000L);
    const double recorrer = bench::segundos([&] {
        for (long i = 0; i < pasos; ++i)
            if (!visor.linea(static_cast<std::size_t>(i * (hallazgos / pasos)))) std::abort();
    });
    std::printf("\nstep                               s\n");
    std::printf("open the viewer               %7.3f\n", abrir);
    std::printf(
        "choose the last finding       %7.3f   (reference: wc -l over the declaration %.3f)\n",
        ultimo, wc);
    std::printf("choose a finding in the middle%7.3f\n", medio);
    std::printf("read %ld findings' lines      %7.3f   (%.1f us a line)\n", pasos, recorrer,
                recorrer * 1e6 / static_cast<double>(pasos));
    vista.reset();
    fs::remove_all(base);
    return 0;
}
