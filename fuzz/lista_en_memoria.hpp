// Bytes read as a data file into a pair list, as the data-file component
// reads a file, without the component layer: for the harnesses of the
// editor's handling of the files the component reads for it.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "archivo.hpp"
#include "lista_pares.hpp"

inline void leer_en_lista(std::string_view bytes, kvario::ListaPares& lista) {
    std::vector<kvario::Entrada> pares;
    kvario::leer_segmentos(bytes, [&](std::span<const std::string_view> segmentos, bool final) {
        return kvario::agregar_segmentos(lista, segmentos, final, false, pares);
    });
}
