// The catalogue readers on arbitrary catalogue text, in memory: the input is
// split at a form feed into the two layout files, which are read for one
// form; nothing may crash, every field the table holds must lie in the 0-40
// range it was read into, and no field's value may be longer than its
// positions. The text before the form feed (the whole input when there is
// none) is also read as the form list and the year list, and the whole input
// as a session's "K=v&K=v" pairs, which must join and split again to the same
// pairs.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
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

    orvex::TablaFormatos tabla = orvex::Cargar_Formatos(formatos, registros, "1879");
    orvex::TextoRegistro r;
    r.empezar(in.substr(0, 300));
    // Values are taken as views, as the review takes them; a field past the
    // record's first line comes through the copy in `respaldo`. An undefined
    // field gives nothing (of those, only field 0 of each type is asked for),
    // nor does a number outside the table.
    std::string respaldo;
    for (int tipo = 0; tipo < 10; ++tipo) {
        if (tabla[tipo].largo < 0) std::abort();
        for (int campo = 0; campo <= 40; ++campo) {
            const orvex::CampoRegistro& c = tabla[tipo].campos[campo];
            if (c.desde == 0 && campo > 0) continue;
            const std::string_view v = orvex::Vista_Campo(r, tabla, tipo, campo, respaldo);
            if (!v.empty() &&
                (c.desde == 0 || v.size() > static_cast<std::size_t>(c.hasta - c.desde + 1)))
                std::abort();
        }
    }
    for (const auto& [tipo, campo] : {std::pair{-1, 0}, {10, 0}, {0, -1}, {0, 41}})
        if (!orvex::Vista_Campo(r, tabla, tipo, campo, respaldo).empty()) std::abort();
    for (const std::string& f : orvex::Cargar_Formularios(formatos))
        if (f.find(',') == std::string::npos) std::abort();
    for (const std::string& a : orvex::Cargar_Anos(formatos))
        if (a.size() > 4) std::abort();
    const std::vector<orvex::Par> pares = orvex::separar_pares(in);
    if (orvex::separar_pares(orvex::unir_pares(pares)) != pares) std::abort();
    return 0;
}
