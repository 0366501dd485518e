/*
 * Drives a grid of three lines by six text boxes that edits the fixed-width records of a
 * declarant's DMP file, paging one record at a time. CargaGrilla opens the file and loads the
 * first page. CargarDATOS fills the 18 cells from record PRIMERA_ROWS onward and prefers lines
 * still queued in pendientes_ over the file. Edits pass through Cajas_Change, which flags the row
 * in FilaCambiada; a focus loss or a page move calls GRABA_FILA, which rebuilds the record and
 * queues it for EscribePendientes. The key timer and TeclaLista together keep arrow and Enter
 * moves from running while an earlier move is still in progress.
 */
#include "pelmo/informados.hpp"

#include <cstdio>
#include <limits>

#include "pelmo/formatos.hpp"
#include "platform/errors.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace pelmo {

namespace fs = std::filesystem;

// Indexed by column number 1 to 6, with entry 0 as a placeholder so kColumnas[columna] needs no
// offset. Each entry holds the screen position the combo uses, whether K is accepted, and a length
// and pattern for editing and for viewing; an empty pattern leaves the text as typed.
const std::array<ColumnaGrilla, 7> kColumnas = {{
    {0, 0, false, 0, "", 0, ""},
    {600, 1575, false, 8, "#######0", 10, "##,###,##0"},
    {2160, 375, true, 1, "", 1, ""},
    {2520, 3615, false, 1, "", 1, ""},
    {6120, 2295, false, 18, "#################0", 23, "###,###,###,###,###,##0"},
    {8400, 1455, true, 10, "", 10, "00-00-0000"},
    {9840, 1455, false, 7, "", 7, ""},
}};

namespace {

// Pads saved records to kLargoRegistro; a row holding only this byte counts as blank in
// GRABA_FILA.
constexpr char kRelleno160 = '\xA0';
// 32767, the highest record number the grid pages to, so every visible line fits a 16-bit number.
constexpr std::int32_t kMaxRegistro = std::numeric_limits<std::int16_t>::max();

// Combo list for column 3. Combos_Click stores the first character of the chosen entry, so entries
// 1 to 6 give '1' to '6' and entry 0 clears the cell.
const char* const kTiposDonacion[] = {
    "(Seleccione Valor)",
    "1 = Art.46° del Decreto Ley N° 3.063, de 1979",
    "2 = Artículo 31°, N° 7, de la Ley sobre Impuesto a la Renta",
    "3 = Decreto Ley N° 45, de 1973)",
    "4 = Artículo 46° de la ley N° 18.899",
    "5 = Artículo 3° de la Ley N° 19.247, de 1993",
    "6 = Artículo 8° de la Ley N° 18.985, de 1990",
};

// Joins number, separator and description; 5 with " - " gives "5 - " followed by the description.
std::string texto_error(const platform::RuntimeError& e, std::string_view entre) {
    return std::to_string(e.number) + std::string(entre) + e.description;
}

bool es_digito(int c) {
    return c >= '0' && c <= '9';
}

}  // namespace

fs::path Informados::ruta_dmp() const {
    return platform::join(e_.install, "FORMS/1832/" + RutDeclarante + ".DMP");
}

// Navigation keys stay off (TeclaLista false) until the first tick, when TKEy_Timer stops the
// timer and turns them on.
void Informados::Form_Load() {
    LLENA_TIPO_DE_DONACION();
    TeclaLista = false;
    TKEy_intervalo = 250;
    temporizador(true);
}

void Informados::LLENA_TIPO_DE_DONACION() {
    Combos.clear();
    for (const char* t : kTiposDonacion) Combos.push_back(platform::utf8_to_cp1252(t));
}

// GRD_COLS drives the cell loop in CargarDATOS and the up and down moves in MueveCelda.
void Informados::PreparaMarcaVacia() {
    MarcaVacia = std::string(kMarcaVacia);
    GRD_COLS = 6;
}

// GRD_ROWS is set before AbreDMP loops over it, and the marks are sized after the load, once
// FILAS_DE_DATOS has counted the file's records.
void Informados::CargaGrilla() {
    PRIMERA_ROWS = 1;
    GrabarAlSalir = false;
    FilaCambiada.fill(false);  // the lines shown next come from the file
    FILE_DMP = ruta_dmp();
    GRD_ROWS = 3;
    AbreDMP();
    INICIA_MARCA_de_LINEAS();
}

void Informados::AbreDMP() {
    // Each step that fails is skipped and the next one runs.
    const bool existia = platform::is_regular_file(FILE_DMP);
    std::error_code ec;
    archivo_.abrir(FILE_DMP, ec);
    if (existia) {
        PRIMERA_ROWS = 1;
        CargarDATOS();
    } else if (archivo_.abierto()) {
        // A new file is seeded with GRD_ROWS copies of whatever RegistroDMP holds, which are
        // records 1 to 3 with three rows.
        for (int n = 1; n <= GRD_ROWS; ++n) archivo_.escribir(n, RegistroDMP, ec);
    }
    MuestraIndices(1);
}

std::string Informados::ValorCelda(int columna, std::string_view registro) {
    // A text box shows its text up to the first NUL.
    registro = registro.substr(0, registro.find('\0'));
    // A record holding only blanks before any NUL gives empty cells.
    if (platform::trim(registro).empty()) return {};
    // mid counts from 1: column i starts at (i-1)*19+1, so column 3 starts at byte 39 and spans
    // kLargoCelda bytes.
    std::string_view celda =
        platform::mid(registro, static_cast<std::size_t>(columna - 1) * 19 + 1, kLargoCelda);
    // When the slice holds a ';' anywhere, its last byte is dropped before trimming.
    if (celda.find(';') != std::string_view::npos) celda.remove_suffix(1);
    return std::string(platform::trim(celda));
}

void Informados::CargarDATOS() {
    for (int j = 1; j <= GRD_ROWS; ++j) {
        // Visible line j shows record PRIMERA_ROWS+j-1, so PRIMERA_ROWS 5 shows records 5, 6 and
        // 7.
        const std::int32_t registro = PRIMERA_ROWS + j - 1;
        std::error_code ec;
        // A line that is queued but not yet written wins over the file, so an unwritten edit still
        // shows after a reload.
        if (auto p = pendientes_.find(registro); p != pendientes_.end())
            RegistroDMP = p->second;
        else
            RegistroDMP = archivo_.leer(registro, ec);
        // A read error stops the load, and the rows after it keep their previous contents.
        if (ec) {
            e_.port.message(platform::RuntimeError::from(ec).description, "");
            return;
        }
        for (int i = 1; i <= GRD_COLS; ++i) {
            // Cells are numbered row by row from 1, so row 2 column 3 is cell 9.
            const int celda = (j - 1) * 6 + i;
            Cajas[celda].texto = ValorCelda(i, RegistroDMP);
            FormateaCelda(celda, Modo::vista);
        }
        // A short mark array is extended, keeping its marks.
        if (MarcasLinea.size() <= static_cast<std::size_t>(registro))
            MarcasLinea.resize(static_cast<std::size_t>(PRIMERA_ROWS) + 4, 0);
        // Mark 1, set by MARCAR_LINEA, paints the whole line yellow; any other value paints it
        // white.
        const Color fondo = MarcasLinea[registro] == 1 ? color::amarillo : color::blanco;
        for (int i = 1; i <= 6; ++i) Cajas[(j - 1) * 6 + i].fondo = fondo;
    }
    // Cleared because the cells now match the stored records; the loop sets Cajas directly, not
    // through Cajas_Change.
    FilaCambiada.fill(false);
    MuestraIndices(PRIMERA_ROWS);
    // RefrescaTotales is optional and is called only when set.
    if (RefrescaTotales) RefrescaTotales();
}

void Informados::MuestraIndices(std::int32_t f) {
    for (int k = 0; k < 3; ++k) TXTINDICE[k] = std::to_string(f + k);
    // MAX_ROWS grows to at least the last visible line and never shrinks here.
    if (MAX_ROWS < f + 2) MAX_ROWS = f + 2;
}

int Informados::FilaDeCelda(int indice) {
    if (indice < 0) return -1;
    // Dividing by 6.01 keeps each multiple of six in its own row: cell 6 gives 0.998 and row 1,
    // cell 7 gives 1.16 and row 2, and cell 0 falls in row 1.
    return static_cast<int>(indice / (6 + 0.01)) + 1;
}

int Informados::ColumnaDeCelda(int indice) {
    // Cell 7 gives column 1 and cell 12 gives column 6; anything below 1 gives 0, which callers
    // treat as no column.
    return indice < 1 ? 0 : (indice - 1) % 6 + 1;
}

void Informados::FormateaCelda(int indice, Modo modo) {
    const int columna = ColumnaDeCelda(indice);
    if (columna == 0) return;
    Caja& c = Cajas[indice];
    std::string t(platform::trim(c.texto));
    // Only the text up to the first blank is kept.
    if (auto blanco = t.find(' '); blanco != std::string::npos) t.resize(blanco);
    const ColumnaGrilla& col = kColumnas[columna];
    std::string_view patron = modo == Modo::edicion ? col.patron_edicion : col.patron_vista;
    c.max_largo = modo == Modo::edicion ? col.max_edicion : col.max_vista;
    // In view mode column 5 loses its dashes before its pattern is applied, so text already shown
    // with dashes is not formatted twice.
    if (columna == 5 && modo == Modo::vista) {
        std::string sin_guion;
        for (char ch : t)
            if (ch != '-') sin_guion += ch;
        t = std::move(sin_guion);
    }
    c.texto = patron.empty() ? t : formato(t, patron);
}

void Informados::GRABA_FILA(int indice) {
    const int r = FilaDeCelda(indice);
    if (r < 1) return;
    // The flag is cleared before writing, even if the write below fails; the line then stays in
    // pendientes_.
    FilaCambiada[static_cast<std::size_t>(r)] = false;
    // Visible row r maps to record r+PRIMERA_ROWS-1: cell 14 (row 3) with PRIMERA_ROWS 10 is
    // record 12.
    const std::int32_t registro = r + PRIMERA_ROWS - 1;
    const int base = (r - 1) * 6;
    std::string todo;
    for (int c = 1; c <= 6; ++c) todo += Cajas[base + c].texto;
    const std::string_view junto = platform::trim(todo);
    // A row that is blank, or holds only the 0xA0 pad byte, becomes a record of kLargoRegistro
    // spaces.
    if (junto.empty() || junto == std::string_view("\xA0", 1)) {
        RegistroDMP.assign(kLargoRegistro, ' ');
    } else {
        std::string linea;
        for (int c = 1; c <= 6; ++c) {
            const std::string t(platform::trim(Cajas[base + c].texto));
            std::string guardado;
            // Each cell is stored as follows: empty and "0" as they are, column 1 through an
            // eight-digit pattern, column 4 through a fifteen-digit pattern, column 5 without
            // dashes, and the others as typed.
            if (t.empty())
                guardado.clear();
            else if (t == "0")
                guardado = "0";
            else if (c == 1)
                guardado = formato(t, "########");
            else if (c == 5)
                for (char ch : t) {
                    if (ch != '-') guardado += ch;
                }
            else if (c == 4)
                guardado = formato(t, "###############");
            else
                guardado = t;
            // Cells are joined by ';' and each is padded to kLargoCelda, the layout ValorCelda
            // reads back.
            if (c > 1) linea += ';';
            linea += alinear_izquierda(guardado, kLargoCelda);
        }
        // Pads with 0xA0 up to kLargoRegistro and cuts a longer line to that length.
        linea.resize(kLargoRegistro, kRelleno160);
        RegistroDMP = std::move(linea);
    }
    if (MAX_ROWS < registro) MAX_ROWS = registro;
    // Queued under its record number even when the write below succeeds; EscribePendientes removes
    // each entry once it is written.
    pendientes_[registro] = RegistroDMP;
    if (!EscribePendientes() && !aviso_dado_) {
        // Told once; the line stays in memory and is written again with the
        // next line, before the file is read whole, and before a save.
        aviso_dado_ = true;
        e_.port.message("No se grabó la línea " + std::to_string(pendientes_.begin()->first) +
                            " de la grilla: " + error_pendiente_,
                        "", platform::Buttons::ok, platform::Icon::exclamation);
    }
}

// Writes the queued lines in the order the container yields them and removes each one once
// written. It stops at the first failure, keeping that line and the rest, and keeps the error text
// for the messages.
bool Informados::EscribePendientes() {
    while (!pendientes_.empty()) {
        const auto p = pendientes_.begin();
        std::error_code ec;
        if (!archivo_.escribir(p->first, p->second, ec)) {
            error_pendiente_ = platform::RuntimeError::from(ec).description;
            return false;
        }
        pendientes_.erase(p);
    }
    // Re-arms the one-time warning in GRABA_FILA only once everything has been written.
    aviso_dado_ = false;
    return true;
}

// An empty result means the file can be saved. A reconstruction failure is reported before any
// pending line is retried.
std::string Informados::MotivoNoGrabable() {
    if (!FallaReconstruccion.empty()) return FallaReconstruccion;
    if (EscribePendientes()) return {};
    return "la línea " + std::to_string(pendientes_.begin()->first) +
           " de la grilla no se pudo grabar: " + error_pendiente_;
}

std::int32_t Informados::FILAS_DE_DATOS() {
    // A missing file gives 0 and leaves MAX_ROWS as it was.
    if (FILE_DMP.empty() || !platform::is_regular_file(FILE_DMP)) return 0;
    std::int32_t cuenta = 0, leidos = 0;
    std::error_code ec;
    recorrer_registros(
        FILE_DMP,
        [&](std::int64_t, std::string_view r) {
            // Returning false ends the walk at the first record that starts empty. leidos counts
            // every record before it, and cuenta counts only those es_linea_de_datos accepts.
            if (empieza_vacio(r)) return false;
            ++leidos;
            if (es_linea_de_datos(r)) ++cuenta;
            return true;
        },
        ec);
    // On a read error MAX_ROWS is left unchanged and 0 is returned.
    if (ec) {
        e_.port.message(texto_error(platform::RuntimeError::from(ec), " - "), "");
        return 0;
    }
    // MAX_ROWS becomes the number of non-empty records read, whether or not they are data lines.
    MAX_ROWS = leidos;
    return cuenta;
}

void Informados::INICIA_MARCA_de_LINEAS() {
    // Called for its effect on MAX_ROWS; the marks are then indexed directly by line numbers up to
    // MAX_ROWS.
    FILAS_DE_DATOS();
    MarcasLinea.assign(static_cast<std::size_t>(MAX_ROWS) + 1, 0);
}

// The colour argument is ignored, since CargarDATOS shows every marked line yellow. Negative lines
// are ignored, and a line past the end of the array grows it.
void Informados::MARCAR_LINEA(std::int16_t n_l, std::int32_t /*coloR*/) {
    if (n_l < 0) return;
    if (MarcasLinea.size() <= static_cast<std::size_t>(n_l)) MarcasLinea.resize(n_l + 1, 0);
    MarcasLinea[n_l] = 1;
}

void Informados::CompactaDMP() {
    // Compaction renumbers the records: lines still to be written keep the
    // file as it is until they are in it.
    if (!EscribePendientes()) return;
    // The open record file is closed before it is read and rewritten; nothing here reopens it.
    CerrarArchivo();
    // The kept records go to a new file beside the old one, which then takes
    // its place, so a failure midway leaves the old file whole.
    std::error_code ec;
    EscritorRegistros escritor;
    bool ok = escritor.abrir(FILE_DMP, ec);
    if (ok) {
        ok = recorrer_registros(
            FILE_DMP,
            [&](std::int64_t, std::string_view r) {
                // Records that start empty and lines that are not data are left out; returning
                // true keeps the walk going past them.
                if (empieza_vacio(r) || !es_linea_de_datos(r)) return true;
                return escritor.agregar(r, '\0', ec);
            },
            ec);
        ok = ok && !ec;
        // cerrar runs even when the walk failed, because it is evaluated before ok.
        ok = escritor.cerrar(ec, true) && ok;
    }
    if (!ok) {
        // A failure without an error code is reported as an I/O error, so the message still has a
        // number and text.
        if (!ec) ec = std::make_error_code(std::errc::io_error);
        e_.port.message(texto_error(platform::RuntimeError::from(ec), "   ,  "), "");
    }
}

// The interval is read at each start, so a change to TKEy_intervalo takes effect the next time the
// timer starts.
void Informados::temporizador(bool activo) {
    TKEy_activo = activo;
    e_.pantalla.temporizador(activo, TKEy_intervalo);
}

void Informados::Cajas_GotFocus(int indice) {
    Combos_visible = false;
    CeldaActual = static_cast<std::int16_t>(indice);
    FormateaCelda(indice, Modo::edicion);
    // Cell 13, the first cell of the bottom row, scrolls the window 31 steps to the left.
    if (indice == 13)
        for (int k = 0; k < 31; ++k) e_.pantalla.DesplazaVentana(tecla::izquierda);
}

void Informados::Cajas_LostFocus(int indice) {
    // Focus merely passing through the first cell after the grid was opened
    // writes nothing; a line the user changed is always written.
    const int r = FilaDeCelda(indice);
    if (GrabarAlSalir || (r >= 1 && FilaCambiada[static_cast<std::size_t>(r)])) GRABA_FILA(indice);
    // Set after the first focus loss, so every later focus loss writes its row.
    GrabarAlSalir = true;
    FormateaCelda(indice, Modo::vista);
}

void Informados::Cajas_Change(int indice, std::string texto) {
    // Only the 18 grid cells count. A row is flagged only when the text actually differs, so
    // setting the same text leaves it clean.
    if (indice < 1 || indice > 18) return;
    if (Cajas[indice].texto != texto)
        FilaCambiada[static_cast<std::size_t>(FilaDeCelda(indice))] = true;
    Cajas[indice].texto = std::move(texto);
}

// Writes each flagged row through its first cell: 1, 7 or 13.
void Informados::GrabaCambiadas() {
    for (int r = 1; r <= 3; ++r)
        if (FilaCambiada[static_cast<std::size_t>(r)]) GRABA_FILA((r - 1) * 6 + 1);
}

void Informados::Cajas_KeyPress(int indice, int& KeyAscii) {
    // Apostrophe and ampersand are swallowed, and backspace passes through with the timer
    // untouched.
    if (KeyAscii == '&' || KeyAscii == '\'') {
        KeyAscii = 0;
        return;
    }
    if (KeyAscii == tecla::retroceso) return;
    temporizador(false);
    TeclaLista = true;
    const int columna = ColumnaDeCelda(indice);
    // After Enter or Tab the timer restarts with TeclaLista off, so KeyDown moves nothing more
    // until it fires: an interval of 250 in column 5 and 20 elsewhere.
    if (KeyAscii == tecla::enter || KeyAscii == tecla::tab) {
        TKEy_intervalo = columna == 5 ? 250 : 20;
        TeclaLista = false;
        temporizador(true);
    }
    if (columna == 0) {
        KeyAscii = 0;
        return;
    }
    // Columns that accept K take only digits and K, with k upper-cased; the other columns take
    // only digits. Any other key is cancelled by setting KeyAscii to 0.
    const bool k = kColumnas[columna].acepta_k;
    if (k && KeyAscii == 'k') KeyAscii = 'K';
    if (!(es_digito(KeyAscii) || (k && KeyAscii == 'K'))) KeyAscii = 0;
}

// The timer is one-shot: its first tick stops it and lets KeyDown move again.
void Informados::TKEy_Timer() {
    temporizador(false);
    TeclaLista = true;
}

void Informados::Cajas_KeyDown(int indice, int KeyCode) {
    // TeclaLista also acts as a guard: it stays off while a move runs and events are pumped, so
    // keys that arrive meanwhile move nothing.
    if (!TeclaLista) return;
    TeclaLista = false;
    switch (KeyCode) {
        case tecla::izquierda:
        case tecla::arriba:
        case tecla::derecha:
        case tecla::abajo:
            MueveCelda(indice, KeyCode);
            break;
        case tecla::enter:
        case tecla::tab:
            MueveCelda(indice, tecla::derecha);
            break;
        default:  // End, Home, Esc and the page keys are the text box's own
            break;
    }
    e_.pantalla.eventos();
    TeclaLista = true;
}

void Informados::MueveCelda(int indice, int KeyCode) {
    TeclaLista = false;
    const int columna = ColumnaDeCelda(indice);
    int destino = indice;
    switch (KeyCode) {
        case tecla::izquierda:
            for (int k = 0; k < 5; ++k) e_.pantalla.DesplazaVentana(tecla::izquierda);
            destino = indice - 1;
            break;
        case tecla::arriba:
            // Up and down move by a whole row of GRD_COLS cells; from cell 2, up gives -4, which
            // pages up.
            destino = indice - GRD_COLS;
            break;
        // Moving right from column 6 scrolls 44 steps back to the left, and from column 4 or 5
        // scrolls 5 steps to the right.
        case tecla::derecha:
            if (columna == 6)
                for (int k = 0; k < 44; ++k) e_.pantalla.DesplazaVentana(tecla::izquierda);
            else if (columna == 4 || columna == 5)
                for (int k = 0; k < 5; ++k) e_.pantalla.DesplazaVentana(tecla::derecha);
            destino = indice + 1;
            break;
        case tecla::abajo:
            destino = indice + GRD_COLS;
            break;
        default:
            TeclaLista = true;
            return;
    }
    // Past the last cell (18 with six columns by three rows) the current row and any changed rows
    // are written, and the page moves one record down.
    if (destino > GRD_COLS * GRD_ROWS) {
        // Cleared so that the focus change caused by paging writes nothing unless a row has
        // changed again.
        GrabarAlSalir = false;
        GRABA_FILA(indice);
        GrabaCambiadas();
        // The last visible line must stay a 16-bit record number: paging
        // stops there.
        if (PRIMERA_ROWS + 1 + (GRD_ROWS - 1) <= kMaxRegistro) {
            // With PRIMERA_ROWS 32764 the new last line is 32767 and paging goes on; at 32765 it
            // would be 32768, so the page stays.
            PRIMERA_ROWS = static_cast<std::int16_t>(PRIMERA_ROWS + 1);
            MuestraIndices(PRIMERA_ROWS);
            // Focus goes to cell 13, the first cell of the new bottom line, before the cells are
            // reloaded.
            e_.enfocar({Campo::Cajas, 13});
            CargarDATOS();
        }
    } else if (destino >= 1) {
        e_.enfocar({Campo::Cajas, destino});
    } else {
        // Before cell 1 the rows are written the same way and the page moves up one record, never
        // below record 1; the cells are reloaded even when the page did not move.
        GrabarAlSalir = false;
        GRABA_FILA(indice);
        GrabaCambiadas();
        if (PRIMERA_ROWS > 1) PRIMERA_ROWS = static_cast<std::int16_t>(PRIMERA_ROWS - 1);
        MuestraIndices(PRIMERA_ROWS);
        CargarDATOS();
    }
    TeclaLista = true;
}

void Informados::Cajas_Click(int indice) {
    if (ColumnaDeCelda(indice) == 3) {
        Combos_indice = 0;
        const int fila = FilaDeCelda(indice);
        // The list is placed over column 3 of the clicked row, with that row's top taken from
        // kFilasTop.
        Combos_rect = {kColumnas[3].left, kFilasTop[fila - 1], 3615, 285};
        Combos_visible = true;
    } else {
        Combos_visible = false;
    }
}

void Informados::Combos_Click(int indice) {
    if (indice < 0 || indice >= static_cast<int>(Combos.size())) return;
    Combos_indice = indice;
    // The chosen type goes into the cell that last took focus, through Cajas_Change, so its row is
    // flagged for writing.
    if (CeldaActual >= 1 && CeldaActual <= 18)
        Cajas_Change(CeldaActual, indice == 0 ? std::string() : Combos[indice].substr(0, 1));
    Combos_visible = false;
    e_.enfocar({Campo::Cajas, CeldaActual});
}

void Informados::Cajas_BotonDerecho(int indice) {
    const int fila = FilaDeCelda(indice);
    // Only the three visible rows are cleared. After a yes, clearing all six cells flags the row,
    // so the next focus loss writes it as a blank record.
    if (fila < 1 || fila > 3) return;
    if (e_.port.message("¿ desea borrar el contenido de esta línea ?", "Borrar Línea",
                        platform::Buttons::yes_no) != platform::Answer::yes)
        return;
    for (int c = 1; c <= 6; ++c) Cajas_Change((fila - 1) * 6 + c, std::string());
}

}  // namespace pelmo
