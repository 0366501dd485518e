#include <algorithm>
#include <iostream>

#include "interno.hpp"
#include "platform/text.hpp"

namespace orvex::cli {

// One stream writer at a time: jobs run on several threads.
std::mutex salida_mutex;
// What starts a line on standard error: with the progress line of a batch on
// a terminal, it clears that line first.
const char* inicio_error = "";

std::string utf8(std::string_view cp1252) {
    return platform::cp1252_to_utf8(cp1252);
}

// Text for a JSON string: file names and declaration bytes are not always
// valid UTF-8; the writer replaces what is not.
std::string volcar(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// "1879, 1887, ..." from catalogue entries.
std::string lista(const std::vector<std::string>& entradas) {
    std::string s;
    for (const std::string& e : entradas) {
        if (!s.empty()) s += ", ";
        s += utf8(e);
    }
    return s;
}

std::string rut_de(const Resultado& r) {
    const std::string rut(platform::trim(r.detalle.rut));
    if (!r.revisado || rut.empty()) return {};
    return utf8(rut) + "-" + utf8(r.detalle.dv);
}

// Writes the JSON document of one declaration on one line.
void documento(std::ostream& out, const Resultado& r) {
    Json j;
    auto texto_o_nulo = [](const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); };
    auto ruta_o_nula = [](const fs::path& p) {
        return p.empty() ? Json(nullptr) : Json(p.string());
    };
    j["file"] = r.archivo;
    j["form"] = texto_o_nulo(utf8(r.form));
    j["year"] = texto_o_nulo(utf8(platform::mid(r.year, 1, 4)));
    j["result"] = r.resultado;
    j["exit_status"] = r.estado;
    j["rut"] = texto_o_nulo(rut_de(r));
    Json cuentas;
    cuentas["errors"] = r.detalle.errores;
    cuentas["informados"] = r.detalle.cantidad_tipo2;
    cuentas["lines"] = r.detalle.lineas;
    j["counts"] = cuentas;
    const orvex::ResultadoGeneracion& g = r.detalle.resultado;
    j["upload_file"] = ruta_o_nula(g.archivo_internet);
    j["control_number"] = texto_o_nulo(g.numero_control);
    j["archive"] = ruta_o_nula(g.zip.archivo);
    j["replaced"] = texto_o_nulo(g.zip.apartado.empty() ? utf8(g.zip.reemplazado) : "");
    j["kept_as"] = ruta_o_nula(g.zip.apartado);
    j["report"] = ruta_o_nula(r.informe);
    j["reason"] = texto_o_nulo(r.motivo);
    Json mensajes = Json::array();
    for (const Mensaje& m : r.mensajes)
        mensajes.push_back({{"title", m.titulo}, {"text", m.texto}});
    j["messages"] = mensajes;
    j["hints"] = r.pistas;
    // The findings are joined in last, from their file.
    std::string s = volcar(j);
    s.pop_back();
    out << s << ",\"findings\":[";
    if (r.hallazgos) {
        std::FILE* f = r.hallazgos.get();
        std::fflush(f);
        std::rewind(f);
        char buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.write(buf, n);
    }
    out << "]}\n";
}

// The reason and the hints, after the historic text, on standard error.
void explicar(const Resultado& r, bool lote) {
    std::lock_guard<std::mutex> l(salida_mutex);
    const std::string prefijo = lote ? r.archivo + ": " : "";
    if (!r.motivo.empty())
        std::cerr << inicio_error << "orvex-cli: " << prefijo << r.motivo << '\n';
    for (const std::string& p : r.pistas)
        std::cerr << inicio_error << "orvex-cli: " << prefijo << "aviso: " << p << '\n';
}

void resumen(std::ostream& out, const std::vector<Resultado>& resultados) {
    struct Fila {
        std::string archivo, rut, form, resultado, errores, archivo_zip;
    };
    std::vector<Fila> filas{{"ARCHIVO", "RUT", "FORM", "RESULTADO", "ERRORES", "ZIP"}};
    for (const Resultado& r : resultados) {
        const orvex::ResultadoZip& z = r.detalle.resultado.zip;
        std::string zip = z.archivo.string();
        if (!z.apartado.empty())
            zip += " (anterior conservado como " + z.apartado.filename().string() + ")";
        else if (!z.reemplazado.empty())
            zip += " (reemplazó al que contenía " + utf8(z.reemplazado) + ")";
        filas.push_back({r.archivo, rut_de(r), utf8(r.form), r.resultado,
                         r.revisado ? std::to_string(r.detalle.errores) : "", zip});
    }
    std::size_t ancho[5]{};
    for (const Fila& f : filas) {
        const std::string* c[5] = {&f.archivo, &f.rut, &f.form, &f.resultado, &f.errores};
        for (int k = 0; k < 5; ++k) ancho[k] = std::max(ancho[k], c[k]->size());
    }
    for (const Fila& f : filas) {
        const std::string* c[5] = {&f.archivo, &f.rut, &f.form, &f.resultado, &f.errores};
        std::string linea;
        for (int k = 0; k < 5; ++k) {
            linea += *c[k];
            linea.append(ancho[k] - c[k]->size() + 2, ' ');
        }
        linea += f.archivo_zip;
        while (!linea.empty() && linea.back() == ' ') linea.pop_back();
        out << linea << '\n';
    }
}

}  // namespace orvex::cli
