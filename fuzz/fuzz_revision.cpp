// The review on arbitrary declarations, read from memory through the same
// line reader as a file, against a fixed small layout (form 1831, whose value
// checks also run): nothing may crash or loop, and a review that reads the
// whole input reports at least one finding or a clean result. The layout is
// read from its catalogue lines once; each input is reviewed without a report
// file or a lock, its findings counted as they are handed out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "orvex/catalogo.hpp"
#include "orvex/revision.hpp"

namespace {

// Three-line declarant section, single-line informados, two-line summary.
const orvex::TablaFormatos& tabla() {
    static const orvex::TablaFormatos t = [] {
        std::vector<std::string> campos;
        auto campo = [&](int tipo, int n, int desde, int hasta) {
            char linea[64];
            std::snprintf(linea, sizeof linea, "1831 %d %02d%-20s%03d %03d N", tipo, n, "CAMPO",
                          desde, hasta);
            campos.emplace_back(linea);
        };
        for (int n = 1; n <= 10; ++n) campo(1, n, 3 + 3 * n, 5 + 3 * n);
        for (int n = 1; n <= 12; ++n) campo(2, n, 2 + 2 * n, 3 + 2 * n);
        for (int n = 1; n <= 9; ++n) campo(3, n, 3 + 2 * n, 4 + 2 * n);
        return orvex::Cargar_Formatos(
            {"1831 1 0040     M", "1831 2 0030     U", "1831 3 0020     M"}, campos, "1831");
    }();
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvex::Pedido pedido{"1831", "2018", "declaracion.txt"};
    pedido.tabla = &tabla();
    const std::string_view contenido(reinterpret_cast<const char*>(data), size);
    std::int32_t vistos = 0;
    const orvex::ResultadoRevision r = orvex::Revisar_En_Memoria(
        pedido, contenido, [&vistos](const orvex::Hallazgo&) { ++vistos; });
    const bool limpia = r.fin == orvex::FinRevision::sin_errores;
    if (limpia != (r.estado.errores == 0) || vistos != r.estado.errores || r.estado.leido ||
        !r.informe.empty())
        std::abort();
    return 0;
}
