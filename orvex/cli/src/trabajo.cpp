/*
 * Runs one declaration through the review and turns its outcome into a Resultado. correr settles
 * the form and year, taken from the options or detected from the file's header, and rejects what
 * the catalogue cannot lay out. It then wires a PuertoTrabajo, a Hallazgos and a report callback
 * into Revisar_Declaracion. PuertoTrabajo records each message and echoes it to the chosen stream.
 * Hallazgos writes each finding as a JSON object into a temporary file that documento streams
 * later. guardar_informe copies a batch report into the report folder through a temporary file
 * beside it. Once the review ends, its FinTrabajo is mapped to a result word and exit status.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "interno.hpp"
#include "orvex/cli/cabecera.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"

namespace orvex::cli {

namespace {

// The message port of one job: records every message and, when given a
// stream, prints it there as the console does; the report is printed only
// where one declaration is reviewed.
class PuertoTrabajo final : public platform::MessagePort {
  public:
    // salida is null in a batch, where only critical messages are echoed, on standard error.
    PuertoTrabajo(std::ostream* salida, bool mostrar_informe, std::string prefijo)
        : salida_(salida), mostrar_informe_(mostrar_informe), prefijo_(std::move(prefijo)) {}

    // Never waits for a user: each message is answered with the default for its buttons. A '\r'
    // before '\n' becomes a space and a lone '\r' becomes '\n', so "a\r\nb" prints as "a \nb".
    // Printing happens under salida_mutex, so lines from parallel jobs do not interleave.
    platform::Answer message(const std::string& text, const std::string& title,
                             platform::Buttons buttons, platform::Icon icon) override {
        mensajes.push_back({title, text, icon == platform::Icon::critical});
        std::ostream* destino = salida_;
        // With several declarations only failures are printed as they happen,
        // on standard error and named by their file.
        if (!destino && icon == platform::Icon::critical) destino = &std::cerr;
        if (destino) {
            std::string shown = text;
            for (std::size_t i = 0; i < shown.size(); ++i) {
                if (shown[i] == '\r')
                    shown[i] = (i + 1 < shown.size() && shown[i + 1] == '\n') ? ' ' : '\n';
            }
            std::lock_guard<std::mutex> l(salida_mutex);
            if (destino == &std::cerr) *destino << inicio_error;
            *destino << prefijo_ << title << ": " << shown << '\n' << std::flush;
        }
        return platform::default_answer(buttons);
    }
    // Nothing can be picked or opened interactively: picking yields no file and opening a document
    // reports failure.
    std::optional<fs::path> pick_file(const platform::FilePick&) override { return std::nullopt; }
    bool show_text_file(const fs::path& file) override {
        // Reports success without printing when there is no stream or in a batch; only a single
        // declaration shows its report on the console.
        if (!salida_ || !mostrar_informe_) return true;
        platform::ConsolePort consola(*salida_);
        std::lock_guard<std::mutex> l(salida_mutex);
        return consola.show_text_file(file);
    }
    bool open_document(const fs::path&) override { return false; }

    std::vector<Mensaje> mensajes;

  private:
    std::ostream* salida_;
    bool mostrar_informe_;
    std::string prefijo_;
};

// The findings of one job as JSON, with the field each one concerns.
class Hallazgos {
  public:
    Hallazgos(fs::path install, std::string form)
        : install_(std::move(install)), form_(std::move(form)) {}

    // Opens the temporary file; false when it cannot be created.
    bool abrir() {
        // The file opened by tmpfile is removed once closed. The deleter closes it when the last
        // owner, usually the Resultado, lets go. A null from tmpfile makes abrir return false.
        archivo.reset(std::tmpfile(), [](std::FILE* f) {
            if (f) std::fclose(f);
        });
        return archivo != nullptr;
    }

    // Commas go between objects, not before the first, so the file holds "{...},{...}" for
    // documento to wrap in brackets. The digit character becomes a number: '2' gives 2. Without an
    // open file the JSON is built but discarded.
    void anotar(const orvex::Hallazgo& h) {
        Json j;
        j["line"] = h.linea;
        j["record_type"] = h.tipo - '0';  // the review gives the digit

        j["field"] = campo(h);
        j["expected"] = utf8(h.esperado);
        j["informed"] = utf8(h.informado);
        j["message"] = utf8(h.mensaje);
        j["fatal"] = h.fatal;
        if (!archivo) return;
        if (primero_)
            primero_ = false;
        else
            std::fputc(',', archivo.get());
        const std::string t = volcar(j);
        std::fwrite(t.data(), 1, t.size(), archivo.get());
    }
    std::shared_ptr<std::FILE> archivo;

  private:
    // Looks up each (record type, field) once per job, including lookups that find nothing. Type
    // 2, field 5 gives key 205. With no field the result is null; an undescribed field keeps its
    // number and gets null name, start and length.
    Json campo(const orvex::Hallazgo& h) {
        if (!h.campo) return nullptr;
        const int clave = (h.tipo - '0') * 100 + *h.campo;
        auto it = campos_.find(clave);
        if (it == campos_.end())
            it = campos_.emplace(clave, orvex::Describir_Campo(install_, form_, h.tipo, *h.campo))
                     .first;
        Json j;
        j["number"] = *h.campo;
        if (it->second) {
            j["name"] = utf8(it->second->nombre);
            j["start"] = it->second->desde;
            j["length"] = it->second->largo;
        } else {
            j["name"] = nullptr;
            j["start"] = nullptr;
            j["length"] = nullptr;
        }
        return j;
    }
    fs::path install_;
    std::string form_;
    bool primero_ = true;
    std::map<int, std::optional<orvex::CampoDescrito>> campos_;
};

// Copies the report, open on `fd`, into its place in the report folder, whole
// or not at all.
void guardar_informe(int fd, const fs::path& destino) {
    // The report is written to a temporary file beside the destination and then swapped in, so the
    // destination never holds a partial copy. If the temporary cannot be created, nothing is
    // saved. A negative fd, a read or write error, a failed close or a failed swap all discard the
    // temporary; EINTR only retries the read.
    std::error_code ec;
    platform::TempFile t = platform::create_temp_beside(destino, ec);
    if (t.fd < 0) return;
    bool bien = fd >= 0;
    char buf[1 << 16];
    while (bien) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            bien = n == 0;
            break;
        }
        bien = platform::write_all(t.fd, {buf, static_cast<std::size_t>(n)});
    }
    if (::close(t.fd) != 0) bien = false;
    if (!bien || !platform::replace_scratch_file(t.path, destino, ec))
        platform::discard_temp(t.path);
}

}  // namespace

Resultado correr(const Contexto& c, const Tarea& tarea) {
    Resultado r;
    r.archivo = tarea.archivo;
    const std::string ruta(platform::trim(tarea.archivo));
    // In a batch every printed line is prefixed with the file as given.
    const std::string prefijo = c.lote ? tarea.archivo + ": " : "";
    PuertoTrabajo port(c.salida_mensajes, !c.lote, prefijo);
    // Sets the status, result word and reason, hands over the messages collected so far, and
    // returns r by value so each early exit is one statement.
    auto rechazar = [&](int estado, std::string resultado, std::string motivo) {
        r.estado = estado;
        r.resultado = std::move(resultado);
        r.motivo = std::move(motivo);
        r.mensajes = std::move(port.mensajes);
        return r;
    };

    // A name that is blank after trimming is refused with status 2.
    if (ruta.empty()) {
        orvex::Avisar_Sin_Archivo(port);
        return rechazar(kErrorDeUso, "refused", "falta el nombre del archivo");
    }
    // Read even when form and year are both given: its error marks the file unreadable, and its
    // bytes supply hints at the end.
    const orvex::cli::Cabecera cabecera = orvex::cli::Leer_Cabecera(ruta);
    const bool ilegible = cabecera.error != 0;
    std::string motivo_ilegible;
    if (ilegible)
        motivo_ilegible =
            "no se puede leer el archivo " + ruta + ": " + std::strerror(cabecera.error);

    // The form and the year: given for all, or read from the declarant record.
    r.form = c.o.form.empty() ? "" : platform::utf8_to_cp1252(c.o.form);
    r.year = c.o.year.empty() ? "" : platform::upper_cp1252(platform::utf8_to_cp1252(c.o.year));
    // Detection is needed only when the form or the year is missing. Given both, an unreadable
    // file still goes through the review and is marked status 3 afterwards.
    if (r.form.empty() || r.year.empty()) {
        if (ilegible) return rechazar(kIlegible, "failed", motivo_ilegible);
        if (!cabecera.regular)
            return rechazar(kIlegible, "refused", "el archivo " + ruta + " no es un archivo común");
        const orvex::cli::Deteccion d =
            orvex::cli::Detectar(cabecera.bytes, c.catalogo.formularios);
        if (r.form.empty()) {
            // Zero candidate forms, or more than one, refuse the file with status 2. The reason
            // lists the catalogue's forms or the candidates.
            if (d.formularios.size() != 1) {
                r.pistas = orvex::cli::Pistas(cabecera.bytes);  // a BOM hides the record type
                const std::string motivo =
                    d.formularios.empty()
                        ? "no se puede deducir el formulario del registro tipo 1; indíquelo con "
                          "--form (formularios del catálogo: " +
                              lista(c.catalogo.formularios) + ")"
                        : "el registro tipo 1 corresponde a más de un formulario del catálogo (" +
                              lista(d.formularios) + "); indíquelo con --form";
                return rechazar(kErrorDeUso, "refused", motivo);
            }
            r.form = d.formularios.front();
        }
        if (r.year.empty()) {
            // Monthly forms name the period; its year is the tax year's place.
            if (std::find(c.catalogo.anos.begin(), c.catalogo.anos.end(), d.ano) ==
                c.catalogo.anos.end()) {
                return rechazar(kErrorDeUso, "refused",
                                "el año tributario \"" + utf8(d.ano) +
                                    "\" del registro tipo 1 no figura en Sistema/ANOT.TXT; "
                                    "indíquelo con --year (años del catálogo: " +
                                    lista(c.catalogo.anos) + ")");
            }
            r.year = d.ano;
        }
    }

    // A form the catalogue lists but does not lay out cannot be reviewed.
    const std::shared_ptr<const orvex::TablaFormatos> tabla = c.tablas.de(r.form);
    // The table is indexed by record type. Zero length for types 1, 2 and 3 together means the
    // catalogue names the form but gives no layout, so status 4.
    if ((*tabla)[1].largo == 0 && (*tabla)[2].largo == 0 && (*tabla)[3].largo == 0) {
        return rechazar(kInstalacion, "failed",
                        "el catálogo no describe los registros del formulario " + utf8(r.form) +
                            " (Sistema/FORMATOSDJ.TXT)");
    }

    orvex::Entorno entorno{c.o.install, port, {}, {}, {}, {}};
    if (!c.lote && ::isatty(STDERR_FILENO)) {
        // Shown only for a single declaration with a terminal on standard error: 512 of 2048
        // prints " 25%". The line is blanked after the review.
        entorno.progreso = [](std::uint64_t hecho, std::uint64_t total) {
            if (total > 0) std::fprintf(stderr, "\rRevisando: %3d%%", int(hecho * 100 / total));
        };
    }
    Hallazgos hallazgos(c.o.install, r.form);
    std::function<void(const orvex::Hallazgo&)> al_anotar;
    // Findings are gathered only for --json; otherwise al_anotar stays empty. A temporary file
    // that cannot be created fails with status 4 before the review starts.
    if (c.o.json) {
        if (!hallazgos.abrir())
            return rechazar(
                kInstalacion, "failed",
                std::string("no se pudo crear un archivo temporal: ") + std::strerror(errno));
        al_anotar = [&hallazgos](const orvex::Hallazgo& h) { hallazgos.anotar(h); };
    }

    orvex::OpcionesTrabajo opciones;
    opciones.solo_revisar = c.o.solo_revisar;
    opciones.zip.conservar_anteriores = c.o.conservar;
    // For a single declaration with no report folder, r.informe is the path the review reports. In
    // a batch the report is copied from fd to the task's unique name.
    opciones.guardar_informe = [&](const fs::path& informe, int fd) {
        if (tarea.informe.empty()) {
            r.informe = informe;  // one declaration: the report in registro
        } else {
            guardar_informe(fd, tarea.informe);
            r.informe = tarea.informe;
        }
    };
    // The year is passed as the slice platform::mid gives, the same slice documento prints.
    const orvex::Pedido pedido{r.form, std::string(platform::mid(r.year, 1, 4)), fs::path(ruta),
                               tabla.get()};
    const orvex::FinTrabajo fin =
        orvex::Revisar_Declaracion(entorno, pedido, al_anotar, opciones, &r.detalle);
    if (entorno.progreso) std::fputs("\r               \r", stderr);
    r.revisado = true;
    std::error_code ec;
    // A report path whose file no longer exists is dropped, so no missing report is announced.
    if (!r.informe.empty() && !fs::exists(r.informe, ec)) r.informe.clear();  // a removed fallback
    r.hallazgos = std::move(hallazgos.archivo);
    r.mensajes = std::move(port.mensajes);

    // A clean review gets the "no errors" message added, as the console shows it. An empty
    // declaration counts as errors, status 1. A failure caused by an invalid RUT is labelled
    // "refused" but keeps status 5.
    switch (fin) {
        case orvex::FinTrabajo::generado:
            r.resultado = "generated", r.estado = kGenerado;
            break;
        case orvex::FinTrabajo::revisado:
            port.message("El archivo " + ruta + " no tiene errores", "Archivo sin Errores",
                         platform::Buttons::ok, platform::Icon::none);
            r.mensajes = std::move(port.mensajes);
            r.resultado = "clean", r.estado = kGenerado;
            break;
        case orvex::FinTrabajo::con_errores:
        case orvex::FinTrabajo::declaracion_vacia:
            r.resultado = "errors", r.estado = kConErrores;
            break;
        case orvex::FinTrabajo::sin_archivo:
            r.resultado = "refused", r.estado = kErrorDeUso;
            break;
        case orvex::FinTrabajo::no_regular:
            r.resultado = "refused", r.estado = kIlegible;
            r.motivo = "el archivo " + ruta + " no es un archivo común";
            break;
        case orvex::FinTrabajo::fallo:
            r.estado = kFalloGeneracion;
            r.resultado =
                r.detalle.generacion == orvex::FinGeneracion::rut_invalido ? "refused" : "failed";
            break;
    }
    if (ilegible) {
        // The review read it as empty (its historic report says so); the
        // exit status and the reason tell why.
        r.resultado = "failed", r.estado = kIlegible;
        r.motivo = motivo_ilegible;
    }
    // Hints are about files the review could not read as meant.
    if (r.estado == kConErrores) r.pistas = orvex::cli::Pistas(cabecera.bytes);
    return r;
}

}  // namespace orvex::cli
