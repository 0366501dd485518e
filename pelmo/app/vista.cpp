// The editor's view as a whole: builds the windows (each in its own file),
// binds the fields' events to the logic and serves the screen the logic drives.
#include "vista.hpp"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTimer>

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
        case Qt::Key_Backtab:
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
        case Qt::Key_Backtab:
            return tecla::tab;
        case Qt::Key_Backspace:
            return tecla::retroceso;
        default:
            break;
    }
    if (e->text().isEmpty() || e->text().at(0).isNull() || e->text().at(0).unicode() < 32) return 0;
    const std::string b = platform::utf8_to_cp1252(platform::utf8_of(e->text().left(1)));
    return b.empty() ? 0 : static_cast<unsigned char>(b[0]);
}

}  // namespace

// ---- Construction ----

Vista::Vista() {
    marco_ = new MarcoVentana(*this);
    marco_->setObjectName(QStringLiteral("MDIFormDJ"));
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

    TKEy_.setObjectName(QStringLiteral("TKEy"));
    connect(&TKEy_, &QTimer::timeout, this, [this] {
        if (editor_) editor_->informados.TKEy_Timer();
    });
}

Vista::~Vista() {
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
            editor_->Change(foco, platform::utf8_to_cp1252(platform::utf8_of(t)));
            (void)e;
            refrescar();
        });
    } else {
        e->setEnabled(false);
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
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
    refrescar();
    if (QWidget* w = widget(f)) {
        w->setFocus(Qt::OtherFocusReason);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    }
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
        // Sizes are the outer sizes, title bar and borders included, which
        // are known once the window is shown.
        w->show();
        const QSize borde = w->frameGeometry().size() - w->size();
        w->move(px(r.left), px(r.top));
        const QSize s(std::max(1, px(r.width) - borde.width()),
                      std::max(1, px(r.height) - borde.height()));
        if (w == botones_)
            w->setFixedSize(s);
        else
            w->resize(s);
        return;
    }
    QMdiSubWindow* sub = hijas_.at(v);
    sub->setGeometry(px(r));
    sub->show();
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
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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
            if (editor_->foco != f && razon != Qt::ActiveWindowFocusReason &&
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
            if (f.campo == Campo::boton || f.campo == Campo::lista_errores ||
                f.campo == Campo::Combos)
                break;
            const int vk = codigo_tecla(k);
            const Foco antes = editor_->foco;
            editor_->KeyDown(f, vk);
            bool consumir = editor_->foco != antes;
            int ascii = caracter(k);
            if (ascii != 0) {
                int dado = ascii;
                editor_->KeyPress(f, dado);
                if (dado == 0) {
                    consumir = true;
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
        const int limite = c->max_largo > 0 ? c->max_largo : 32767;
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
