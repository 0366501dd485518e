/*
 * Builds the generator dialog and connects it to a Generador, which holds the state the widgets
 * show: the form and year lists, the chosen indexes, the file text, the enabled flags and the
 * open-file mark. Each widget event calls a logic handler, then refrescar copies the logic's state
 * back into the widgets, so the logic stays the single source of what is shown. In the other
 * direction, conectar gives the logic hooks (pump, progreso, estado, etapa, mostrar_informe) that
 * it calls during long work to repaint, report progress and show the report. The constructor must
 * build every widget before conectar and the tab order use the member pointers.
 */
#include "generador_view.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/qt_port.hpp"
#include "visor_informe_view.hpp"

namespace orvex {

namespace {

// Sets the object name so that findChild can find the label by it; `ajustar` turns on word wrap
// for the long instruction texts.
QLabel* etiqueta(QWidget* parent, const char* nombre, const QString& texto, bool ajustar = false) {
    auto* l = new QLabel(texto, parent);
    l->setObjectName(QString::fromLatin1(nombre));
    l->setWordWrap(ajustar);
    return l;
}

// A titled group box named like the labels, so its children can be found by name.
QGroupBox* marco(QWidget* parent, const char* nombre, const QString& titulo) {
    auto* g = new QGroupBox(titulo, parent);
    g->setObjectName(QString::fromLatin1(nombre));
    return g;
}

// The user's settings: ~/.config/orvex/orvex.conf.
const QString kAjustes = QStringLiteral("orvex");

// Text of the three down-arrow labels between the steps in column 0.
const QString kFlechaAbajo = QStringLiteral("   |   \\/");

// The instruction labels of "LEER ESTAS INSTRUCCIONES ", in their order.
const std::pair<const char*, const char*> kInstrucciones[] = {
    {"Label19",
     "- Todos lor registros deben tener el Mismo Largo y deben incluirse todos los tipo de "
     "registros que se indican (1,2 y 3)"},
    {"Label14",
     "- Registro Tipo 3 (Cuadro de Resumen de la declaración ): Código de Presentación debe ser M "
     "y Fecha de Presentación: Fecha 00   0000"},
    {"Label3",
     "- Registro Tipo 1 (Datos de la Declaración y del Declarante) ,el código de Presentación debe "
     "ser igual a M"},
    {"Label17", "- Los datos FECHAS y no corresponde su llenado, deberan grabarse como  01011900"},
    {"Label5",
     "- FOLIO es EERRRnn, donde EE=80,RRR=2,3 y 4 Dígito RUT Declarante(de izquierda a "
     "derecha),nn=correlativo, se inicia en 01"},
    {"Label12",
     "- Registro Tipo 2 (Datos de los Declarados), todas las líneas deben tener el mismo Número de "
     "Formulario, Código de Presentación (igual a M), Número de Folio, Tipo de Declaración y Rut "
     "del Declarante."},
    {"Label11", "- Todas las letras \"K\" deben estar MAYUSCULA."},
    {"Label10",
     "- Los datos ALFANUMERICOS deben estar alineados a la izquierda y rellenos con blancos por la "
     "derecha."},
    {"Label9",
     "- Los datos ALFABETICOS deben estar en mayúscula, alineados a la izquierda y rellenos con "
     "blancos por la derecha."},
    {"Label7",
     "- Los datos NUMERICOS  debe ser enteros alineados a la derecha y rellenos con ceros por la "
     "izquierda."},
    {"Label8", "- El Archivo generado por el Declarante, no debe incluir el REGISTRO 0  "},
};

// Contains accented letters, so it is turned into a QString with fromUtf8 rather than as Latin-1.
const char* kCierre =
    "Una vez generado el Archivo para Internet sin errores, ingrese al menú \"Declaraciones "
    "Juradas\" del sitio web de KAV, elija la opción \"Envío de Declaraciones Juradas "
    "Mediante Software\", vaya a la subcarpeta GEN_2018/zip y envíe el archivo desde allí.";

}  // namespace

// Builds the layout, loads the saved folder, then connects signals. conectar and the tab order
// need the widget pointers that the construir_ methods set, so they must run last.
GeneradorView::GeneradorView(Generador& logica, QWidget* parent)
    : QDialog(parent), logica_(logica) {
    setObjectName(QStringLiteral("Generador"));
    setWindowTitle(QStringLiteral("GENERADOR DE ARCHIVO AT 2018. (V.1.6)"));
    setModal(true);

    // The steps on the left, the instructions on the right, the footer below.
    auto* cuerpo = new QHBoxLayout;
    // Stretch factors 5 and 3 split the extra width 5:3 between the steps and the instructions.
    cuerpo->addLayout(construir_pasos(), 5);
    cuerpo->addWidget(construir_instrucciones(), 3);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(cuerpo, 1);
    todo->addLayout(construir_pie());
    resize(1040, 700);
    setAcceptDrops(true);
    txt_archivo_->setAcceptDrops(false);  // a dropped file goes to the window
    // Gives the logic the folder that recordar_carpeta saved in an earlier run; an absent key
    // yields an empty string and so an empty path.
    logica_.carpeta_ultima = platform::utf8_of(
        QSettings(kAjustes, kAjustes).value(QStringLiteral("Generador/carpeta")).toString());
    conectar();

    // Tab goes through the controls in the order they read: the steps top to
    // bottom, left to right, then "Salir".
    QWidget* orden[] = {ListDj_,     CmbAnot_,    txt_archivo_,  cmd_buscar_, Cmd_Generar_,
                        Opt_FmtReg_, Opt_SetVal_, Opt_InstGral_, Cmd_Editar_, CmdSalir_};
    // Chains each widget to the one before it: ten widgets take nine setTabOrder calls, starting
    // at index 1.
    for (std::size_t i = 1; i < std::size(orden); ++i) setTabOrder(orden[i - 1], orden[i]);
}

// The three steps, top to bottom with arrows between them, and the closing
// instruction.
QGridLayout* GeneradorView::construir_pasos() {
    // Step 1: form and tax year.
    auto* Frame7 = marco(this, "Frame7", QStringLiteral("Seleccionar un Formulario"));
    ListDj_ = new QListWidget(Frame7);
    ListDj_->setObjectName(QStringLiteral("ListDj"));
    lblglosaform_ = etiqueta(Frame7, "lblglosaform", QString(), true);
    auto* f7 = new QVBoxLayout(Frame7);
    f7->addWidget(ListDj_);
    f7->addWidget(lblglosaform_);

    auto* Frame8 = marco(this, "Frame8", QStringLiteral("Seleccionar Año Tributario"));
    CmbAnot_ = new QComboBox(Frame8);
    CmbAnot_->setObjectName(QStringLiteral("CmbAnot"));
    CmbAnot_->setEditable(false);
    auto* f8 = new QVBoxLayout(Frame8);
    f8->addWidget(etiqueta(Frame8, "Label18", QStringLiteral("Año Tributario")));
    f8->addWidget(CmbAnot_);
    f8->addStretch();

    // Step 2: the declaration file, and the review.
    auto* Frame5 = marco(this, "Frame5", QStringLiteral("Seleccionar un Archivo"));
    txt_archivo_ = new QLineEdit(Frame5);
    txt_archivo_->setObjectName(QStringLiteral("txt_archivo"));
    cmd_buscar_ = new QPushButton(QStringLiteral("&Explorar"), Frame5);
    cmd_buscar_->setObjectName(QStringLiteral("cmd_buscar"));
    cmd_buscar_->setAutoDefault(false);
    auto* f5 = new QHBoxLayout(Frame5);
    f5->addWidget(txt_archivo_, 1);
    f5->addWidget(cmd_buscar_);
    Cmd_Generar_ =
        new QPushButton(QStringLiteral("&Revisar y Generar Archivo para Internet"), this);
    Cmd_Generar_->setObjectName(QStringLiteral("Cmd_Generar"));
    Cmd_Generar_->setAutoDefault(false);

    // Step 3: reference documents.
    auto* Frame1 = marco(this, "Frame1", QStringLiteral("Seleccionar un Documento"));
    Opt_FmtReg_ = new QRadioButton(QStringLiteral("Formato de Registros"), Frame1);
    Opt_FmtReg_->setObjectName(QStringLiteral("Opt_FmtReg"));
    Opt_SetVal_ = new QRadioButton(QStringLiteral("Validaciones de Formato"), Frame1);
    Opt_SetVal_->setObjectName(QStringLiteral("Opt_SetVal"));
    Opt_InstGral_ = new QRadioButton(QStringLiteral("Instrucciones Generales"), Frame1);
    Opt_InstGral_->setObjectName(QStringLiteral("Opt_InstGral"));
    Cmd_Editar_ = new QPushButton(QStringLiteral("E&ditar"), Frame1);
    Cmd_Editar_->setObjectName(QStringLiteral("Cmd_Editar"));
    Cmd_Editar_->setAutoDefault(false);
    auto* f1 = new QGridLayout(Frame1);
    f1->addWidget(Opt_FmtReg_, 0, 0);
    f1->addWidget(Opt_SetVal_, 1, 0);
    f1->addWidget(Opt_InstGral_, 2, 0);
    f1->addWidget(Cmd_Editar_, 1, 1);

    auto* Label4 = etiqueta(this, "Label4", QString::fromUtf8(kCierre), true);

    auto* pasos = new QGridLayout;
    pasos->addWidget(Frame7, 0, 0);
    // Column 1 holds only the horizontal arrows between the step in column 0 and the one in column
    // 2.
    pasos->addWidget(etiqueta(this, "Label6", QStringLiteral("-------->")), 0, 1, Qt::AlignCenter);
    pasos->addWidget(Frame8, 0, 2);
    pasos->addWidget(etiqueta(this, "Label1", kFlechaAbajo), 1, 0, Qt::AlignHCenter);
    pasos->addWidget(Frame5, 2, 0);
    pasos->addWidget(etiqueta(this, "Label15", QStringLiteral("------>")), 2, 1, Qt::AlignCenter);
    pasos->addWidget(Cmd_Generar_, 2, 2);
    pasos->addWidget(etiqueta(this, "Label2", kFlechaAbajo), 3, 0, Qt::AlignHCenter);
    pasos->addWidget(Frame1, 4, 0);
    pasos->addWidget(etiqueta(this, "Label16", kFlechaAbajo), 5, 0, Qt::AlignHCenter);
    // The closing instruction spans row 6 across all three columns.
    pasos->addWidget(Label4, 6, 0, 1, 3);
    pasos->setColumnStretch(0, 1);
    // Keeps column 2 about as wide as the generate button; column 0 takes the extra width through
    // its stretch.
    Frame8->setMaximumWidth(Cmd_Generar_->sizeHint().width() + 20);
    pasos->setRowStretch(0, 1);

    return pasos;
}

QGroupBox* GeneradorView::construir_instrucciones() {
    auto* Frame2 =
        marco(this, "Frame2", QStringLiteral("Instrucciones para poder Construir los Archivos"));
    auto* Frame3 = marco(Frame2, "Frame3", QStringLiteral("LEER ESTAS INSTRUCCIONES "));
    auto* f3 = new QVBoxLayout(Frame3);
    // Each pair gives a label its object name and its text, in the order of the array.
    for (const auto& [nombre, texto] : kInstrucciones)
        f3->addWidget(etiqueta(Frame3, nombre, QString::fromUtf8(texto), true));
    f3->addStretch();
    auto* f2 = new QVBoxLayout(Frame2);
    f2->addWidget(Frame3);

    return Frame2;
}

// The picture, the open-file mark, progress and status, and "Salir".
QHBoxLayout* GeneradorView::construir_pie() {
    prueba_ = new QLineEdit(this);
    prueba_->setObjectName(QStringLiteral("prueba"));
    prueba_->setReadOnly(true);
    prueba_->setMaximumWidth(60);
    prueba_->setFocusPolicy(Qt::ClickFocus);  // a mark to read, not a stop of the Tab key
    auto* Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedSize(32, 32);
    CmdSalir_ = new QPushButton(QStringLiteral("&Salir"), this);
    CmdSalir_->setObjectName(QStringLiteral("CmdSalir"));
    CmdSalir_->setAutoDefault(false);
    progreso_ = new QProgressBar(this);
    progreso_->setObjectName(QStringLiteral("progreso"));
    // A scale of 0 to 1000, matching the per-mille value mostrar_progreso computes.
    progreso_->setRange(0, 1000);
    progreso_->setTextVisible(false);
    // Hidden until a stage starts: mostrar_etapa shows it and generar hides it again.
    progreso_->setVisible(false);
    estado_ = etiqueta(this, "estado", QString());

    auto* pie = new QHBoxLayout;
    pie->addWidget(Picture1);
    pie->addWidget(prueba_);
    pie->addWidget(progreso_, 1);
    pie->addWidget(estado_, 1);
    pie->addStretch();
    pie->addWidget(CmdSalir_);

    return pie;
}

// The widgets' events to the logic's handlers, and the logic's hooks for long work.
void GeneradorView::conectar() {
    // A choice by mouse or keys selects the entry; the focus alone only marks it.
    connect(ListDj_, &QListWidget::itemSelectionChanged, this, [this] {
        // currentRow is -1 when no row is current; after the handler, refrescar shows the logic's
        // new flags and texts.
        logica_.ListDj_Click(ListDj_->currentRow());
        refrescar();
    });
    connect(CmbAnot_, &QComboBox::activated, this, [this](int i) {
        logica_.CmbAnot_Click(i);
        refrescar();
    });
    connect(cmd_buscar_, &QPushButton::clicked, this, [this] {
        logica_.cmd_buscar_Click();
        recordar_carpeta();
        refrescar();
    });
    // textEdited fires only for the user's edits, not for setText in refrescar, so refreshing does
    // not feed the text back into the handler.
    connect(txt_archivo_, &QLineEdit::textEdited, this,
            [this](const QString& t) { logica_.txt_archivo_Change(platform::utf8_of(t)); });
    connect(Opt_FmtReg_, &QRadioButton::clicked, this, [this] {
        logica_.Opt_Click(Generador::Documento::formato_registros);
        refrescar();
    });
    connect(Opt_SetVal_, &QRadioButton::clicked, this, [this] {
        logica_.Opt_Click(Generador::Documento::validaciones);
        refrescar();
    });
    connect(Opt_InstGral_, &QRadioButton::clicked, this, [this] {
        logica_.Opt_Click(Generador::Documento::instrucciones);
        refrescar();
    });
    // No refrescar here: this handler changes none of the state the widgets show.
    connect(Cmd_Editar_, &QPushButton::clicked, this, [this] { logica_.Cmd_Editar_Click(); });
    connect(Cmd_Generar_, &QPushButton::clicked, this, [this] { generar(); });
    connect(CmdSalir_, &QPushButton::clicked, this, [this] {
        logica_.CmdSalir_Click();
        // reject ends the dialog's exec, which returns control to the code that opened the window.
        reject();
    });
    // These three filters feed eventFilter, which handles Down, the keys of the file box, and loss
    // of focus.
    CmbAnot_->installEventFilter(this);
    txt_archivo_->installEventFilter(this);
    ListDj_->installEventFilter(this);

    // Long work keeps the window painted but takes no input meanwhile.
    logica_.pump = [] {
        // One timer shared by every call: events run at most about every 30 ms. The first call
        // always runs them, since the timer is not valid yet.
        static QElapsedTimer ultimo;
        if (!ultimo.isValid() || ultimo.elapsed() > 30) {
            // Repaints and timers run, but clicks and keys wait until control returns to the event
            // loop.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            ultimo.restart();
        }
    };
    logica_.progreso = [this](std::uint64_t hecho, std::uint64_t total) {
        mostrar_progreso(hecho, total);
    };
    logica_.estado = [this](const std::string& texto) {
        // An empty text puts back the current stage's text, or clears the label once generar has
        // emptied texto_etapa_.
        estado_->setText(texto.empty() ? texto_etapa_ : platform::qt_text(texto));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    logica_.etapa = [this](Etapa etapa) { mostrar_etapa(etapa); };
    logica_.mostrar_informe = [this](DatosInforme datos) {
        Mostrar_Informe(this, std::move(datos));
    };
}

void GeneradorView::recordar_carpeta() {
    // With no folder known, the saved setting is left as it was.
    if (logica_.carpeta_ultima.empty()) return;
    QSettings(kAjustes, kAjustes)
        .setValue(QStringLiteral("Generador/carpeta"),
                  platform::qt_text(logica_.carpeta_ultima.string()));
}

namespace {
// The one local file of a drag, or empty.
QString archivo_arrastrado(const QMimeData* datos) {
    // Only a drag of exactly one URL counts; several files, or a non-local URL, give an empty
    // string and the drop is refused.
    if (!datos || !datos->hasUrls() || datos->urls().size() != 1) return {};
    const QUrl url = datos->urls().front();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}
}  // namespace

// Accepting here is what lets dropEvent be called at all.
void GeneradorView::dragEnterEvent(QDragEnterEvent* event) {
    // Not while the job runs: the window takes no input meanwhile.
    if (!trabajando_ && logica_.cmd_buscar_enabled &&
        !archivo_arrastrado(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void GeneradorView::dropEvent(QDropEvent* event) {
    const QString archivo = archivo_arrastrado(event->mimeData());
    // Checks the same conditions again at drop time, since they may have changed since the drag
    // entered.
    if (trabajando_ || archivo.isEmpty() || !logica_.cmd_buscar_enabled) return;
    event->acceptProposedAction();
    logica_.Archivo_Soltado(platform::utf8_of(archivo));
    recordar_carpeta();
    refrescar();
}

void GeneradorView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter presses the button that has the focus, as Space does;
            // elsewhere it does nothing (there is no default button).
            if (auto* b = qobject_cast<QAbstractButton*>(focusWidget()); b && b->isEnabled())
                b->click();
            event->accept();
            return;
        // Swallowed so that QDialog's default handling does not close the window on Escape; only
        // Salir closes it.
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            // Other keys go through QDialog's normal handling.
            QDialog::keyPressEvent(event);
    }
}

bool GeneradorView::eventFilter(QObject* watched, QEvent* event) {
    // Applies only while the logic has no form chosen (ListDj_indice below 0) and the list has at
    // least one entry.
    if (watched == ListDj_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && logica_.ListDj_indice < 0 &&
        ListDj_->count() > 0) {
        // With nothing chosen, the first Down chooses the first form (the
        // list's current row may already stand on it without choosing it).
        ListDj_->setCurrentRow(0);
        // Consumes the key, so the list does not also move its own current row.
        return true;
    }
    if (watched == txt_archivo_ && event->type() == QEvent::KeyPress) {
        // The handler sees the text before the key takes effect.
        logica_.txt_archivo_Change(platform::utf8_of(txt_archivo_->text()));
        logica_.txt_archivo_KeyPress();
        refrescar();
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == txt_archivo_) {
            logica_.txt_archivo_Change(platform::utf8_of(txt_archivo_->text()));
            logica_.txt_archivo_LostFocus();
        } else if (watched == CmbAnot_) {
            logica_.CmbAnot_LostFocus();
        }
        refrescar();
    }
    // The base result lets every event except the Down above reach its widget.
    return QDialog::eventFilter(watched, event);
}

void GeneradorView::refrescar() {
    // The lists are rebuilt only when their counts differ from the logic's; the blocker stops
    // clear and addItem from firing itemSelectionChanged back into ListDj_Click.
    if (ListDj_->count() != static_cast<int>(logica_.ListDj.size())) {
        QSignalBlocker bloqueo(ListDj_);
        ListDj_->clear();
        for (const auto& e : logica_.ListDj) ListDj_->addItem(platform::qt_text_cp1252(e));
    }
    if (CmbAnot_->count() != static_cast<int>(logica_.CmbAnot.size())) {
        QSignalBlocker bloqueo(CmbAnot_);
        CmbAnot_->clear();
        for (const auto& a : logica_.CmbAnot) CmbAnot_->addItem(platform::qt_text_cp1252(a));
    }
    {
        // Always set from the logic; the blocker keeps the programmatic change from emitting
        // signals.
        QSignalBlocker bloqueo(CmbAnot_);
        CmbAnot_->setCurrentIndex(logica_.CmbAnot_indice);
    }
    lblglosaform_->setText(platform::qt_text_cp1252(logica_.lblglosaform));
    CmbAnot_->setEnabled(logica_.CmbAnot_enabled);
    // Compared first because setText moves the cursor to the end, which would disturb typing when
    // the text is unchanged.
    if (platform::utf8_of(txt_archivo_->text()) != logica_.txt_archivo)
        txt_archivo_->setText(platform::qt_text(logica_.txt_archivo));
    cmd_buscar_->setEnabled(logica_.cmd_buscar_enabled);
    Cmd_Generar_->setEnabled(logica_.Cmd_Generar_enabled);
    Cmd_Editar_->setEnabled(logica_.Cmd_Editar_enabled);
    prueba_->setText(platform::qt_text(logica_.prueba));
}

// Review and build show their share done; 7-Zip tells nothing, so packing
// shows a busy bar, which the event pump keeps moving while it runs.
void GeneradorView::mostrar_etapa(Etapa etapa) {
    switch (etapa) {
        case Etapa::revision:
            texto_etapa_ = QStringLiteral("Revisando…");
            progreso_->setRange(0, 1000);
            progreso_->setTextVisible(true);
            break;
        case Etapa::generacion:
            texto_etapa_ = QStringLiteral("Generando archivo…");
            progreso_->setRange(0, 1000);
            progreso_->setTextVisible(true);
            break;
        case Etapa::compresion:
            texto_etapa_ = QStringLiteral("Comprimiendo…");
            // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a share.
            progreso_->setRange(0, 0);
            progreso_->setTextVisible(false);
            break;
    }
    progreso_->setValue(0);
    progreso_->setVisible(true);
    estado_->setText(texto_etapa_);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void GeneradorView::mostrar_progreso(std::uint64_t hecho, std::uint64_t total) {
    // Progress that arrives before any stage shows the bar in the review stage.
    if (!progreso_->isVisible()) mostrar_etapa(Etapa::revision);
    // A busy bar has maximum 0 and is left alone; total 0 is skipped, avoiding a division by zero.
    // Example: hecho 250 of total 1000 gives 250 * 1000 / 1000 = 250, a quarter of the bar.
    if (total > 0 && progreso_->maximum() > 0)
        progreso_->setValue(static_cast<int>(hecho * 1000 / total));
    prueba_->setText(platform::qt_text(logica_.prueba));
}

void GeneradorView::generar() {
    // Syncs the logic with the box's current text before the job, whatever the last event was.
    logica_.txt_archivo_Change(platform::utf8_of(txt_archivo_->text()));
    // True only while the blocking Cmd_Generar_Click runs, so drags that arrive through the pump's
    // repaints are refused.
    trabajando_ = true;
    logica_.Cmd_Generar_Click();
    trabajando_ = false;
    // Emptied so that a later estado call with empty text leaves the status label blank.
    texto_etapa_.clear();
    progreso_->setVisible(false);
    estado_->clear();
    refrescar();
}

}  // namespace orvex
