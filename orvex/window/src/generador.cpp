/*
 * Keeps the generator window's control states in step with the user's choices and starts the
 * declaration review. Load fills the form and year lists and disables everything that needs a
 * choice; picking a form enables the year combo and "&Explorar"; a file picked or dropped enables
 * "Generar"; a document option enables "Editar". Cmd_Generar_Click builds the request from the
 * chosen form, year and file and wires the view's callbacks into an Entorno. When the view has a
 * report viewer, it also gathers each finding so the viewer gets them together with the review's
 * state.
 */
#include "orvex/generador.hpp"

#include "orvex/catalogo.hpp"
#include "orvex/externos.hpp"
#include "orvex/sesion.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace orvex {

void Generador::Load() {
    ListDj = Cargar_Formularios(install_);
    ListDj_indice = -1;
    CmbAnot = Cargar_Anos(install_);
    // The year combo starts on its first entry when there is one. The form list starts with no
    // selection, so nothing that needs a form is enabled yet.
    CmbAnot_indice = CmbAnot.empty() ? -1 : 0;
    CmbAnot_enabled = false;
    Cmd_Editar_enabled = false;
    cmd_buscar_enabled = false;
    Cmd_Generar_enabled = false;
}

void Generador::ListDj_Click(int indice) {
    // An index out of range, such as -1 from a cleared list, is ignored and keeps the previous
    // choice.
    if (indice < 0 || indice >= static_cast<int>(ListDj.size())) return;
    ListDj_indice = indice;
    lblglosaform = ListDj[indice];
    CmbAnot_enabled = true;
    cmd_buscar_enabled = true;
}

void Generador::CmbAnot_Click(int indice) {
    // An index out of range keeps the current year, but "&Explorar" is still enabled.
    if (indice >= 0 && indice < static_cast<int>(CmbAnot.size())) CmbAnot_indice = indice;
    cmd_buscar_enabled = true;
}

void Generador::CmbAnot_LostFocus() {
    cmd_buscar_enabled = true;
}

std::string Generador::Elegir_Archivo() {
    platform::FilePick pick;
    pick.filter = "*.*";
    std::error_code ec;
    // The error_code overload of is_directory means a remembered folder that is missing or
    // unreadable falls back to the install folder instead of throwing.
    pick.start_folder = !carpeta_ultima.empty() && std::filesystem::is_directory(carpeta_ultima, ec)
                            ? carpeta_ultima
                            : install_;
    pick.validate_names = false;
    auto elegido = port_.pick_file(pick);
    // A cancelled pick gives an empty string, and Tomar_Archivo turns that into a disabled
    // "Generar".
    return elegido ? elegido->string() : std::string();
}

void Generador::cmd_buscar_Click() {
    // Cleared first, so a cancelled pick leaves the box empty rather than showing the previous
    // file.
    txt_archivo.clear();
    Tomar_Archivo(Elegir_Archivo());
}

void Generador::Archivo_Soltado(const std::filesystem::path& archivo) {
    // Drops are refused until a form is chosen and "&Explorar" is enabled.
    if (!cmd_buscar_enabled || archivo.empty()) return;
    Tomar_Archivo(archivo.string());
}

void Generador::Tomar_Archivo(const std::string& archivo) {
    txt_archivo = archivo;
    // The note holds 8-bit text; a missing "registro" only skips it.
    Anotar_Archivo(install_, platform::utf8_to_cp1252(txt_archivo));
    // "Generar" needs a file name. The remembered folder moves only on a non-empty pick, so
    // cancelling keeps it; for example, "/home/u/dj/f.txt" gives "/home/u/dj".
    Cmd_Generar_enabled = !txt_archivo.empty();
    if (!txt_archivo.empty())
        carpeta_ultima =
            std::filesystem::path(std::string(platform::trim(txt_archivo))).parent_path();
}

void Generador::txt_archivo_KeyPress() {
    // This and the lost-focus handler only ever disable "Generar"; only a pick or a drop enables
    // it.
    if (txt_archivo.empty()) Cmd_Generar_enabled = false;
}

void Generador::txt_archivo_LostFocus() {
    if (txt_archivo.empty()) Cmd_Generar_enabled = false;
}

void Generador::Opt_Click(Documento documento) {
    opcion = documento;
    // Any option enables "Editar", even ninguno, for which the click below does nothing.
    Cmd_Editar_enabled = true;
}

void Generador::Cmd_Editar_Click() {
    switch (opcion) {
        case Documento::formato_registros:
            Abrir_Hoja(port_, platform::join(install_, "Sistema/Formato.xls"));
            break;
        case Documento::validaciones:
            Abrir_Hoja(port_, platform::join(install_, "Sistema/Validaciones.xls"));
            break;
        case Documento::instrucciones:
            Mostrar_Texto(port_, platform::join(install_, "Sistema/leame.ASC"));
            break;
        case Documento::ninguno:
            break;
    }
}

FinTrabajo Generador::Cmd_Generar_Click() {
    // The callback in the fifth slot of the Entorno sets `prueba` to " ok".
    Entorno entorno{install_, port_, pump, progreso, [this] { prueba = " ok"; }, estado, etapa};
    // With no form or year chosen, the request carries empty texts.
    const std::string entrada = ListDj_indice >= 0 ? ListDj[ListDj_indice] : std::string();
    const std::string ano = CmbAnot_indice >= 0 ? CmbAnot[CmbAnot_indice] : std::string();
    // The form number leads the list entry; the tax year leads the combo text.
    const Pedido pedido{std::string(numero_de_formulario(entrada)),
                        std::string(platform::mid(ano, 1, 4)),
                        std::filesystem::path(std::string(platform::trim(txt_archivo)))};
    // The viewer gets the findings as the review wrote them, with their fields.
    std::vector<Hallazgo> hallazgos;
    // Left empty when the view has no report viewer, so no findings are gathered here in that
    // case.
    std::function<void(const Hallazgo&)> al_anotar;
    if (mostrar_informe) {
        al_anotar = [&hallazgos](const Hallazgo& h) { hallazgos.push_back(h); };
        // Captures `hallazgos` by reference, so it may only be called while Revisar_Declaracion
        // runs. It moves the findings out, so a second call would pass an empty list.
        entorno.mostrar_informe = [&](const std::filesystem::path& informe,
                                      const EstadoRevision& estado) {
            DatosInforme datos;
            datos.informe = informe;
            datos.install = install_;
            datos.formulario = estado.formulario;
            // A period given by the declaration takes precedence over the year chosen in the
            // combo.
            datos.ano = estado.periodo.empty() ? estado.ano_combo : estado.periodo;
            datos.rut = estado.declarante.rut;
            datos.dv = estado.declarante.dv;
            datos.declaracion = estado.archivo;
            datos.leido = estado.leido;
            datos.hallazgos = std::move(hallazgos);
            mostrar_informe(std::move(datos));
            return true;
        };
    }
    const FinTrabajo fin = Revisar_Declaracion(entorno, pedido, al_anotar);
    // The missing-file warning is shown here through the port; the result is still returned to the
    // view.
    if (fin == FinTrabajo::sin_archivo) Avisar_Sin_Archivo(port_);
    return fin;
}

}  // namespace orvex
