// The data-file reader (key=value entries separated by "&") on arbitrary
// bytes, in memory: the segments it hands out, loaded into the pair list,
// must match a plain model of the format: split at "&", CR, LF and NUL left
// out, entries without "=" skipped, the first entry of a key kept, a last
// segment without "&" included. The header reading must give a prefix of
// the whole list. The editor's error and validation files are such files.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "archivo.hpp"
#include "lista_pares.hpp"
#include "platform/text.hpp"

namespace {

std::vector<std::string> modelo(std::string_view in) {
    std::unordered_set<std::string> claves_vistas;
    std::vector<std::string> textos;
    std::string seg;
    auto cerrar = [&] {
        const std::size_t igual = seg.find('=');
        if (igual != std::string::npos &&
            claves_vistas.insert(platform::upper_cp1252(seg.substr(0, igual))).second)
            textos.push_back(seg);
        seg.clear();
    };
    for (char c : in) {
        if (c == '&')
            cerrar();
        else if (c != '\r' && c != '\n' && c != '\0')
            seg += c;
    }
    if (!in.empty() && in.back() != '&') cerrar();
    return textos;
}

std::vector<std::string> leer(std::string_view in, bool solo_cabecera) {
    kvario::ListaPares lista;
    std::vector<kvario::Entrada> pares;
    kvario::leer_segmentos(in, [&](std::span<const std::string_view> segmentos, bool final) {
        return kvario::agregar_segmentos(lista, segmentos, final, solo_cabecera, pares);
    });
    std::vector<std::string> textos;
    for (kvario::Entrada e : lista) {
        kvario::Entrada hallada;
        if (!lista.buscar(e.clave, hallada) || hallada.texto != e.texto) std::abort();
        textos.emplace_back(e.texto);
    }
    return textos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> todo = leer(in, false);
    if (todo != modelo(in)) std::abort();
    const std::vector<std::string> cabecera = leer(in, true);
    if (cabecera.size() > todo.size()) std::abort();
    for (std::size_t i = 0; i < cabecera.size(); ++i)
        if (cabecera[i] != todo[i]) std::abort();
    return 0;
}
