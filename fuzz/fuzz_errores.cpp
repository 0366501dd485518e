// The editor's reading of the validator's error file, in memory: the bytes
// are read as a data file, and every entry becomes a row of the error list
// and goes through the colour rule, as the editor does with the key and value
// its data object hands out for each index. A row must hold the code and the
// message cut to what the list shows, and no line may be longer than that; a
// code may colour only the fields its entry of the rule names (kept here
// apart from the editor's own table), and a marked grid record must be the
// number that follows "Línea " in the message.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "lista_en_memoria.hpp"
#include "pelmo/resultado_validacion.hpp"

namespace {

using pelmo::CampoError;

struct Regla {
    std::string_view codigo;
    std::initializer_list<CampoError> campos;
};
using C = CampoError;
const Regla kReglas[] = {
    {"H012a", {C::nombre}},
    {"H012b", {C::direccion}},
    {"H012c", {C::correo}},
    {"H012d", {C::correo}},
    {"H012e", {C::telefono}},
    {"H012f", {C::telefono}},
    {"H014a", {C::rut, C::dv}},
    {"H014b", {C::rut, C::dv}},
    {"H015", {C::rut, C::dv}},
    {"H016a", {C::original}},
    {"H016b", {C::rut_anterior, C::dv_anterior}},
    {"H016c", {C::rut_anterior, C::dv_anterior}},
    {"H020a", {C::total1}},
    {"H030", {C::total1}},
    {"H031", {C::total1}},
    {"H020c", {C::total2}},
    {"H020b", {}},
    {"H029", {}},
    {"I002", {C::rut_representante, C::dv_representante}},
    {"I003", {C::comuna}},
    {"I004", {C::folio_anterior}},
};

void revisar(std::string_view clave, std::string_view valor) {
    constexpr std::size_t kAncho = pelmo::kAnchoErrorVisible;
    const pelmo::FilaError f = pelmo::fila_de_error(clave, valor);

    // The code: the key up to its first ":", cut to what the list shows.
    if (f.codigo.size() > kAncho || clave.substr(0, f.codigo.size()) != f.codigo ||
        f.codigo.find(':') != std::string::npos)
        std::abort();
    if (f.codigo.size() < kAncho && f.codigo.size() < clave.size() && clave[f.codigo.size()] != ':')
        std::abort();
    // The message: the value's start, as much as the list shows.
    if (f.mensaje.size() != std::min(valor.size(), kAncho) ||
        valor.substr(0, f.mensaje.size()) != f.mensaje)
        std::abort();
    // The line: a blank, the code filled to 5, two blanks, the message.
    const std::size_t ancho_codigo = std::max<std::size_t>(f.codigo.size(), 5);
    if (f.linea.size() != 1 + ancho_codigo + 2 + f.mensaje.size() ||
        f.linea.size() > 1 + kAncho + 2 + kAncho)
        std::abort();
    const std::string_view linea = f.linea;
    if (linea[0] != ' ' || linea.substr(1, f.codigo.size()) != f.codigo ||
        linea.find_first_not_of(' ', 1 + f.codigo.size()) < 1 + ancho_codigo + 2 ||
        linea.substr(1 + ancho_codigo + 2) != f.mensaje)
        std::abort();

    const pelmo::Coloreo c = pelmo::coloreo_de_error(f.codigo, f.mensaje);
    const Regla* regla = nullptr;
    for (const Regla& r : kReglas)
        if (r.codigo == f.codigo) regla = &r;
    std::uint32_t nombrados = 0;
    if (regla)
        for (CampoError campo : regla->campos) nombrados |= 1u << static_cast<unsigned>(campo);
    if (c.campos != nombrados) std::abort();
    if (c.campos != 0 && c.color != pelmo::color::verde && c.color != pelmo::color::amarillo)
        std::abort();
    if (c.campos >> static_cast<unsigned>(CampoError::cuenta) != 0) std::abort();

    // A marked record: no rule of its own, and the number after the first
    // "Línea " of the message, with a "," somewhere after it.
    if (c.linea < 0 || (c.linea > 0 && regla)) std::abort();
    if (c.linea > 0) {
        static constexpr std::string_view kLinea = "L\xEDnea ";
        const std::size_t p = f.mensaje.find(kLinea);
        if (p == std::string::npos) std::abort();
        const std::string_view resto = std::string_view(f.mensaje).substr(p + kLinea.size());
        if (resto.find(',') == std::string_view::npos) std::abort();
        long long n = 0;
        for (std::size_t i = 0; i < resto.size() && resto[i] >= '0' && resto[i] <= '9'; ++i) {
            n = n * 10 + (resto[i] - '0');
            if (n > 32767) std::abort();
        }
        if (n != c.linea) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kvario::ListaPares lista;
    leer_en_lista(std::string_view(reinterpret_cast<const char*>(data), size), lista);
    for (const kvario::Entrada e : lista) {
        // What the data object gives for an index: the key and value of its
        // entry; an entry filed under an empty key gives neither.
        const std::string_view clave = kvario::Clave_de_Par(e.texto);
        revisar(clave, clave.empty() ? std::string_view() : kvario::Valor_de_Par(e.texto));
    }
    return 0;
}
