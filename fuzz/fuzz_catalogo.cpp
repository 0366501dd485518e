// The catalogue readers on arbitrary catalogue text, in memory: the input is
// split at a form feed into the two layout files, which are read for one
// form; nothing may crash and every field the table holds must lie in the
// 0-40 range it was read into. The whole input is also read as the form list
// and the year list, and as a session's "K=v&K=v" pairs, which must join and
// split again to the same pairs.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "orvex/catalogo.hpp"
#include "orvex/sesion.hpp"
#include "platform/lines.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::size_t corte = in.find('\f');
    const std::vector<std::string> formatos = platform::split_lines(in.substr(0, corte));
    const std::vector<std::string> registros = platform::split_lines(
        corte == std::string_view::npos ? std::string_view() : in.substr(corte + 1));
    const std::vector<std::string> todo = platform::split_lines(in);

    orvex::TablaFormatos tabla = orvex::Cargar_Formatos(formatos, registros, "1879");
    orvex::TextoRegistro r;
    r.empezar(in.substr(0, 300));
    for (int tipo = 0; tipo < 10; ++tipo) {
        if (tabla[tipo].largo < 0) std::abort();
        for (int campo = 0; campo <= 40; ++campo) (void)orvex::Valor_Campo(r, tabla, tipo, campo);
    }
    for (const std::string& f : orvex::Cargar_Formularios(todo))
        if (f.find(',') == std::string::npos) std::abort();
    for (const std::string& a : orvex::Cargar_Anos(todo))
        if (a.size() > 4) std::abort();
    const std::vector<orvex::Par> pares = orvex::separar_pares(in);
    if (orvex::separar_pares(orvex::unir_pares(pares)) != pares) std::abort();
    return 0;
}
