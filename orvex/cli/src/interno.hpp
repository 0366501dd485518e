// What the parts of orvex-cli share: the options, the exit statuses, one
// declaration's task and result, and the output lock.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "orvex/catalogo.hpp"
#include "orvex/revisar_declaracion.hpp"

namespace orvex::cli {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

enum Estado : int {
    kGenerado = 0,
    kConErrores = 1,
    kErrorDeUso = 2,
    kIlegible = 3,
    kInstalacion = 4,
    kFalloGeneracion = 5,
};

// One stream writer at a time: jobs run on several threads.
extern std::mutex salida_mutex;
// What starts a line on standard error: with the progress line of a batch on
// a terminal, it clears that line first.
extern const char* inicio_error;

struct Opciones {
    fs::path install;
    std::string form, year;
    std::vector<std::string> archivos;
    std::optional<fs::path> dir, report_dir;
    bool json = false, list = false, conservar = false, solo_revisar = false;
    unsigned jobs = 0;
};

// Ends the process with `codigo`, the text on standard error.
[[noreturn]] void salir(int codigo, const std::string& texto);
// A usage error: the text and the usage lines, status 2.
[[noreturn]] void fallar(const std::string& texto);
Opciones leer_opciones(int argc, char** argv);

std::string utf8(std::string_view cp1252);
std::string volcar(const Json& j);
std::string lista(const std::vector<std::string>& entradas);

struct Mensaje {
    std::string titulo, texto;
    bool critico = false;
};

struct Catalogo {
    std::vector<std::string> formularios;  // four characters each
    std::vector<std::string> anos;
};

struct Tarea {
    std::string archivo;  // as given
    fs::path informe;     // where its report is kept; empty when not kept
};

struct Resultado {
    std::string archivo;
    std::string form, year;  // Windows-1252; empty when not known
    std::string resultado = "failed";
    int estado = kFalloGeneracion;
    orvex::DetalleTrabajo detalle;
    bool revisado = false;
    std::vector<Mensaje> mensajes;
    std::vector<std::string> pistas;
    std::string motivo;  // why it was refused or failed before the job (UTF-8)
    fs::path informe;    // the report kept; empty when none
    // The findings as JSON objects joined by commas, waiting in a temporary
    // file: a faulty declaration may hold as many as it has lines.
    std::shared_ptr<std::FILE> hallazgos;
};

// The layout of each form, read from the catalogue once per run and shared by
// the jobs: the check in correr and the review use the same table.
class Tablas {
  public:
    explicit Tablas(fs::path install) : install_(std::move(install)) {}
    std::shared_ptr<const orvex::TablaFormatos> de(const std::string& form) {
        std::lock_guard<std::mutex> l(mutex_);
        auto& t = tablas_[form];
        if (!t)
            t = std::make_shared<const orvex::TablaFormatos>(
                orvex::Cargar_Formatos(install_, form));
        return t;
    }

  private:
    fs::path install_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const orvex::TablaFormatos>> tablas_;
};

struct Contexto {
    const Opciones& o;
    const Catalogo& catalogo;
    Tablas& tablas;
    bool lote;
    std::ostream* salida_mensajes;  // one declaration: where messages go
};

// Reviews one declaration, and builds its upload file unless asked not to.
Resultado correr(const Contexto& c, const Tarea& tarea);

// The declarant's RUT with its check digit (UTF-8); empty when not known.
std::string rut_de(const Resultado& r);
// Writes the JSON document of one declaration on one line.
void documento(std::ostream& out, const Resultado& r);
// The reason and the hints, after the historic text, on standard error.
void explicar(const Resultado& r, bool lote);
// The summary table of a batch.
void resumen(std::ostream& out, const std::vector<Resultado>& resultados);

}  // namespace orvex::cli
