// Differential fuzzing of the data-file component's pair list: a script of
// adds at the end, inserts at the front, removals and lookups, decoded from
// the input, runs against the list and against a plain model (a vector
// searched by case-folded key); order, keys, texts and lookups must agree
// after every step.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lista_pares.hpp"
#include "platform/text.hpp"

namespace {

struct Modelo {
    std::vector<std::pair<std::string, std::string>> entradas;  // key, text
    auto buscar(std::string_view clave) {
        std::string k = platform::upper_cp1252(clave);
        return std::find_if(entradas.begin(), entradas.end(),
                            [&](const auto& e) { return platform::upper_cp1252(e.first) == k; });
    }
};

void comparar(const kvario::ListaPares& lista, const Modelo& m) {
    if (lista.size() != m.entradas.size()) std::abort();
    std::size_t i = 0;
    for (kvario::Entrada e : lista) {
        if (e.clave != m.entradas[i].first || e.texto != m.entradas[i].second) std::abort();
        ++i;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kvario::ListaPares lista;
    Modelo m;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const int op = data[at] % 4;
        const std::size_t largo = std::min<std::size_t>(data[at + 1] % 8, size - at - 2);
        std::string clave(reinterpret_cast<const char*>(data + at + 2), largo);
        at += 2 + largo;
        std::string texto = clave + "=" + std::to_string(at);
        bool hay = m.buscar(clave) != m.entradas.end();
        if (op == 0) {
            if (lista.agregar(clave, texto) == hay) std::abort();
            if (!hay) m.entradas.emplace_back(clave, texto);
        } else if (op == 1) {
            if (lista.insertar_al_frente(clave, texto) == hay) std::abort();
            if (!hay) m.entradas.emplace(m.entradas.begin(), clave, texto);
        } else if (op == 2) {
            if (lista.quitar(clave) != hay) std::abort();
            if (hay) m.entradas.erase(m.buscar(clave));
        }  // 3: only the lookup below
        // A lookup starts from the entry after the one found last, which the
        // changes must not leave stale.
        kvario::Entrada e;
        const auto en_modelo = m.buscar(clave);
        if (lista.buscar(clave, e) != (en_modelo != m.entradas.end())) std::abort();
        if (en_modelo != m.entradas.end() && e.texto != en_modelo->second) std::abort();
        comparar(lista, m);
    }
    // Every key looked up in list order, then backwards.
    for (std::size_t k = 0; k < 2 * m.entradas.size(); ++k) {
        const auto& [clave, texto] =
            m.entradas[k < m.entradas.size() ? k : 2 * m.entradas.size() - 1 - k];
        kvario::Entrada e;
        if (!lista.buscar(clave, e) || e.texto != texto) std::abort();
    }
    return 0;
}
