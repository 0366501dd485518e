/*
 * Builds the report viewer: a table model that asks VisorInforme for each cell while the table
 * draws, and a modal dialog that stacks the summary, that table, a hidden search bar, the chosen
 * finding's line panel and the save and close buttons. Changing the table's current row runs
 * mostrar_linea, which fills the title, the expected and reported values, and the declaration line
 * under a ruler of positions with the field's span marked. Search starts at the current row and
 * goes through visor_.buscar. Mostrar_Informe opens the data first and shows the dialog only if
 * that succeeds.
 */
#include "visor_informe_view.hpp"

#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/errors.hpp"
#include "platform/qt_port.hpp"

namespace orvex {

namespace {

// kColumnas counts the enumerators before it (four), so it must stay last: columnCount returns it.
enum Columna { kTexto, kCampo, kNombre, kPosiciones, kColumnas };

// Used for the report column, its header and the line panel, so that each character has the same
// width and lines up with the ruler.
QFont fuente_fija() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

// Two lines of a ruler over `ancho` positions: the tens, then the units.
QString regla(int ancho) {
    // For ancho 12 the tens line is nine spaces, "1", then two spaces, and the units line is
    // "123456789012". The tens line holds only the last digit of the tens, so position 100 shows
    // "0".
    QString decenas, unidades;
    for (int p = 1; p <= ancho; ++p) {
        decenas += p % 10 == 0 ? QString::number(p / 10 % 10) : QStringLiteral(" ");
        unidades += QString::number(p % 10);
    }
    return decenas + QChar('\n') + unidades;
}

}  // namespace

// A flat table: any valid parent has no children.
int FilasInforme::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(visor_.filas());
}

int FilasInforme::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnas;
}

QVariant FilasInforme::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto fila = static_cast<std::size_t>(index.row());
    // Checked before the display filter so the report column alone gets the fixed font; every
    // other role and column gets the view's default.
    if (role == Qt::FontRole && index.column() == kTexto) return fuente_fija();
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case kTexto:
            return platform::qt_text_cp1252(std::string(visor_.texto(fila)));
        case kCampo:
            return platform::qt_text(visor_.campo_numero(fila));
        case kNombre:
            return platform::qt_text(visor_.campo_nombre(fila));
        case kPosiciones:
            return platform::qt_text(visor_.campo_posiciones(fila));
    }
    return {};
}

// The vertical header is hidden, so only horizontal sections are answered.
QVariant FilasInforme::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::FontRole && section == kTexto) return fuente_fija();
    if (role != Qt::DisplayRole) return {};
    switch (section) {
        case kTexto:
            // The header of the report column is the report's own heading, in the same fixed font
            // so that it lines up with the rows.
            return platform::qt_text_cp1252(std::string(visor_.encabezado()));
        case kCampo:
            return QStringLiteral("Campo");
        case kNombre:
            return QStringLiteral("Nombre del campo");
        case kPosiciones:
            return QStringLiteral("Posiciones");
    }
    return {};
}

VisorInformeView::VisorInformeView(VisorInforme& visor, QWidget* parent)
    : QDialog(parent), visor_(visor) {
    setObjectName(QStringLiteral("visor_informe"));
    setWindowTitle(QStringLiteral("Informe de errores"));
    setModal(true);

    auto* resumen = new QLabel(platform::qt_text(visor_.resumen()), this);
    resumen->setObjectName(QStringLiteral("resumen"));
    resumen->setWordWrap(true);
    resumen->setTextInteractionFlags(Qt::TextSelectableByMouse);

    filas_ = new FilasInforme(visor_, this);
    tabla_ = new QTableView(this);
    tabla_->setObjectName(QStringLiteral("hallazgos"));
    tabla_->setModel(filas_);
    tabla_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabla_->setSelectionMode(QAbstractItemView::SingleSelection);
    tabla_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla_->setWordWrap(false);
    tabla_->setShowGrid(false);
    tabla_->verticalHeader()->hide();
    // Fixed row heights and column widths: nothing is measured row by row,
    // so a report of any length opens at once.
    const QFontMetrics fija(fuente_fija());
    // Each row is one line of the fixed font plus 6 pixels.
    tabla_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tabla_->verticalHeader()->setDefaultSectionSize(fija.height() + 6);
    tabla_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    tabla_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The report's column as wide as its header and first lines (the widest
    // of the first thousand), within reason.
    std::size_t columnas = visor_.encabezado().size();
    for (std::size_t f = 0; f < std::min<std::size_t>(visor_.filas(), 1000); ++f)
        columnas = std::max(columnas, visor_.texto(f).size());
    // With a 50-character heading and a longest early line of 80, the column is 82 'M' wide;
    // anything past 158 characters is capped at 160.
    columnas = std::min<std::size_t>(columnas + 2, 160);
    tabla_->setColumnWidth(kTexto,
                           fija.horizontalAdvance(QString(static_cast<int>(columnas), QChar('M'))));
    // "Campo" plus 24 pixels; the name column takes 24 'M' of the dialog font, and the last column
    // fills the rest.
    tabla_->setColumnWidth(kCampo, fontMetrics().horizontalAdvance(QStringLiteral("Campo")) + 24);
    tabla_->setColumnWidth(kNombre, fontMetrics().horizontalAdvance(QString(24, QChar('M'))));
    tabla_->horizontalHeader()->setStretchLastSection(true);

    titulo_linea_ = new QLabel(this);
    titulo_linea_->setObjectName(QStringLiteral("titulo_linea"));
    titulo_linea_->setWordWrap(true);
    linea_ = new QPlainTextEdit(this);
    linea_->setObjectName(QStringLiteral("linea"));
    linea_->setReadOnly(true);
    linea_->setLineWrapMode(QPlainTextEdit::NoWrap);
    linea_->setFont(fuente_fija());
    // Room for four line spacings of the fixed font plus the frame, enough for the two ruler lines
    // and the declaration line.
    linea_->setFixedHeight(fija.lineSpacing() * 4 + 2 * linea_->frameWidth() + 24);
    valores_ = new QLabel(this);
    valores_->setObjectName(QStringLiteral("valores"));
    valores_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The search bar, shown by Ctrl+F.
    barra_buscar_ = new QWidget(this);
    buscar_ = new QLineEdit(barra_buscar_);
    buscar_->setObjectName(QStringLiteral("buscar"));
    buscar_->setPlaceholderText(QStringLiteral("Texto a buscar"));
    auto* siguiente = new QPushButton(QStringLiteral("&Siguiente"), barra_buscar_);
    auto* anterior = new QPushButton(QStringLiteral("&Anterior"), barra_buscar_);
    // Enter in the search box searches once; no button of the viewer is a
    // default button.
    siguiente->setAutoDefault(false);
    anterior->setAutoDefault(false);
    sin_hallazgo_ = new QLabel(barra_buscar_);
    sin_hallazgo_->setObjectName(QStringLiteral("sin_hallazgo"));
    auto* b = new QHBoxLayout(barra_buscar_);
    b->setContentsMargins(0, 0, 0, 0);
    auto* etiqueta = new QLabel(QStringLiteral("&Buscar:"), barra_buscar_);
    etiqueta->setBuddy(buscar_);
    b->addWidget(etiqueta);
    b->addWidget(buscar_, 1);
    b->addWidget(siguiente);
    b->addWidget(anterior);
    b->addWidget(sin_hallazgo_, 1);
    // Stays hidden until Ctrl+F, or until a search is asked for with an empty box.
    barra_buscar_->hide();

    auto* guardar = new QPushButton(QStringLiteral("&Guardar como…"), this);
    guardar->setObjectName(QStringLiteral("guardar"));
    guardar->setAutoDefault(false);
    auto* cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("cerrar"));
    cerrar->setAutoDefault(false);
    auto* pie = new QHBoxLayout;
    pie->addStretch();
    pie->addWidget(guardar);
    pie->addWidget(cerrar);

    auto* todo = new QVBoxLayout(this);
    todo->addWidget(resumen);
    todo->addWidget(tabla_, 1);
    todo->addWidget(barra_buscar_);
    todo->addWidget(titulo_linea_);
    todo->addWidget(linea_);
    todo->addWidget(valores_);
    todo->addLayout(pie);
    resize(1100, 680);

    // Every change of the current row, by mouse, keys or elegir, refreshes the line panel; an
    // invalid index leaves it as it was.
    connect(tabla_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& actual) {
                if (actual.isValid()) mostrar_linea(static_cast<std::size_t>(actual.row()));
            });
    connect(guardar, &QPushButton::clicked, this, [this] { guardar_como(); });
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    connect(buscar_, &QLineEdit::returnPressed, this, [this] { buscar_siguiente(); });
    connect(siguiente, &QPushButton::clicked, this, [this] { buscar_siguiente(); });
    connect(anterior, &QPushButton::clicked, this, [this] { buscar_siguiente(true); });
    auto* abrir_busqueda = new QShortcut(QKeySequence::Find, this);
    connect(abrir_busqueda, &QShortcut::activated, this, [this] {
        barra_buscar_->show();
        buscar_->setFocus();
        buscar_->selectAll();
    });
    connect(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, this,
            [this] { buscar_siguiente(); });
    connect(new QShortcut(QKeySequence::FindPrevious, this), &QShortcut::activated, this,
            [this] { buscar_siguiente(true); });

    // Even an empty report goes through mostrar_linea, so the panel below the table is given its
    // text.
    if (visor_.filas() > 0) {
        elegir(0);
    } else {
        mostrar_linea(0);
    }
    tabla_->setFocus();
}

// mostrar_linea is also called directly because setCurrentIndex on a row that is already current
// emits no currentRowChanged.
void VisorInformeView::elegir(std::size_t fila) {
    const QModelIndex i = filas_->index(static_cast<int>(fila), kTexto);
    tabla_->setCurrentIndex(i);
    tabla_->scrollTo(i);
    mostrar_linea(fila);
}

void VisorInformeView::buscar_siguiente(bool atras) {
    // With nothing to search for, Find Next and Find Previous just open the bar and focus the box.
    if (buscar_->text().isEmpty()) {
        barra_buscar_->show();
        buscar_->setFocus();
        return;
    }
    // The search starts from the current row; without one it starts from the last row when going
    // forward and from row 0 when going back.
    const int actual = tabla_->currentIndex().isValid() ? tabla_->currentIndex().row() : -1;
    const std::size_t desde =
        actual < 0 ? (atras ? 0 : visor_.filas() - 1) : static_cast<std::size_t>(actual);
    const auto fila = visor_.buscar(platform::utf8_of(buscar_->text()), desde, atras);
    if (fila) {
        sin_hallazgo_->clear();
        elegir(*fila);
    } else {
        // When nothing is found the selection and line panel stay as they were; only the label
        // changes.
        sin_hallazgo_->setText(QStringLiteral("No se encontró «%1».").arg(buscar_->text()));
    }
}

void VisorInformeView::mostrar_linea(std::size_t fila) {
    // Old marks are cleared first so a row without a span does not keep the previous row's
    // highlight.
    linea_->setExtraSelections({});
    const Hallazgo* h = visor_.hallazgo(fila);
    // Without a finding for the row, the title tells whether the report is empty or only its text
    // is known, and the line panel is hidden.
    if (!h) {
        titulo_linea_->setText(visor_.filas() == 0
                                   ? QStringLiteral("El informe no tiene errores.")
                                   : QStringLiteral("Sólo se conoce el texto del informe."));
        linea_->clear();
        linea_->setVisible(false);
        valores_->clear();
        return;
    }
    valores_->setText(
        QStringLiteral("Valor esperado: «%1»    Valor informado: «%2»")
            .arg(platform::qt_text_cp1252(h->esperado), platform::qt_text_cp1252(h->informado)));
    QString titulo = QStringLiteral("Línea %1 de la declaración").arg(h->linea);
    if (const auto c = visor_.campo(fila)) {
        titulo +=
            QStringLiteral(", campo %1 %2").arg(c->numero).arg(platform::qt_text_cp1252(c->nombre));
        // A field at 15 with length 8 reads "posiciones 15-22"; a length of 0 leaves the positions
        // out.
        if (c->largo > 0)
            titulo +=
                QStringLiteral(", posiciones %1-%2").arg(c->desde).arg(c->desde + c->largo - 1);
    }
    // The report was opened without its declaration: the title explains why and no line is shown.
    if (!visor_.con_declaracion()) {
        titulo_linea_->setText(titulo + QStringLiteral(". ") +
                               platform::qt_text(visor_.sin_declaracion()));
        linea_->clear();
        linea_->setVisible(false);
        return;
    }
    const auto l = visor_.linea(fila);
    if (!l) {
        titulo_linea_->setText(titulo + QStringLiteral(": la declaración no tiene esa línea."));
        linea_->clear();
        linea_->setVisible(false);
        return;
    }
    // The line was cut; the title gives how many characters are shown.
    if (l->recortada)
        titulo += QStringLiteral(" (se muestran sus primeros %1 caracteres)").arg(l->texto.size());
    titulo_linea_->setText(titulo);

    const QString texto = platform::qt_text_cp1252(l->texto);
    // fin is the span's last position, counted from 1. The ruler covers whichever is longer, the
    // line or the span: a 10-character line with a span of 15-22 gets a 22-position ruler.
    const int fin = l->largo > 0 ? l->desde + l->largo - 1 : 0;
    const int ancho = std::max<int>(static_cast<int>(texto.size()), fin);
    linea_->setPlainText(regla(ancho) + QChar('\n') + texto);
    linea_->setVisible(true);

    // The field's span, marked in the ruler and in the line.
    if (l->largo > 0) {
        QList<QTextEdit::ExtraSelection> marcas;
        QTextCharFormat formato;
        formato.setBackground(QColor(255, 214, 0));
        formato.setForeground(Qt::black);
        // Block 0 is the tens, block 1 the units and block 2 the declaration line; the span is
        // marked on the last two. The selection runs from offset desde-1 up to but not including
        // fin, so it covers positions desde to fin. Offsets are clamped to the block's text. On
        // the 10-character line above both ends clamp to 10 and the line gets no mark.
        for (int bloque : {1, 2}) {
            QTextBlock b = linea_->document()->findBlockByNumber(bloque);
            const int desde = std::min(l->desde - 1, b.length() - 1);
            const int hasta = std::min(fin, b.length() - 1);
            if (hasta <= desde) continue;
            QTextCursor c(b);
            c.setPosition(b.position() + desde);
            c.setPosition(b.position() + hasta, QTextCursor::KeepAnchor);
            marcas.append({c, formato});
        }
        linea_->setExtraSelections(marcas);
        // Brings the span into view: its end first, then its start.
        QTextCursor c(linea_->document()->findBlockByNumber(2));
        c.setPosition(c.block().position() + std::min(fin, c.block().length() - 1));
        linea_->setTextCursor(c);
        linea_->ensureCursorVisible();
        c.setPosition(c.block().position() + std::min(l->desde - 1, c.block().length() - 1));
        linea_->setTextCursor(c);
        linea_->ensureCursorVisible();
    }
}

void VisorInformeView::guardar_como() {
    const QString destino = QFileDialog::getSaveFileName(
        this, QStringLiteral("Guardar como…"), QStringLiteral("errores.txt"),
        QStringLiteral("Archivos de texto (*.txt);;Todos los archivos (*)"));
    // An empty name means the dialog was cancelled.
    if (destino.isEmpty()) return;
    std::error_code ec;
    if (visor_.guardar_como(platform::utf8_of(destino), ec)) return;
    // The error code becomes a number and a description, shown after the file name.
    const platform::RuntimeError e = platform::RuntimeError::from(ec);
    platform::QtPort(this).message("No se ha podido grabar el archivo " +
                                       platform::utf8_of(destino) + "\r" +
                                       std::to_string(e.number) + ":" + e.description,
                                   "Guardar como", platform::Buttons::ok, platform::Icon::critical);
}

bool Mostrar_Informe(QWidget* parent, DatosInforme datos) {
    // vista holds a reference to visor; being declared later, vista is destroyed first.
    VisorInforme visor;
    std::error_code ec;
    if (!visor.abrir(std::move(datos), ec)) return false;
    VisorInformeView vista(visor, parent);
    // The dialog's size of 1100 by 680 is fitted to the screen before it is shown.
    platform::fit_to_screen(vista);
    vista.exec();
    return true;
}

}  // namespace orvex
