// The whole job of the button "Revisar y Generar Archivo para Internet":
// the review, then either the report of errors shown until closed, or the
// upload file built, stamped and packed.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "orvex/generacion.hpp"
#include "orvex/revision.hpp"

namespace orvex {

enum class FinTrabajo {
    sin_archivo,        // no file chosen: nothing shown; the caller tells the user
    no_regular,         // the path names no regular file: refused before the review
    con_errores,        // errors: message shown, report shown until closed
    declaracion_vacia,  // "Archivo NO Contiene DDJJ, Archivo vació"
    generado,           // upload file written, stamped where due, and packed
    fallo,              // the build, the stamp or the packing failed (message shown)
    revisado,           // no errors, and no build was asked for (OpcionesTrabajo::solo_revisar)
};

FinTrabajo Revisar_Declaracion(const Entorno& entorno, const Pedido& pedido,
                               const std::function<void(const Hallazgo&)>& al_anotar = {});

// How a job runs, for callers other than the window.
struct OpcionesTrabajo {
    bool solo_revisar = false;  // stop after the review: no upload file is built
    OpcionesZip zip;
    // Called with the report of every review that wrote one and a descriptor
    // open on it for reading (-1 when it could not be opened; closed after the
    // call), opened while no other run could replace the report, so the caller
    // may keep a copy of this review's report even after another run has
    // replaced it. May be empty.
    std::function<void(const std::filesystem::path& informe, int descriptor)> guardar_informe;
};

// What a job did, for callers that report it.
struct DetalleTrabajo {
    FinRevision revision = FinRevision::sin_archivo;
    std::optional<FinGeneracion> generacion;   // when a build ran
    std::string formulario, periodo, rut, dv;  // Windows-1252, as the review read them
    std::int32_t errores = 0;
    std::uint64_t cantidad_tipo2 = 0;
    std::uint64_t lineas = 0;  // lines the review read
    ResultadoGeneracion resultado;
};

// The job with options; `detalle` (may be null) receives what it did.
FinTrabajo Revisar_Declaracion(const Entorno& entorno, const Pedido& pedido,
                               const std::function<void(const Hallazgo&)>& al_anotar,
                               const OpcionesTrabajo& opciones, DetalleTrabajo* detalle);

// The message for a job asked without a file: "Debe seleccionar un Archivo..".
void Avisar_Sin_Archivo(platform::MessagePort& port);

}  // namespace orvex
