/*
 * Turns validation results into what the screen shows: one listing row per error, and the header
 * fields or grid line that an error colours. coloreo_de_error looks a code up in kReglas first. A
 * code that is not there and whose number is 17 or more takes its grid line from the message text.
 * valores_del_temporal fills the header fields through a key lookup the caller supplies.
 */
#include "pelmo/resultado_validacion.hpp"

#include <algorithm>
#include <limits>

#include "pelmo/formatos.hpp"
#include "platform/text.hpp"

namespace pelmo {

namespace {

// One bit per CampoError, combined into the field mask of a Regla.
constexpr std::uint32_t bit(CampoError c) {
    return 1u << static_cast<unsigned>(c);
}

// The codes that colour header fields, with their fields and colour. Codes
// listed without fields colour nothing and mark no grid line.
struct Regla {
    std::string_view codigo;
    std::uint32_t campos;
    Color color;
};
using C = CampoError;
// Codes are matched exactly and in order, and the first entry with the code wins.
constexpr Regla kReglas[] = {
    {"H012a", bit(C::nombre), color::verde},
    {"H012b", bit(C::direccion), color::verde},
    {"H012c", bit(C::correo), color::verde},
    {"H012d", bit(C::correo), color::amarillo},
    {"H012e", bit(C::telefono), color::amarillo},
    {"H012f", bit(C::telefono), color::verde},
    {"H014a", bit(C::rut) | bit(C::dv), color::verde},
    {"H014b", bit(C::rut) | bit(C::dv), color::amarillo},
    {"H015", bit(C::rut) | bit(C::dv), color::amarillo},
    {"H016a", bit(C::original), color::amarillo},
    {"H016b", bit(C::rut_anterior) | bit(C::dv_anterior), color::amarillo},
    {"H016c", bit(C::rut_anterior) | bit(C::dv_anterior), color::amarillo},
    {"H020a", bit(C::total1), color::amarillo},
    {"H030", bit(C::total1), color::amarillo},
    {"H031", bit(C::total1), color::amarillo},
    {"H020c", bit(C::total2), color::amarillo},
    {"H020b", 0, color::blanco},
    {"H029", 0, color::blanco},
    {"I002", bit(C::rut_representante) | bit(C::dv_representante), color::amarillo},
    {"I003", bit(C::comuna), color::verde},
    {"I004", bit(C::folio_anterior), color::amarillo},
};

}  // namespace

FilaError fila_de_error(std::string_view clave, std::string_view valor) {
    FilaError f;
    // The code stops at the first ':' and at kAnchoErrorVisible bytes; the message keeps at most
    // kAnchoErrorVisible bytes, counted from 1 by mid.
    f.codigo = clave.substr(0, std::min(clave.find(':'), kAnchoErrorVisible));
    f.mensaje = platform::mid(valor, 1, kAnchoErrorVisible);
    f.linea.reserve(1 + std::max<std::size_t>(f.codigo.size(), 5) + 2 + f.mensaje.size());
    f.linea += ' ';
    f.linea += f.codigo;
    // The leading space plus the code is padded to 6, so codes up to 5 wide line up: "H15" gives "
    // H15  ", then two more spaces and the message.
    if (f.linea.size() < 6) f.linea.resize(6, ' ');
    f.linea += "  ";
    f.linea += f.mensaje;
    return f;
}

long long linea_del_mensaje(std::string_view mensaje) {
    static constexpr std::string_view kLinea = "L\xEDnea ";  // Windows-1252
    const auto p = mensaje.find(kLinea);
    if (p == std::string_view::npos) return 0;
    const std::string_view resto = mensaje.substr(p + kLinea.size());
    // The number counts only when a comma follows somewhere after "Línea ": "Línea 12, campo"
    // gives 12, and "Línea 12" gives 0.
    if (resto.find(',') == std::string_view::npos) return 0;
    long long n = 0;
    for (char c : resto) {
        // Only leading digits are read. No digits gives 0, and a value past the 32-bit maximum
        // also gives 0.
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        if (n > std::numeric_limits<std::int32_t>::max()) return 0;
    }
    return n;
}

bool codigo_de_linea(std::string_view codigo) {
    // Takes three characters from position 2: "I017" gives 17 and is a line code, while "H016a"
    // gives 16 and is not.
    return valor_entero(platform::mid(codigo, 2, 3)) >= 17;
}

Coloreo coloreo_de_error(std::string_view codigo, std::string_view mensaje) {
    Coloreo c;
    for (const Regla& r : kReglas) {
        if (codigo != r.codigo) continue;
        c.campos = r.campos;
        c.color = r.color;
        return c;
    }
    // Codes found in the table never reach this point; any other code with a line number colours
    // that grid line yellow.
    if (codigo_de_linea(codigo)) {
        // Lines past what a grid page can reach are not marked.
        const long long n = linea_del_mensaje(mensaje);
        if (n >= 1 && n <= std::numeric_limits<std::int16_t>::max()) {
            c.linea = static_cast<std::int16_t>(n);
            c.color = color::amarillo;
        }
    }
    return c;
}

ValoresTemporal valores_del_temporal(const std::function<std::string(std::string_view)>& valor) {
    ValoresTemporal v;
    v.nombre = valor("RAZ");
    v.correo = valor("DIR");
    v.direccion = valor("DOM");
    v.telefono = valor("TEL");
    v.fax = valor("FAX");
    v.folio = valor("FOLIO");
    // REC set to SI clears the mark even when ORI is SI.
    v.original = valor("ORI") == "SI" ? "X" : "";
    if (valor("REC") == "SI") v.original.clear();
    v.rut_anterior = valor("RUTANT");
    v.dv_anterior = valor("DVANT");
    v.folio_anterior = valor("FOLANT");
    // Totals and the representative's RUT are shown with thousands separators.
    v.totales[0] = formato(valor("TOT1"), "##,###,###,###,###,###,###");
    v.totales[1] = formato(valor("TOT2"), "##,###,###,###,###,###,###");
    v.rut_representante = formato(valor("RUTREP"), "##,###,###");
    v.dv_representante = valor("DVREP");
    return v;
}

}  // namespace pelmo
