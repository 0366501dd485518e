// The editor's view as a whole: builds the windows (each in its own file),
// binds the fields' events to the logic and serves the screen the logic drives.
#include "vista.hpp"

#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include "pelmo/editor.hpp"
#include "platform/qt_port.hpp"
#include "platform/text.hpp"
#include "vista_comun.hpp"

namespace pelmo {

using namespace ui;

namespace {

// The key code the logic's KeyDown takes.
int codigo_tecla(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Left:
            return tecla::izquierda;
        case Qt::Key_Up:
            return tecla::arriba;
        case Qt::Key_Right:
            return tecla::derecha;
        case Qt::Key_Down:
            return tecla::abajo;
        case Qt::Key_PageUp:
            return tecla::re_pag;
        case Qt::Key_PageDown:
            return tecla::av_pag;
        case Qt::Key_End:
            return tecla::fin;
        case Qt::Key_Home:
            return tecla::inicio;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return tecla::enter;
        case Qt::Key_Tab:
            return tecla::tab;
        case Qt::Key_Escape:
            return tecla::esc;
        case Qt::Key_Backspace:
            return tecla::retroceso;
        default:
            return e->key() < 256 ? e->key() : 0;
    }
}

// The character the logic's KeyPress takes (Windows-1252), 0 for none.
int caracter(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return tecla::enter;
        case Qt::Key_Tab:
            return tecla::tab;
        case Qt::Key_Backspace:
            return tecla::retroceso;
        case Qt::Key_Delete:  // an editing key, not a character
            return 0;
        default:
            break;
    }
    if (e->text().isEmpty() || e->text().at(0).isNull() || e->text().at(0).unicode() < 32 ||
        e->text().at(0).unicode() == 127)
        return 0;
    const std::string b = platform::utf8_to_cp1252(platform::utf8_of(e->text().left(1)));
    return b.empty() ? 0 : static_cast<unsigned char>(b[0]);
}

}  // namespace

// ---- Input while the editor is busy ----

bool FiltroEntrada::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
            if (auto* w = qobject_cast<QWidget*>(watched); w && vista_.descarta_entrada(w))
                return true;
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

bool Vista::descarta_entrada(const QWidget* w) const {
    if (!editor_ || (editor_->marco.FormaLista && !editor_->ocupado)) return false;
    const QWidget* ventana = w->window();
    return ventana == marco_ || ventana == botones_ || ventana == leyenda_;
}

// ---- Construction ----

Vista::Vista() {
    marco_ = new MarcoVentana(*this);
    marco_->setObjectName(QStringLiteral("MDIFormDJ"));
    marco_->setWindowRole(QStringLiteral("MDIFormDJ"));
    marco_->setWindowTitle(QStringLiteral("F1827"));
    area_ = new QMdiArea(marco_);
    area_->setObjectName(QStringLiteral("MDIClient"));
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setBackground(QApplication::palette().brush(QPalette::Dark));
    marco_->setCentralWidget(area_);

    auto hija = [this](Ventana v, const char* nombre) {
        auto* contenido = new QWidget;
        contenido->setObjectName(QString::fromLatin1(nombre));
        auto* sub = area_->addSubWindow(contenido, Qt::FramelessWindowHint);
        sub->setObjectName(QString::fromLatin1(nombre) + QStringLiteral("_ventana"));
        sub->setOption(QMdiSubWindow::RubberBandMove, false);
        hijas_[v] = sub;
        return contenido;
    };
    construir_encabezado(hija(Ventana::frmHeader1832, "frmHeader1832"));
    construir_informados(hija(Ventana::frmInformados, "frmInformados"));
    construir_totales(hija(Ventana::frmTotales, "frmTotales"));
    construir_representante(hija(Ventana::frmRutRepresentateLegal, "frmRutRepresentateLegal"));
    QWidget* relleno = hija(Ventana::frmRelleno, "frmRelleno");
    relleno->setAutoFillBackground(false);
    hijas_[Ventana::frmRelleno]->setAttribute(Qt::WA_TranslucentBackground);
    hijas_[Ventana::frmRelleno]->setStyleSheet(QStringLiteral("background:transparent"));
    for (auto& [v, sub] : hijas_) sub->hide();
    construir_botones();
    construir_errores();

    qApp->installEventFilter(&filtro_);

    TKEy_.setObjectName(QStringLiteral("TKEy"));
    connect(&TKEy_, &QTimer::timeout, this, [this] {
        if (editor_) editor_->informados.TKEy_Timer();
    });
}

Vista::~Vista() {
    qApp->removeEventFilter(&filtro_);
    delete botones_;
    delete errores_;
    delete marco_;
}

QLineEdit* Vista::campo(QWidget* parent, const char* nombre, Foco foco, Rect r) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setGeometry(px(r));
    e->setFont(fuente(8.25));
    e->setTextMargins(1, 0, 1, 0);
    e->installEventFilter(this);
    if (foco.campo != Campo::ninguno) {
        focos_[e] = foco;
        connect(e, &QLineEdit::textEdited, this, [this, e, foco](const QString& t) {
            if (!editor_) return;
            const Caja* c = editor_->caja(foco);
            const QString antes = c ? platform::qt_text_cp1252(c->texto) : QString();
            // A typed character has passed the key rules already; anything
            // else (pasted, dropped) passes them here.
            const bool tecleado = tecla_aceptada_ >= 0 && t.size() == antes.size() + 1;
            tecla_aceptada_ = -1;
            if (!tecleado) filtra_pegado(e, foco, antes);
            editor_->Change(foco, platform::utf8_to_cp1252(platform::utf8_of(e->text())));
            refrescar();
        });
    } else {
        e->setEnabled(false);
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

void Vista::filtra_pegado(QLineEdit* e, Foco foco, const QString& antes) {
    const QString ahora = e->text();
    // The inserted part: what lies between the common start and end.
    qsizetype ini = 0;
    while (ini < antes.size() && ini < ahora.size() && antes[ini] == ahora[ini]) ++ini;
    qsizetype fin = 0;
    while (fin < antes.size() - ini && fin < ahora.size() - ini &&
           antes[antes.size() - 1 - fin] == ahora[ahora.size() - 1 - fin])
        ++fin;
    const QString insertado = ahora.mid(ini, ahora.size() - ini - fin);
    QString aceptado;
    for (QChar ch : insertado) {
        if (ch.unicode() < 32 || ch.unicode() == 127) continue;
        const std::string b = platform::utf8_to_cp1252(platform::utf8_of(QString(ch)));
        if (b.size() != 1) continue;
        int ascii = static_cast<unsigned char>(b[0]);
        if (ascii == tecla::enter || ascii == tecla::tab) continue;
        editor_->KeyPress(foco, ascii);
        if (ascii != 0) aceptado += platform::qt_text_cp1252(std::string(1, char(ascii)));
    }
    if (aceptado == insertado) return;
    const QString nuevo = ahora.left(ini) + aceptado + ahora.right(fin);
    e->setText(nuevo);
    e->setCursorPosition(int(ini + aceptado.size()));
}

void Vista::accion(Foco origen, const std::function<void()>& hacer) {
    if (!editor_) return;
    // Leaving the field for another window of the editor is leaving it.
    const Foco campo = editor_->foco;
    const bool en_campo = editor_->caja(campo) != nullptr;
    if (en_campo) {
        moviendo_foco_ = true;
        editor_->enfocar(origen);
        moviendo_foco_ = false;
    }
    hacer();
    refrescar();
    terminar_si_corresponde();
    if (editor_->terminado) return;
    // The field the user was in, unless the action moved the focus itself.
    if (en_campo && editor_->foco == origen) {
        moviendo_foco_ = true;
        editor_->enfocar(campo);
        moviendo_foco_ = false;
    }
    if (!editor_->frmLeyenda_visible) volver_al_marco();
}

void Vista::volver_al_marco() {
    marco_->raise();
    marco_->activateWindow();
    // The window manager may hand the activation to the window just clicked
    // after this request: asked once more.
    QTimer::singleShot(200, marco_, [this] {
        if (!marco_->isActiveWindow()) marco_->activateWindow();
    });
    if (QWidget* w = widget(editor_->foco)) {
        moviendo_foco_ = true;
        w->setFocus(Qt::OtherFocusReason);
        moviendo_foco_ = false;
    }
}

void Vista::enlazar(Editor& editor) {
    editor_ = &editor;
}

// ---- The screen the logic drives ----

QWidget* Vista::widget(Foco f) const {
    for (const auto& [w, foco] : focos_)
        if (foco == f) return static_cast<QWidget*>(w);
    return nullptr;
}

void Vista::DesplazaVentana(int t) {
    QScrollBar* v = area_->verticalScrollBar();
    QScrollBar* h = area_->horizontalScrollBar();
    switch (t) {
        case tecla::re_pag:
            v->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case tecla::av_pag:
            v->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case tecla::fin:
            v->triggerAction(QAbstractSlider::SliderToMaximum);
            break;
        case tecla::inicio:
            v->triggerAction(QAbstractSlider::SliderToMinimum);
            for (int k = 0; k < 12; ++k) h->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case tecla::izquierda:
            h->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case tecla::arriba:
            v->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case tecla::derecha:
            h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case tecla::abajo:
            v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        default:
            break;
    }
}

void Vista::enfocar(Foco f) {
    // The focus goes to the field before the refresh can hide the widget
    // that has it (the legal-basis list), so it never passes elsewhere.
    const bool antes = moviendo_foco_;
    moviendo_foco_ = true;
    QWidget* w = widget(f);
    if (w && w->isEnabled()) w->setFocus(Qt::OtherFocusReason);
    refrescar();
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    moviendo_foco_ = antes;
}

void Vista::colocar(Ventana v, Rect r) {
    QWidget* w = nullptr;
    if (v == Ventana::MDIFormDJ) {
        marco_->setWindowState(Qt::WindowNoState);
        w = marco_;
    } else if (v == Ventana::frmBotones) {
        w = botones_;
    } else if (v == Ventana::frmErrores) {
        w = errores_;
    }
    if (w) {
        ubicar(w, px(r));
        return;
    }
    QMdiSubWindow* sub = hijas_.at(v);
    sub->setGeometry(px(r));
    sub->show();
}

void Vista::ubicar(QWidget* w, QRect exterior) {
    if (!w->isVisible()) {
        // Placed before it is mapped, so the window manager takes the
        // position as the program's own rather than choosing one.
        w->move(exterior.topLeft());
        // The satellites keep their size: the user cannot resize them.
        if (w != marco_)
            w->setFixedSize(exterior.size());
        else
            w->resize(exterior.size());
        w->show();
        // Title bar and borders are known once the manager has framed and
        // shown the window.
        QElapsedTimer espera;
        espera.start();
        auto listo = [w] {
            return w->windowHandle() && w->windowHandle()->isExposed() &&
                   w->frameGeometry() != w->geometry();
        };
        // Without a window manager (offscreen, a bare X server) no frame
        // comes: the wait ends once the window is shown.
        const int limite = QGuiApplication::platformName() == QLatin1String("xcb") ? 1500 : 0;
        while (!listo() && espera.elapsed() < limite)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    const QSize borde = w->frameGeometry().size() - w->size();
    const QSize s(std::max(1, exterior.width() - borde.width()),
                  std::max(1, exterior.height() - borde.height()));
    if (w != marco_)
        w->setFixedSize(s);
    else
        w->resize(s);
    w->move(exterior.topLeft());
    lugar_[w] = exterior.topLeft();
}

void Vista::asegurar_lugares() {
    // The sizes by the resize rule (a late size from the manager is undone),
    // then the places.
    aplicar_regla();
    for (const auto& [w, p] : lugar_)
        if (w->isVisible() && w->windowState() == Qt::WindowNoState &&
            w->frameGeometry().topLeft() != p)
            w->move(p);
}

void Vista::satelite_movido(QWidget* w) {
    auto it = lugar_.find(w);
    if (aplicando_ || it == lugar_.end() || !editor_ || !editor_->marco.FormaLista) return;
    if (w->isVisible() && !(w->windowState() & Qt::WindowMinimized) &&
        w->frameGeometry().topLeft() != it->second)
        QTimer::singleShot(0, w, [w, p = it->second] { w->move(p); });
}

void Vista::ocupado(bool activo) {
    if (activo == ocupado_) return;
    ocupado_ = activo;
    if (activo)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// The frame's client area rather than the frame: the satellites and the legend
// are windows owned by the frame and would be disabled with it.
void Vista::habilitar(bool activo) {
    area_->setEnabled(activo);
    botones_->setEnabled(activo);
}

void Vista::beep() {
    QApplication::beep();
}

void Vista::eventos() {
    static QElapsedTimer ultimo;
    if (!ultimo.isValid() || ultimo.elapsed() > 30) {
        if (editor_ && detener_ && detener_->isVisible() != editor_->validando)
            detener_->setVisible(editor_->validando);
        // User input runs too: what is meant for the busy windows is dropped
        // by the input filter, and the error window stays usable.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        ultimo.restart();
    }
}

void Vista::temporizador(bool activo, int intervalo_ms) {
    if (activo)
        TKEy_.start(intervalo_ms);
    else
        TKEy_.stop();
}

void Vista::terminar_si_corresponde() {
    if (editor_ && editor_->terminado) QCoreApplication::exit(0);
}

// ---- Events of the fields ----

bool Vista::eventFilter(QObject* watched, QEvent* event) {
    auto it = focos_.find(watched);
    if (!editor_ || it == focos_.end()) return QObject::eventFilter(watched, event);
    const Foco f = it->second;
    switch (event->type()) {
        case QEvent::FocusIn: {
            // A window coming to the front gives its focus back: no control
            // is entered or left by that.
            const Qt::FocusReason razon = static_cast<QFocusEvent*>(event)->reason();
            if (editor_->foco != f && !moviendo_foco_ && razon != Qt::ActiveWindowFocusReason &&
                razon != Qt::PopupFocusReason)
                editor_->enfocar(f);
            refrescar();
            if (auto* e = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, e, [e] { e->selectAll(); });
            break;
        }
        case QEvent::FocusOut:
            // A box without the focus shows no selection.
            if (auto* e = qobject_cast<QLineEdit*>(watched)) e->deselect();
            break;
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            tecla_aceptada_ = -1;
            // The chosen finding's text can be copied.
            if (f.campo == Campo::lista_errores && k->matches(QKeySequence::Copy) &&
                List1_->currentItem()) {
                QGuiApplication::clipboard()->setText(List1_->currentItem()->text());
                return true;
            }
            if (f.campo == Campo::boton || f.campo == Campo::lista_errores ||
                f.campo == Campo::Combos)
                break;
            // Shift+Tab goes back along the fields, as Qt moves it.
            if (k->key() == Qt::Key_Backtab) break;
            const int vk = codigo_tecla(k);
            const Foco antes = editor_->foco;
            editor_->KeyDown(f, vk);
            bool consumir = editor_->foco != antes;
            // Ctrl and Alt combinations (paste, copy, mnemonics) type nothing.
            int ascii = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier) ? 0 : caracter(k);
            if (ascii != 0) {
                int dado = ascii;
                editor_->KeyPress(f, dado);
                if (dado == 0) {
                    consumir = true;
                } else if (dado == ascii) {
                    tecla_aceptada_ = dado;
                } else if (dado != ascii) {
                    refrescar();
                    if (auto* e = qobject_cast<QLineEdit*>(watched)) {
                        e->insert(platform::qt_text_cp1252(std::string(1, char(dado))));
                        editor_->Change(f, platform::utf8_to_cp1252(platform::utf8_of(e->text())));
                    }
                    consumir = true;
                }
            }
            // Arrows of the grid are the grid's own.
            if (f.campo == Campo::Cajas && (vk == tecla::izquierda || vk == tecla::derecha ||
                                            vk == tecla::arriba || vk == tecla::abajo))
                consumir = true;
            refrescar();
            if (consumir) return true;
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (f.campo == Campo::Cajas && m->button() == Qt::RightButton) {
                editor_->informados.Cajas_BotonDerecho(f.indice);
                refrescar();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (f.campo == Campo::Cajas && m->button() == Qt::LeftButton) {
                editor_->informados.Cajas_Click(f.indice);
                refrescar();
            }
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

// ---- The logic's state in the widgets ----

void Vista::refrescar() {
    if (!editor_) return;
    // Hiding a widget that has the focus passes it on: that is no field
    // entered by the user.
    struct Guarda {
        bool& b;
        bool antes;
        explicit Guarda(bool& x) : b(x), antes(x) { b = true; }
        ~Guarda() { b = antes; }
    } guarda(moviendo_foco_);
    Editor& e = *editor_;
    marco_->setWindowTitle(platform::qt_text_cp1252(e.marco.Caption));
    for (const auto& [obj, f] : focos_) {
        auto* le = qobject_cast<QLineEdit*>(obj);
        if (!le) continue;
        const Caja* c = e.caja(f);
        if (!c) continue;
        // Setting a text or a length limit moves the cursor to the end and
        // drops the selection, so only what changed is set.
        const QString t = platform::qt_text_cp1252(c->texto);
        // A value longer than the typing limit (a formatted one) is shown whole.
        const int limite = c->max_largo > 0 ? std::max<int>(c->max_largo, int(t.size())) : 32767;
        if (le->text() != t) {
            le->setMaxLength(32767);
            le->setText(t);
        }
        if (le->maxLength() != limite) le->setMaxLength(limite);
        if (le->palette().color(QPalette::Base) != qcolor(c->fondo)) fondo(le, c->fondo);
    }
    refrescar_encabezado();
    refrescar_informados();
    refrescar_errores();
    habilitar(e.MDIFormDJ_habilitado);
    refrescar_leyenda();
}

}  // namespace pelmo
