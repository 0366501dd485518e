// The editor's grid work file on arbitrary bytes, in memory: the record reader
// must hand out records 1, 2, ... of exactly 133 bytes that are the file's
// bytes (a short last record NUL-filled), and the record tests and the cell
// cuts the editor applies must hold on any record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pelmo/archivo_dmp.hpp"
#include "platform/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t largo = pelmo::kLargoRegistro;
    std::int64_t esperado = 0;
    pelmo::recorrer_registros(in, [&](std::int64_t n, std::string_view r) {
        if (n != ++esperado || r.size() != largo) std::abort();
        std::string archivo(in.substr(static_cast<std::size_t>(n - 1) * largo, largo));
        archivo.resize(largo, '\0');
        if (r != archivo) std::abort();
        (void)pelmo::es_linea_de_datos(r);
        if (pelmo::empieza_vacio(r) != (r.substr(0, 10) == pelmo::kMarcaVacia)) std::abort();
        for (std::size_t c = 0; c < 6; ++c)
            if (platform::trim(r.substr(c * 19, pelmo::kLargoCelda)).size() > pelmo::kLargoCelda)
                std::abort();
        return true;
    });
    if (static_cast<std::size_t>(esperado) != (size + largo - 1) / largo) std::abort();
    return 0;
}
