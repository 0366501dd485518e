/*
 * Runs the declaration editor: it ties the windows' logic (header, grid, totals, errors, frame) to
 * three kvario data objects and to files under the install folder. Main creates the objects.
 * Form_Load reads the session file, the declarant's data and registry files, rebuilds the grid
 * work file from the saved "ITEM" keys, and runs a first validation. A validation writes the
 * header and the grid into the validation file through objDatos, runs Vexal while the screen keeps
 * processing events, then reads the values and errors back and colours the fields. Grabar
 * validates first, then saves the data file, the registry file and the folio sequence, stopping at
 * the first failure. The flag ocupado refuses button actions while a validation or a save is
 * running.
 */
#include "pelmo/editor.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <iterator>
#include <limits>

#include "components/component.hpp"
#include "pelmo/errores_arranque.hpp"
#include "pelmo/formatos.hpp"
#include "pelmo/resultado_validacion.hpp"
#include "platform/errors.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"

namespace pelmo {

namespace fs = std::filesystem;
namespace comp = components;

namespace {

// Blanks removed at both ends.
std::string recortado(std::string_view t) {
    return std::string(platform::trim(t));
}

}  // namespace

// entorno_ gets a callback into enfocar, so focus moves the windows ask for also run LostFocus and
// GotFocus. marco is declared before encabezado, so marco.Caption already exists when encabezado
// is given it.
Editor::Editor(fs::path install, platform::MessagePort& port, Pantalla& pantalla)
    : iniciar([](const std::vector<std::string>& argv) { return platform::start_detached(argv); }),
      install_(std::move(install)),
      port_(port),
      pantalla_(pantalla),
      entorno_{install_, port_, pantalla_, [this](Foco f) { enfocar(f); }},
      encabezado(entorno_, marco.Caption),
      informados(entorno_),
      totales(entorno_) {
    // The grid calls back here to refresh the summary after a change.
    informados.RefrescaTotales = [this] { RefrescaTotales(); };
}

Editor::~Editor() {
    // The grid work file is closed before the windows' logic is destroyed.
    informados.CerrarArchivo();
    comp::set_message_port(nullptr);  // the port may go before the component layer
}

// The three data objects exist before Form_Load uses them. A start-up error of either kind ends in
// fallo_arranque; other exceptions are not caught here.
bool Editor::Main() {
    // Kvario's own messages go to this program's port.
    comp::set_message_port(&port_);
    try {
        objDatos.emplace();
        objSesion.emplace();
        objRegistro.emplace();
        Form_Load();
        return true;
    } catch (const comp::ComponentError& e) {
        fallo_arranque(e.number(), e.description());
    } catch (const ErrorArranque& e) {
        fallo_arranque(e.error.number, e.error.description);
    }
    return false;
}

// Shows "number:description", starts the menu program and sets terminado.
void Editor::fallo_arranque(int numero, const std::string& descripcion) {
    port_.message(std::to_string(numero) + ":" + descripcion, "No se puede inicalizar la DJ",
                  platform::Buttons::ok, platform::Icon::critical);
    IniciaTarvo();
    terminado = true;
}

// The install folder's copy is used when it is executable. Otherwise the bare name is passed to
// the launcher.
void Editor::IniciaTarvo() {
    const fs::path propio = platform::join(install_, "Tarvo");
    const bool en_install = ::access(propio.c_str(), X_OK) == 0;
    iniciar({en_install ? propio.string() : std::string("Tarvo")});  // a failure is ignored
}

// Reads the session file and the declarant's data file into objDatos before the grid window loads,
// and positions the header and grid windows along the way. A RUT containing anything but digits
// throws ErrorArranque, which Main catches.
void Editor::MuestraSecciones() {
    const Disposicion d = Disponer(marco.AnchoMarco, marco.AltoMarco);
    pantalla_.colocar(Ventana::frmHeader1832, d.header);
    leer(*objSesion, platform::join(install_, "registro/Rut.Tmp"));
    rut_sesion = objSesion->Get_Valor("RUT");
    dv_sesion = objSesion->Get_Valor("DV");
    raz_sesion = objSesion->Get_Valor("RAZ");
    // The declarant's file names are built from the RUT: anything but digits
    // (a path, say) could name a file outside the install folder.
    for (char c : platform::trim(rut_sesion))
        if (c < '0' || c > '9')
            throw ErrorArranque(platform::RuntimeError::from(platform::err::bad_file_name));
    // The folders of the declarant's files, when the installation lacks them.
    std::error_code ec;
    platform::create_folder(platform::join(install_, "Forms"), ec);
    platform::create_folder(platform::join(install_, "Forms/1832"), ec);
    leer(*objDatos, archivo_declarante("Forms/1832/"));
    pantalla_.colocar(Ventana::frmInformados, d.informados);
    informados.Form_Load();
}

// The order matters. The empty-record mark is prepared before the grid is read. The header is
// filled before RutDeclarante is taken from it, and the grid work file's path depends on
// RutDeclarante, so it is set before CargaItems. The work file is rebuilt before CargaGrilla shows
// it. The first validation colours the fields before the focus lands on the RUT.
void Editor::Form_Load() {
    marco.FormaLista = false;
    informados.PreparaMarcaVacia();
    MuestraSecciones();
    marco.AnchoMarco = medida::ancho_marco;
    marco.AltoMarco = medida::alto_marco;
    const Disposicion d = Disponer(marco.AnchoMarco, marco.AltoMarco);
    pantalla_.colocar(Ventana::MDIFormDJ, d.marco);
    pantalla_.eventos();
    pantalla_.colocar(Ventana::frmBotones, d.botones);
    pantalla_.colocar(Ventana::frmTotales, d.totales);
    pantalla_.colocar(Ventana::frmRutRepresentateLegal, d.representante);
    pantalla_.colocar(Ventana::frmRelleno, d.relleno);
    errores.limpiar();
    pantalla_.colocar(Ventana::frmErrores, d.errores);
    LeeParametros(install_, parametros);
    CargaEncabezado();
    // This is the name informados.ruta_dmp builds on, so it is set before CargaItems rewrites the
    // work file.
    RutDeclarante = formato(encabezado.txtRutDeclarante.texto, "########");
    informados.RutDeclarante = RutDeclarante;
    CargaItems();
    informados.CargaGrilla();
    RefrescaTotales();
    cmdValidar_Click();
    enfocar({Campo::txtRutDeclarante});
    marco.FormaLista = true;
    pantalla_.eventos();
}

void Editor::CargaEncabezado() {
    // The session file is read again here, so the header always shows its RUT, DV and name.
    leer(*objSesion, platform::join(install_, "registro/Rut.Tmp"));
    rut_sesion = objSesion->Get_Valor("RUT");
    dv_sesion = objSesion->Get_Valor("DV");
    raz_sesion = objSesion->Get_Valor("RAZ");

    Encabezado& h = encabezado;
    h.txtRutDeclarante.max_largo = 10;
    h.txtRutDeclarante.texto = formato(rut_sesion, "##,###,###");
    h.txtDvDeclarante.texto = dv_sesion;
    h.txtNombreDeclarante.texto = raz_sesion;
    h.ActualizaCaption();

    // The address fields and the comuna are filled only when the registry file could be read.
    if (leer(*objRegistro, archivo_declarante("registro/"))) {
        h.txtDireccion.texto = objRegistro->Get_Valor("DOM");
        h.txtCorreo.texto = objRegistro->Get_Valor("DIR");
        h.txtFax.texto = objRegistro->Get_Valor("FAX");
        h.txtTelefono.texto = objRegistro->Get_Valor("TEL");
        h.LlenaComunas(objRegistro->Get_Valor("COMUNA"));
    }

    std::string folio = objDatos->Get_Valor("FOLIO");
    // When the saved folio is blank, NuevoFolio builds a new one and overwrites h.secuencia with
    // the new folio's sequence.
    h.secuencia = std::string(platform::mid(folio, 6, 2));
    if (platform::trim(folio).empty())
        folio = NuevoFolio(install_, "1832", rut_sesion, parametros, h.secuencia);
    h.lblFolio = folio;

    h.txtRutAnterior.texto = objDatos->Get_Valor("RUTANT");
    h.txtDvAnterior.texto = objDatos->Get_Valor("DVANT");
    h.txtFolioAnterior.texto = objDatos->Get_Valor("FOLANT");
    const std::string ori = objDatos->Get_Valor("ORI");
    // A missing "ORI" key counts as an original declaration, like "SI"; for example, "NO" leaves
    // the box empty.
    h.txtOriginal.texto = ori == "SI" || ori.empty() ? "X" : "";

    // Runs once the folio and the original flag are both set.
    h.RevisaFolio(parametros, rut_sesion);

    for (int i = 1; i <= 2; ++i) {
        totales.Cajas[i].max_largo = 26;
        totales.Cajas[i].texto =
            formato(objDatos->Get_Valor(i == 1 ? "TOT1" : "TOT2"), "##,###,###,###,###,###,###");
    }
    h.txtRutRepresentanteLegal.max_largo = 10;
    h.txtRutRepresentanteLegal.texto = formato(objDatos->Get_Valor("RUTREP"), "##,###,###");
    h.txtDvRepresentanteLegal.texto = objDatos->Get_Valor("DVREP");
}

namespace {

// The number after "ITEM" in a key ("ITEM17" gives 17; letter case is not
// minded); 0 for any other key.
long long numero_de_item(std::string_view clave) {
    // Only keys of 5 to 14 characters pass, which allows at most 10 digits, so n stays within
    // range. Examples: "item17" gives 17, "ITEM" gives 0 (too short), and "ITEM1A" gives 0.
    if (clave.size() < 5 || clave.size() > 14) return 0;
    if (platform::upper_cp1252(clave.substr(0, 4)) != "ITEM") return 0;
    long long n = 0;
    for (char c : clave.substr(4)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace

// After a refusal, Nuevo_Archivo empties k, so no values from an earlier file are shown as this
// one's. The message is given once per path for each Editor, through rechazados_. A symbolic-link
// loop, ENXIO and EISDIR are reported as "not a regular file".
bool Editor::leer(kvario::Kvario& k, const fs::path& ruta) {
    std::error_code ec;
    if (k.UbicacionArchivoPropio(ruta, false, ec)) return k.LeerDatos();
    k.Nuevo_Archivo();  // nothing of an earlier file is taken for this one
    if (std::find(rechazados_.begin(), rechazados_.end(), ruta) == rechazados_.end()) {
        rechazados_.push_back(ruta);
        const bool especial = ec == std::errc::too_many_symbolic_link_levels ||
                              ec == std::errc::no_such_device_or_address ||
                              ec == std::errc::is_a_directory;
        port_.message("No se leyó el archivo " + ruta.string() + ": " +
                          (especial ? std::string("no es un archivo común")
                                    : platform::RuntimeError::from(ec).description),
                      "Declaraciones Juradas", platform::Buttons::ok, platform::Icon::exclamation);
    }
    return false;
}

// When the session spelling equals the digits form, both paths are the same and the digits one is
// returned. The session spelling is chosen only when the digits file is missing and the session
// one exists as a regular file.
fs::path Editor::archivo_declarante(const char* carpeta) const {
    // "&Grabar" names the files by the RUT as plain digits, which drops a
    // leading zero the session file may hold; a file saved under the
    // session's spelling is still read.
    const fs::path digitos =
        platform::join(install_, carpeta + recortado(formato(rut_sesion, "########")) + ".Rut");
    const fs::path sesion = platform::join(install_, carpeta + recortado(rut_sesion) + ".Rut");
    if (sesion != digitos && !platform::is_regular_file(digitos) &&
        platform::is_regular_file(sesion))
        return sesion;
    return digitos;
}

void Editor::CargaItems() {
    // The keys walked are MAX_ROWS times MAX_COLS, seven to a line, but never
    // more than the "ITEM" keys present bear out: a count beyond the last line
    // whose keys are in the file (a damaged or hostile file) is cut down to
    // that line, so that no blank records are written past it. The lines
    // dropped so would be empty, and empty lines are never saved.
    long long ultimo = 0;
    const std::int32_t claves = objDatos->Cantidad_de_Elementos();
    if (claves > 0 && objDatos->Crear_indice_de_elementos())
        for (std::int32_t i = 0; i < claves; ++i)
            ultimo = std::max(ultimo, numero_de_item(objDatos->GETidx_Key(i)));
    // Rounds the highest "ITEM" number up to whole lines of 7: for example, ITEM17 gives a tope of
    // 21, which is three lines.
    const long long tope = (ultimo + 6) / 7 * 7;
    const long long filas = std::min(valor_entero(objDatos->Get_Valor("MAX_ROWS")), tope);
    const long long columnas = std::min(valor_entero(objDatos->Get_Valor("MAX_COLS")), tope);
    // A count of zero or less in either key rebuilds an empty grid.
    const long long total = filas > 0 && columnas > 0 ? std::min(filas * columnas, tope) : 0;

    std::error_code ec;
    const fs::path ruta = informados.ruta_dmp();
    // The grid file is closed before its name is replaced.
    informados.CerrarArchivo();
    // The new grid is written beside the old file and takes its name only when
    // whole: a full disk or a kill leaves the old file, never half a grid.
    EscritorRegistros escritor;
    bool ok = escritor.abrir(ruta, ec);
    std::string linea;
    int c = 0;
    // c cycles from 0 to 6. The key at c = 0 holds the record number and is skipped; keys 1 to 6
    // are the cells. At c = 6 the line is written. Example: j = 1 is skipped, j = 2 to 7 become
    // the first line's cells, and the line is written at j = 7.
    for (long long j = 1; ok && j <= total; ++j) {
        if (c != 0) {
            linea +=
                alinear_izquierda(objDatos->Get_Valor("ITEM" + std::to_string(j)), kLargoCelda);
            linea += ';';
        }
        if (c == 6) {
            ok = escritor.agregar(linea, ' ', ec);
            linea.clear();
            c = -1;
        }
        ++c;
    }
    // cerrar runs even after a failed agregar, so the temporary file is discarded and the old grid
    // stays.
    ok = escritor.cerrar(ec) && ok;
    // A failed rebuild is stored in FallaReconstruccion, which MotivoNoGrabable reports, so
    // "&Grabar" refuses to save over the declaration.
    if (!ok) {
        if (!ec) ec = std::make_error_code(std::errc::io_error);
        const auto e = platform::RuntimeError::from(ec);
        port_.message("H0003 :" + std::to_string(e.number) + " :" + e.description, "");
        informados.FallaReconstruccion =
            "las líneas guardadas no se pudieron cargar en la grilla (" + std::to_string(e.number) +
            " " + e.description + ")";
    } else {
        informados.FallaReconstruccion.clear();
    }
}

void Editor::RefrescaTotales() {
    informados.FILAS_DE_DATOS();
    totales.Cajas[1].max_largo = 26;
    totales.Cajas[2].max_largo = 26;
    totales.Cajas[2].max_largo = 9;
}

fs::path Editor::ruta_temporal() const {
    return platform::join(install_, "Forms/Temp/Temporal.txt");
}

fs::path Editor::ruta_errores() const {
    return platform::join(install_, "FORMS/TEMP/errores.txt");
}

// Enables or disables the main frame and the button bar together.
void Editor::habilitar(bool activo) {
    MDIFormDJ_habilitado = activo;
    pantalla_.habilitar(activo);
}

// The grid is saved before anything else: typed lines are written, then the file is compacted, the
// line marks are reset and the grid is reloaded, all before the validation file is built from the
// work file. Both the normal path and the ComponentError path restore the enabled state, the busy
// pointer and ocupado.
void Editor::cmdValidar_Click() {
    // A click that reached the bar while a validation or save runs.
    if (ocupado) return;
    ocupado = true;
    pantalla_.ocupado(true);
    try {
        // What the user typed in the grid is part of the declaration.
        informados.GrabaCambiadas();
        RefrescaTotales();
        informados.CompactaDMP();
        informados.INICIA_MARCA_de_LINEAS();
        informados.CargaGrilla();
        habilitar(false);
        // Lets the disabled state show before the validator runs.
        pantalla_.eventos();
        // Without a fresh validation file the fields would be emptied and
        // read back from an older one: they keep what the user typed.
        if (GrabaTemporal()) {
            EjecutaValidador();
            if (no_validada.empty()) {
                LimpiaEncabezado();
                LeeTemporal();
                LeeErrores();
            } else {
                // The fields keep what the user typed; nothing is coloured.
                QuitaColores();
                MuestraNoValidada();
            }
        }
        habilitar(true);
        pantalla_.ocupado(false);
        ocupado = false;
        // After a validation the grid is shown again from its first line.
        informados.PRIMERA_ROWS = 1;
        informados.CargarDATOS();
        pantalla_.beep();
        pantalla_.eventos();
    } catch (const comp::ComponentError&) {
        pantalla_.beep();
        habilitar(true);
        pantalla_.ocupado(false);
        ocupado = false;
    }
}

// The one row gets an empty code, so CodigosError keeps the same length as List1 and List1_Click's
// row numbers stay in line.
void Editor::MuestraNoValidada() {
    errores.limpiar();
    errores.List1.push_back(platform::utf8_to_cp1252(" La declaración NO fue validada: ") +
                            no_validada);
    errores.CodigosError.push_back("");
}

// The two destinations differ only in the RUT pattern ("########" for validation, fifteen places
// for the data file) and in the "REC" key, which only the validation file gets. "ORI" is always
// "SI" or "NO".
void Editor::AgregaEncabezado(Destino destino) {
    const Encabezado& h = encabezado;
    const bool original = h.txtOriginal.texto == "X";
    const bool validacion = destino == Destino::validacion;
    objDatos->ADD_Valor("RUT", recortado(formato(h.txtRutDeclarante.texto,
                                                 validacion ? "########" : "###############")));
    objDatos->ADD_Valor("DV", recortado(h.txtDvDeclarante.texto));
    objDatos->ADD_Valor("RAZ", recortado(h.txtNombreDeclarante.texto));
    objDatos->ADD_Valor("FOLIO", recortado(h.lblFolio));
    objDatos->ADD_Valor("DOM", recortado(h.txtDireccion.texto));
    objDatos->ADD_Valor("DIR", recortado(h.txtCorreo.texto));
    objDatos->ADD_Valor("TEL", recortado(h.txtTelefono.texto));
    objDatos->ADD_Valor("FAX", recortado(h.txtFax.texto));
    objDatos->ADD_Valor("ORI", original ? "SI" : "NO");
    // The validator also reads the rectification flag.
    if (validacion) objDatos->ADD_Valor("REC", original ? "NO" : "SI");
    objDatos->ADD_Valor("RUTANT", recortado(formato(h.txtRutAnterior.texto, "########")));
    objDatos->ADD_Valor("DVANT", recortado(h.txtDvAnterior.texto));
    objDatos->ADD_Valor("FOLANT", recortado(h.txtFolioAnterior.texto));
    objDatos->ADD_Valor("COMUNA", h.texto_comuna());
    objDatos->ADD_Valor("FORMDJ", "1832");
}

// objDatos is pointed at the validation file and emptied, so after this it no longer holds the
// saved declaration; Grabar builds the data file again itself. MAX_ELEMENTOS is lines times
// (GRD_COLS + 1): with six columns and 10 lines that is 70, the count of "ITEM" keys AgregaItems
// adds.
bool Editor::GrabaTemporal() {
    const Encabezado& h = encabezado;
    std::error_code ec;
    platform::create_folder(platform::join(install_, "Forms/Temp"), ec);
    objDatos->UbicacionArchivo2(ruta_temporal());
    objDatos->Nuevo_Archivo();
    AgregaEncabezado(Destino::validacion);
    AgregaItems();
    const std::int32_t filas = informados.FILAS_DE_DATOS();
    const std::int32_t columnas = informados.GRD_COLS + 1;
    objDatos->ADD_Valor("MAX_ELEMENTOS", std::to_string(std::int64_t(filas) * columnas));
    objDatos->ADD_Valor("MAX_COLS", std::to_string(columnas));
    objDatos->ADD_Valor("MAX_ROWS", std::to_string(filas));
    objDatos->ADD_Valor("TOT1", formato(totales.Cajas[1].texto, "####################"));
    objDatos->ADD_Valor("TOT2", formato(totales.Cajas[2].texto, "####################"));
    objDatos->ADD_Valor("RUTREP",
                        recortado(formato(h.txtRutRepresentanteLegal.texto, "###############")));
    objDatos->ADD_Valor("DVREP", recortado(h.txtDvRepresentanteLegal.texto));
    if (objDatos->EscribirDatos()) return true;
    port_.message("No se grabó el archivo " + ruta_temporal().string() + ": " +
                      platform::cp1252_to_utf8(objDatos->MensajeError()),
                  "Validar", platform::Buttons::ok, platform::Icon::critical);
    return false;
}

// The old error file is removed first, so a stale one is never read as this run's result; a
// missing file is no error for fs::remove. The wait keeps processing screen events and checks
// detener_, which DetenerValidador sets. The failure reasons are checked in order: not started,
// stopped, killed by a signal, no error file. If the error file exists, a non-zero exit code alone
// still counts as validated.
void Editor::EjecutaValidador() {
    const fs::path vexal = platform::join(install_, "Vexal");
    no_validada.clear();
    // Only an error file this run writes tells its outcome.
    std::error_code ec;
    fs::remove(ruta_errores(), ec);
    if (ec) {
        no_validada =
            platform::utf8_to_cp1252("no se pudo borrar el archivo de errores anterior (" +
                                     platform::RuntimeError::from(ec).description + ")");
        return;
    }
    validando = true;
    detener_ = false;
    // Tied: a validator never outlives the editor.
    const platform::RunResult r = platform::Ejecutar_y_Esperar(
        {vexal.string()}, [this] { pantalla_.eventos(); }, false, false, true,
        [this] { return detener_; });
    validando = false;
    detener_ = false;
    std::string motivo;
    if (!r.started) {
        const std::string causa =
            platform::RuntimeError::from(std::error_code(r.error, std::generic_category()))
                .description;
        // ENOENT gets its own message, saying Vexal is missing from the install folder.
        if (r.error == ENOENT)
            port_.message("El validador Vexal no está instalado en la carpeta de instalación " +
                              install_.string() + ": la declaración no fue validada.",
                          "Validar", platform::Buttons::ok, platform::Icon::critical);
        else
            port_.message("No se pudo ejecutar el validador " + vexal.string() + ": " + causa,
                          "Validar", platform::Buttons::ok, platform::Icon::critical);
        motivo = "no se pudo iniciar el validador (" + causa + ")";
    } else if (r.stopped) {
        motivo = "el validador fue detenido";
    } else if (r.signal != 0) {
        motivo = "el validador terminó por la señal " + std::to_string(r.signal);
    } else if (!platform::is_regular_file(ruta_errores())) {
        motivo = "el validador terminó sin escribir su archivo de errores";
        if (r.exit_code != 0) motivo += " (código de salida " + std::to_string(r.exit_code) + ")";
    }
    // An empty reason leaves no_validada empty, which cmdValidar_Click takes as a completed
    // validation.
    no_validada = platform::utf8_to_cp1252(motivo);
}

// The original flag and the previous declaration's boxes go back to light grey; every other field
// goes back to white.
void Editor::QuitaColores() {
    Encabezado& h = encabezado;
    for (Caja* c : {&h.txtRutDeclarante, &h.txtDvDeclarante, &h.txtNombreDeclarante,
                    &h.txtDireccion, &h.txtCorreo, &h.txtTelefono, &h.txtFax, &totales.Cajas[1],
                    &totales.Cajas[2], &h.txtRutRepresentanteLegal, &h.txtDvRepresentanteLegal})
        c->fondo = color::blanco;
    for (Caja* c : {&h.txtOriginal, &h.txtRutAnterior, &h.txtDvAnterior, &h.txtFolioAnterior})
        c->fondo = color::gris_claro;
    h.cmbComuna_fondo = color::blanco;
}

// The RUT, DV, original and previous-declaration boxes keep their text. The cleared boxes are
// filled again by LeeTemporal, and stay empty if the validation file cannot be read.
void Editor::LimpiaEncabezado() {
    Encabezado& h = encabezado;
    QuitaColores();
    for (Caja* c : {&h.txtNombreDeclarante, &h.txtDireccion, &h.txtCorreo, &h.txtTelefono,
                    &h.txtFax, &totales.Cajas[1], &totales.Cajas[2], &h.txtRutRepresentanteLegal,
                    &h.txtDvRepresentanteLegal})
        c->texto.clear();
    h.lblFolio.clear();
}

void Editor::LeeTemporal() {
    Encabezado& h = encabezado;
    objDatos->UbicacionArchivo2(platform::join(install_, "Forms/Temp/temporal.txt"));
    // An unreadable validation file leaves the boxes as LimpiaEncabezado left them.
    if (!objDatos->LeerDatos()) return;
    ValoresTemporal v =
        valores_del_temporal([this](std::string_view clave) { return objDatos->Get_Valor(clave); });
    h.txtNombreDeclarante.texto = std::move(v.nombre);
    h.txtCorreo.texto = std::move(v.correo);
    h.txtDireccion.texto = std::move(v.direccion);
    h.txtTelefono.texto = std::move(v.telefono);
    h.txtFax.texto = std::move(v.fax);
    h.lblFolio = std::move(v.folio);
    h.txtOriginal.texto = std::move(v.original);
    h.txtRutAnterior.texto = std::move(v.rut_anterior);
    h.txtDvAnterior.texto = std::move(v.dv_anterior);
    h.txtFolioAnterior.texto = std::move(v.folio_anterior);
    for (int i = 1; i <= 2; ++i) {
        totales.Cajas[i].max_largo = kMaxTotalLeido;
        totales.Cajas[i].texto = std::move(v.totales[i - 1]);
    }
    h.txtRutRepresentanteLegal.max_largo = kMaxRutRepresentanteLeido;
    h.txtRutRepresentanteLegal.texto = std::move(v.rut_representante);
    h.txtDvRepresentanteLegal.texto = std::move(v.dv_representante);
}

// Each error-file entry becomes one list row and one code, and colours its fields through
// ColoreaError. CodigosError is sized n + 1 and its first n slots are filled; with n = 0 the
// single empty slot lines up with the kSinErrores row added at the end.
void Editor::LeeErrores() {
    try {
        kvario::Kvario lista;
        lista.UbicacionArchivo2(ruta_errores());
        lista.LeerDatos();
        const std::int32_t n = lista.Cantidad_de_Elementos();
        lista.Crear_indice_de_elementos();
        errores.limpiar();
        errores.CodigosError.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, std::string());
        std::size_t k = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            FilaError fila = fila_de_error(lista.GETidx_Key(i), lista.GETidx_Valor(i));
            errores.CodigosError[k++] = fila.codigo;
            errores.List1.push_back(std::move(fila.linea));
            ColoreaError(fila.codigo, fila.mensaje);
        }
    } catch (const comp::ComponentError&) {
        // An error file that cannot be read lists nothing.
    }
    if (errores.List1.empty()) errores.List1.push_back(platform::utf8_to_cp1252(kSinErrores));
}

// Colours every text box the code's rule names, then the comuna list, then marks the grid record
// in yellow when linea is above 0.
void Editor::ColoreaError(const std::string& codigo, const std::string& mensaje) {
    Encabezado& h = encabezado;
    const Coloreo c = coloreo_de_error(codigo, mensaje);
    // The text boxes in the order of CampoError.
    Caja* const cajas[] = {&h.txtNombreDeclarante,
                           &h.txtDireccion,
                           &h.txtCorreo,
                           &h.txtTelefono,
                           &h.txtRutDeclarante,
                           &h.txtDvDeclarante,
                           &h.txtOriginal,
                           &h.txtRutAnterior,
                           &h.txtDvAnterior,
                           &h.txtFolioAnterior,
                           &totales.Cajas[1],
                           &totales.Cajas[2],
                           &h.txtRutRepresentanteLegal,
                           &h.txtDvRepresentanteLegal};
    // Ties the array to CampoError: every value before comuna must have its box, in the same
    // order.
    static_assert(std::size(cajas) == static_cast<std::size_t>(CampoError::comuna));
    for (std::size_t i = 0; i < std::size(cajas); ++i)
        if (c.colorea(static_cast<CampoError>(i))) cajas[i]->fondo = c.color;
    if (c.colorea(CampoError::comuna)) h.cmbComuna_fondo = c.color;
    if (c.linea > 0) informados.MARCAR_LINEA(c.linea, color::amarillo);
}

// Lines typed in the grid are written before the focus moves. The row must exist in both lists.
// Header codes go to their field and scroll the window; H016 codes only scroll (home, then ten
// steps right); H020b does nothing. A line code pages the grid so the named line comes first: for
// example, "Línea 25," gives PRIMERA_ROWS = 25, within the 16-bit range.
void Editor::List1_Click(int fila) {
    // The fields are not reachable while a validation runs.
    if (ocupado) return;
    informados.GrabaCambiadas();
    if (fila < 0 || static_cast<std::size_t>(fila) >= errores.CodigosError.size() ||
        static_cast<std::size_t>(fila) >= errores.List1.size())
        return;
    const std::string codigo = recortado(errores.CodigosError[static_cast<std::size_t>(fila)]);
    const auto es = [&codigo](std::initializer_list<std::string_view> codigos) {
        for (std::string_view c : codigos)
            if (codigo == c) return true;
        return false;
    };
    auto ir = [this](Campo campo, int indice, int tecla) {
        enfocar({campo, indice});
        pantalla_.DesplazaVentana(tecla);
    };
    if (es({"H014a", "H014b", "H015"}))
        ir(Campo::txtRutDeclarante, 0, tecla::inicio);
    else if (es({"H012a"}))
        ir(Campo::txtNombreDeclarante, 0, tecla::inicio);
    else if (es({"H012b"}))
        ir(Campo::txtDireccion, 0, tecla::inicio);
    else if (es({"H012c", "H012d"}))
        ir(Campo::txtCorreo, 0, tecla::inicio);
    else if (es({"H012e", "H012f", "I006"}))
        ir(Campo::txtTelefono, 0, tecla::inicio);
    else if (es({"I007"}))
        ir(Campo::txtFax, 0, tecla::inicio);
    else if (es({"H016a", "H016b", "H016c"})) {
        pantalla_.DesplazaVentana(tecla::inicio);
        for (int i = 0; i < 10; ++i) pantalla_.DesplazaVentana(tecla::derecha);
    } else if (es({"H020a"}))
        ir(Campo::Totales, 1, tecla::fin);
    else if (es({"H020c", "H021"}))
        ir(Campo::Totales, 2, tecla::fin);
    else if (es({"I002"}))
        ir(Campo::txtRutRepresentanteLegal, 0, tecla::fin);
    else if (es({"H020b"}))
        return;
    else if (codigo_de_linea(codigo)) {
        const long long n = linea_del_mensaje(errores.List1[static_cast<std::size_t>(fila)]);
        if (n >= 1 && n <= std::numeric_limits<std::int16_t>::max()) {
            informados.PRIMERA_ROWS = static_cast<std::int16_t>(n);
            informados.CargarDATOS();
        }
    }
}

// Lines whose writing failed are written first, so the file holds them. Keys are numbered one
// after another across lines, seven to each line kept: the record number, then the six cells.
// Example: data in records 1 and 3 gives ITEM1 = "1", ITEM2 to ITEM7 as its cells, then ITEM8 =
// "3" and ITEM9 to ITEM14. Records that start with the empty mark, or have no data, add no keys.
void Editor::AgregaItems() {
    informados.EscribePendientes();
    std::int64_t i = 0;
    std::error_code ec;
    // The keys ("ITEM" and a number) and the record number are written into
    // buffers kept for the whole pass: a large grid adds millions of items.
    char clave[32] = "ITEM";
    char numero[24];
    auto item = [&]() {
        const auto fin = std::to_chars(clave + 4, clave + sizeof clave, ++i).ptr;
        return std::string_view(clave, std::size_t(fin - clave));
    };
    recorrer_registros(
        informados.ruta_dmp(),
        [&](std::int64_t a, std::string_view r) {
            if (r.substr(0, informados.MarcaVacia.size()) == informados.MarcaVacia) return true;
            if (!es_linea_de_datos(r)) return true;
            const auto fin = std::to_chars(numero, numero + sizeof numero, a).ptr;
            objDatos->ADD_Valor(item(), std::string_view(numero, std::size_t(fin - numero)));
            // A cell ends at a NUL: the filler of a record never written
            // whole is no part of a value.
            for (std::size_t c = 0; c < 6; ++c) {
                // The cells start every 19 bytes of the record.
                std::string_view celda = r.substr(c * 19, kLargoCelda);
                celda = celda.substr(0, celda.find('\0'));
                objDatos->ADD_Valor(item(), platform::trim(celda));
            }
            return true;
        },
        ec);
    if (ec)
        port_.message("Error: archivo corrupto" + platform::RuntimeError::from(ec).description, "");
}

// The new file holds one record of six blank cells. Pending lines and a rebuild failure are
// forgotten only once that file is in place.
void Editor::LimpiaDMP() {
    informados.CerrarArchivo();
    const fs::path ruta = informados.ruta_dmp();
    std::error_code ec;
    // The empty grid replaces the old file whole; a missing file stops here.
    if (platform::is_regular_file(ruta)) {
        EscritorRegistros escritor;
        std::string linea;
        for (int c = 0; c < 6; ++c) linea += std::string(kLargoCelda, ' ') + ';';
        if (escritor.abrir(ruta, ec)) escritor.agregar(linea, ' ', ec);
        // If abrir failed, agregar never ran and ec already holds the reason.
        if (!escritor.cerrar(ec) && !ec) ec = std::make_error_code(std::errc::io_error);
    } else {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (ec) {
        const auto e = platform::RuntimeError::from(ec);
        port_.message(std::to_string(e.number) + "   ,  " + e.description, "");
        return;
    }
    // The grid is empty by the user's choice: what it held before is no
    // reason to refuse a save any more.
    informados.DescartaPendientes();
    informados.FallaReconstruccion.clear();
}

void Editor::cmdLimpiar_Click() {
    if (ocupado) return;
    LimpiaDMP();
    informados.CargaGrilla();
    cmdCalcular_Click();
    cmdValidar_Click();
}

void Editor::no_grabado(const fs::path& ruta, const std::string& motivo) {
    // Every refusal names its reason; a failure that gave none is told as an
    // input/output error rather than left blank.
    const std::string razon =
        platform::trim(motivo).empty()
            ? platform::RuntimeError::from(platform::err::device_io).description
            : motivo;
    port_.message("No se grabó el archivo " + ruta.string() + ": " + razon, "Grabar",
                  platform::Buttons::ok, platform::Icon::critical);
}

namespace {

// Saves a data object; false with the reason the component gives in `motivo`.
bool escribir(kvario::Kvario& k, std::string& motivo) {
    if (k.EscribirDatos()) return true;
    motivo = platform::cp1252_to_utf8(k.MensajeError());
    return false;
}

}  // namespace

// A validation runs first; it points objDatos at the validation file, so objDatos is pointed back
// at the data file below. Then come the RUT check, the grid check, the data file, the registry
// file and the folio sequence, in that order. Each failure is reported and stops the save, so
// files written before that point stay written.
bool Editor::Grabar() {
    if (ocupado) return false;
    cmdValidar_Click();
    // The busy pointer while the files are written, whatever way this ends.
    struct Ocupado {
        Pantalla& p;
        explicit Ocupado(Pantalla& q) : p(q) { p.ocupado(true); }
        ~Ocupado() { p.ocupado(false); }
    } ocupado(pantalla_);
    const Encabezado& h = encabezado;
    const std::string rut = recortado(formato(h.txtRutDeclarante.texto, "########"));
    // The file names are built from the RUT: anything but digits could name a
    // file outside the install folder.
    const bool rut_valido =
        !rut.empty() && rut.find_first_not_of("0123456789") == std::string::npos;
    const fs::path datos = platform::join(install_, "Forms/1832/" + rut + ".Rut");
    if (!rut_valido) {
        no_grabado(datos, platform::RuntimeError::from(platform::err::bad_file_name).description);
        return false;
    }
    // A grid that was not rebuilt whole, or a line that could not be written,
    // would save fewer lines over the declaration: it keeps its lines.
    if (const std::string motivo = informados.MotivoNoGrabable(); !motivo.empty()) {
        no_grabado(datos, motivo);
        return false;
    }
    try {
        // The declaration replaces the file at its name, never one a link
        // there names.
        if (std::error_code ec; !objDatos->UbicacionArchivoPropio(datos, true, ec)) {
            no_grabado(datos, platform::RuntimeError::from(ec).description);
            return false;
        }
        objDatos->Nuevo_Archivo();
        // ULT_EDI and ULT_VAL both get the same local time, as "YYYYMMDD HH:MM:SS".
        std::time_t ahora = std::time(nullptr);
        std::tm t{};
        ::localtime_r(&ahora, &t);
        char fecha[32];
        std::strftime(fecha, sizeof fecha, "%Y%m%d %H:%M:%S", &t);
        AgregaEncabezado(Destino::datos);
        objDatos->ADD_Valor("ENVIOWEB", "NO");
        const std::int32_t filas = informados.FILAS_DE_DATOS();
        const std::int32_t columnas = informados.GRD_COLS + 1;
        objDatos->ADD_Valor("MAX_ELEMENTOS", std::to_string(std::int64_t(filas) * columnas));
        objDatos->ADD_Valor("MAX_COLS", std::to_string(columnas));
        objDatos->ADD_Valor("MAX_ROWS", std::to_string(filas));
        objDatos->ADD_Valor("TOT1", formato(totales.Cajas[1].texto, "###############"));
        objDatos->ADD_Valor("TOT2", formato(totales.Cajas[2].texto, "###############"));
        objDatos->ADD_Valor(
            "RUTREP", recortado(formato(h.txtRutRepresentanteLegal.texto, "###############")));
        objDatos->ADD_Valor("DVREP", recortado(h.txtDvRepresentanteLegal.texto));
        objDatos->ADD_Valor("ULT_EDI", fecha);
        objDatos->ADD_Valor("ULT_VAL", fecha);
        AgregaItems();
        if (std::string motivo; !escribir(*objDatos, motivo)) {
            no_grabado(datos, motivo);
            return false;
        }
    } catch (const comp::ComponentError& e) {
        no_grabado(datos, e.description());
        return false;
    }

    const fs::path registro = platform::join(
        install_,
        "Registro/" + recortado(formato(h.txtRutDeclarante.texto, "##########")) + ".Rut");
    try {
        if (std::error_code ec; !objRegistro->UbicacionArchivoPropio(registro, true, ec)) {
            no_grabado(registro, platform::RuntimeError::from(ec).description);
            return false;
        }
        // The registry file is read before its keys are set, and Nuevo_Archivo is not called, so
        // the keys set here are added to what was read.
        objRegistro->LeerDatos();
        objRegistro->ADD_Valor("RUT",
                               recortado(formato(h.txtRutDeclarante.texto, "###############")));
        objRegistro->ADD_Valor("DV", recortado(h.txtDvDeclarante.texto));
        objRegistro->ADD_Valor("RAZ", recortado(h.txtNombreDeclarante.texto));
        objRegistro->ADD_Valor("DOM", recortado(h.txtDireccion.texto));
        objRegistro->ADD_Valor("COMUNA", recortado(h.texto_comuna()));
        objRegistro->ADD_Valor("DIR", recortado(h.txtCorreo.texto));
        objRegistro->ADD_Valor("FAX", recortado(formato(h.txtFax.texto, "########")));
        objRegistro->ADD_Valor("TEL", recortado(formato(h.txtTelefono.texto, "########")));
        if (std::string motivo; !escribir(*objRegistro, motivo)) {
            no_grabado(registro, motivo);
            return false;
        }
    } catch (const comp::ComponentError& e) {
        no_grabado(registro, e.description());
        return false;
    }

    std::string motivo;
    // The sequence moves on only after both files were saved; if it fails it stays as it was.
    if (!GrabaSecuencia(install_, "1832", rut_sesion, encabezado.secuencia, &motivo)) {
        no_grabado(ruta_secuencia(install_, "1832", rut_sesion), motivo);
        return false;
    }
    return true;
}

void Editor::cmdLeyenda_Click() {
    if (ocupado) return;
    // The legend disables the frame until Regresar_Click enables it again.
    habilitar(false);
    frmLeyenda_visible = true;
}

void Editor::Regresar_Click() {
    habilitar(true);
    frmLeyenda_visible = false;
}

// "Yes" closes only after a save that succeeded. "No" starts the menu program and closes without
// saving. Cancel, or any other answer, leaves the editor as it was.
void Editor::Salir_Click() {
    if (ocupado) return;
    switch (port_.message("Desea guardar los cambios?", "Declaraciones Juradas",
                          platform::Buttons::yes_no_cancel, platform::Icon::exclamation)) {
        case platform::Answer::yes:
            // A save that failed keeps the editor open, so nothing typed is lost.
            if (!Grabar()) break;
            [[fallthrough]];
        case platform::Answer::no:
            IniciaTarvo();
            terminado = true;
            break;
        default:
            break;
    }
}

// Asking for the field that already has the focus only moves the screen's focus and runs no
// events. foco is set before LostFocus, so handlers that read it during the events see the
// destination.
void Editor::enfocar(Foco destino) {
    if (destino == foco) {
        pantalla_.enfocar(destino);
        return;
    }
    const Foco antes = foco;
    foco = destino;
    LostFocus(antes);
    GotFocus(destino);
    pantalla_.enfocar(destino);
}

// Everything but the grid and the totals goes to the header, buttons and lists included.
void Editor::GotFocus(Foco f) {
    switch (f.campo) {
        case Campo::Cajas:
            informados.Cajas_GotFocus(f.indice);
            break;
        case Campo::Totales:
            totales.GotFocus(f.indice);
            break;
        default:
            encabezado.GotFocus(f.campo);
    }
}

void Editor::LostFocus(Foco f) {
    switch (f.campo) {
        case Campo::Cajas:
            informados.Cajas_LostFocus(f.indice);
            break;
        case Campo::Totales:
            totales.LostFocus(f.indice);
            break;
        default:
            encabezado.LostFocus(f.campo);
    }
}

// Lists, buttons and nothing-focused take no key presses.
void Editor::KeyPress(Foco f, int& KeyAscii) {
    switch (f.campo) {
        case Campo::Cajas:
            informados.Cajas_KeyPress(f.indice, KeyAscii);
            break;
        case Campo::Totales:
            totales.KeyPress(f.indice, KeyAscii);
            break;
        case Campo::Combos:
        case Campo::boton:
        case Campo::lista_errores:
        case Campo::ninguno:
            break;
        default:
            encabezado.KeyPress(f.campo, KeyAscii);
    }
}

// Only the grid's key-downs are handled apart; all others, including those of the totals, go to
// the header.
void Editor::KeyDown(Foco f, int KeyCode) {
    if (f.campo == Campo::Cajas)
        informados.Cajas_KeyDown(f.indice, KeyCode);
    else
        encabezado.KeyDown(f.campo, KeyCode);
}

void Editor::Change(Foco f, std::string texto) {
    switch (f.campo) {
        case Campo::Cajas:
            informados.Cajas_Change(f.indice, std::move(texto));
            break;
        case Campo::Totales:
            totales.Change(f.indice, std::move(texto));
            break;
        default:
            encabezado.Change(f.campo, std::move(texto));
    }
}

Caja* Editor::caja(Foco f) {
    switch (f.campo) {
        case Campo::Cajas:
            // Cajas[0] is the hidden template and is never returned.
            return f.indice >= 1 && f.indice <= 18 ? &informados.Cajas[f.indice] : nullptr;
        case Campo::Totales:
            return f.indice >= 1 && f.indice <= 2 ? &totales.Cajas[f.indice] : nullptr;
        default:
            return encabezado.caja(f.campo);
    }
}

}  // namespace pelmo
