// The editor's reading of the validation file, in memory: the bytes are read
// as a data file, and the header values are taken from it as the editor takes
// them after a validation. The totals and the representative's RUT must come
// back as they stand (no number), as read without separators (a number too
// large to round) or as a whole number grouped in thousands; a number of the
// digits their boxes hold must fit the boxes' limits, and plain digits must
// keep their value. The original mark is "X" or nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lista_en_memoria.hpp"
#include "pelmo/formatos.hpp"
#include "pelmo/resultado_validacion.hpp"
#include "platform/numtext.hpp"

namespace {

// `mostrado` is `crudo` as a box shows it with a grouping pattern of `cifras`
// digit places, in a box of `max_largo` characters.
void revisar_numero(std::string_view crudo, const std::string& mostrado, std::size_t cifras,
                    std::size_t max_largo) {
    if (mostrado == crudo) return;  // no number, or one already shown so
    // A number beyond what can be rounded to a whole one comes back as read:
    // without its separators.
    if (mostrado == pelmo::sin_separador(crudo) &&
        mostrado.find_first_not_of("0123456789") != std::string::npos)
        return;
    const char miles = platform::thousands_separator();
    // A sign, then groups of three digits after the first, which has one to three.
    const bool negativo = !mostrado.empty() && mostrado[0] == '-';
    std::size_t i = negativo ? 1 : 0;
    std::string digitos;
    std::size_t grupo = 0;
    bool primero = true;
    for (; i < mostrado.size(); ++i) {
        const char c = mostrado[i];
        if (c == miles) {
            if (grupo == 0 || grupo > 3 || (!primero && grupo != 3)) std::abort();
            primero = false;
            grupo = 0;
        } else if (c >= '0' && c <= '9') {
            digitos += c;
            ++grupo;
        } else {
            std::abort();
        }
    }
    if (!mostrado.empty() && (grupo == 0 || grupo > 3 || (!primero && grupo != 3))) std::abort();
    if (!digitos.empty() && digitos[0] == '0') std::abort();
    if (!negativo && digitos.size() <= cifras && mostrado.size() > max_largo) std::abort();

    // Plain digits, grouped or not, keep their value.
    std::string plano;
    for (char c : crudo) {
        if (c == miles) continue;
        if (c < '0' || c > '9') return;
        plano += c;
    }
    plano.erase(0, std::min(plano.find_first_not_of('0'), plano.size()));
    if (plano != digitos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kvario::ListaPares lista;
    leer_en_lista(std::string_view(reinterpret_cast<const char*>(data), size), lista);
    // A key's value as the data object gives it: "" for a missing key.
    const auto valor = [&lista](std::string_view clave) {
        kvario::Entrada e;
        return lista.buscar(clave, e) ? std::string(kvario::Valor_de_Par(e.texto)) : std::string();
    };
    const pelmo::ValoresTemporal v = pelmo::valores_del_temporal(valor);

    const bool original = valor("ORI") == "SI" && valor("REC") != "SI";
    if (v.original != (original ? "X" : "")) std::abort();
    revisar_numero(valor("TOT1"), v.totales[0], 20, pelmo::kMaxTotalLeido);
    revisar_numero(valor("TOT2"), v.totales[1], 20, pelmo::kMaxTotalLeido);
    revisar_numero(valor("RUTREP"), v.rut_representante, 8, pelmo::kMaxRutRepresentanteLeido);
    return 0;
}
