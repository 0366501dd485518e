// The main frame MDIFormDJ: it cannot be closed, and its size changes go to
// the resize rule over the frame and its two satellites.
#include "vista.hpp"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#endif

#include "pelmo/editor.hpp"
#include "platform/text.hpp"
#include "vista_comun.hpp"

namespace pelmo {

using namespace ui;

// ---- The frame ----

void MarcoVentana::closeEvent(QCloseEvent* e) {
    e->ignore();  // closed only through "&Menú"
}

void MarcoVentana::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    vista_.aplicar_regla();
}

void MarcoVentana::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    vista_.aplicar_regla();
}

// ---- The satellites' window-manager hints (X11) ----

#if QT_CONFIG(xcb)

// Asks the X11 window manager to treat a window as a torn-off tool bar with a
// title and a border, offering no move, resize, minimise, maximise or close:
// the Motif hints say so for the functions and the decorations, and the
// tool-bar type makes the managers that keep minimise and maximise for tool
// windows regardless of those hints drop them too. Qt rewrites both
// properties whenever it re-applies the window's flags, so every change of
// either on the window is answered by writing them again.
class SinControlesX11 final : public QAbstractNativeEventFilter {
  public:
    // Null unless the program runs on X11.
    static std::unique_ptr<SinControlesX11> para(QWidget& ventana) {
        auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) return nullptr;
        auto s = std::unique_ptr<SinControlesX11>(new SinControlesX11(ventana, x11->connection()));
        qGuiApp->installNativeEventFilter(s.get());
        return s;
    }

    // Writes the hints on the native window, if it exists.
    void aplicar() {
        if (const WId id = ventana_.internalWinId()) escribir(xcb_window_t(id));
    }

    bool nativeEventFilter(const QByteArray& tipo, void* mensaje, qintptr*) override {
        if (tipo != "xcb_generic_event_t") return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(mensaje);
        if ((ev->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
        if ((p->atom == motif_ || p->atom == tipo_) && p->window == ventana_.internalWinId())
            escribir(p->window);
        return false;  // Qt still sees the change
    }

  private:
    // Motif hints: which fields count (functions, decorations), the
    // functions offered (none) and the decorations drawn (border, title).
    static constexpr std::uint32_t kMotif[5] = {1u | 2u, 0u, 2u | 8u, 0u, 0u};

    SinControlesX11(QWidget& ventana, xcb_connection_t* c)
        : ventana_(ventana),
          c_(c),
          motif_(atomo("_MOTIF_WM_HINTS")),
          tipo_(atomo("_NET_WM_WINDOW_TYPE")),
          barra_(atomo("_NET_WM_WINDOW_TYPE_TOOLBAR")) {}

    xcb_atom_t atomo(const char* nombre) {
        const auto pedido = xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(nombre)), nombre);
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c_, pedido, nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    std::vector<std::uint32_t> leer(xcb_window_t v, xcb_atom_t propiedad, xcb_atom_t tipo) {
        const auto pedido = xcb_get_property(c_, 0, v, propiedad, tipo, 0, 32);
        xcb_get_property_reply_t* r = xcb_get_property_reply(c_, pedido, nullptr);
        std::vector<std::uint32_t> valores;
        if (r && r->format == 32) {
            const auto* d = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            valores.assign(d, d + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return valores;
    }

    // Writes only what differs, so that its own change notices end here.
    // The type goes first: managers read it again when the Motif hints
    // change, so after a new type the Motif hints are written as well.
    void escribir(xcb_window_t v) {
        if (motif_ == XCB_ATOM_NONE || tipo_ == XCB_ATOM_NONE || barra_ == XCB_ATOM_NONE) return;
        bool tipo_nuevo = false;
        std::vector<std::uint32_t> tipos = leer(v, tipo_, XCB_ATOM_ATOM);
        if (tipos.empty() || tipos.front() != barra_) {
            std::erase(tipos, barra_);
            tipos.insert(tipos.begin(), barra_);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, v, tipo_, XCB_ATOM_ATOM, 32,
                                std::uint32_t(tipos.size()), tipos.data());
            tipo_nuevo = true;
        }
        const std::vector<std::uint32_t> motif = leer(v, motif_, motif_);
        if (tipo_nuevo || motif != std::vector<std::uint32_t>(std::begin(kMotif), std::end(kMotif)))
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, v, motif_, motif_, 32, 5, kMotif);
        xcb_flush(c_);
    }

    QWidget& ventana_;
    xcb_connection_t* c_;
    xcb_atom_t motif_, tipo_, barra_;
};

#else

class SinControlesX11 {
  public:
    static std::unique_ptr<SinControlesX11> para(QWidget&) { return nullptr; }
    void aplicar() {}
};

#endif

SateliteVentana::SateliteVentana(Vista& vista, QWidget* duena)
    : QWidget(duena, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      vista_(vista),
      sin_controles_(SinControlesX11::para(*this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
}

SateliteVentana::~SateliteVentana() = default;

// The native window exists here and is not mapped yet, so the manager reads
// the hints when it first takes the window.
void SateliteVentana::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (sin_controles_) sin_controles_->aplicar();
}

void SateliteVentana::closeEvent(QCloseEvent* e) {
    e->ignore();  // closed only with the program
}

void SateliteVentana::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    vista_.satelite_movido(this);
}

void MarcoVentana::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) vista_.aplicar_regla();
}

void Vista::aplicar_regla() {
    if (!editor_ || aplicando_ || !editor_->marco.FormaLista) return;
    aplicando_ = true;
    auto estado = [](QWidget* w) {
        if (w->windowState() & Qt::WindowMinimized) return Estado::minimizada;
        if (w->windowState() & Qt::WindowMaximized) return Estado::maximizada;
        return Estado::normal;
    };
    Satelites s;
    s.marco = {estado(marco_), twips(marco_->frameGeometry())};
    // Maximised is the screen's work area, whether or not the window manager
    // has resized the frame yet.
    if (s.marco.estado == Estado::maximizada && marco_->screen())
        s.marco.r = twips(marco_->screen()->availableGeometry());
    s.botones = {estado(botones_), twips(botones_->frameGeometry())};
    s.errores = {estado(errores_), twips(errores_->frameGeometry())};
    const Satelites antes = s;
    editor_->marco.Form_Resize(s);
    auto aplicar = [this](QWidget* w, const VentanaTop& a, const VentanaTop& d) {
        if (d.estado != a.estado) {
            if (d.estado == Estado::minimizada)
                w->showMinimized();
            else
                w->showNormal();
        }
        if (d.estado == Estado::normal && d.r != a.r) {
            const QSize borde = w->frameGeometry().size() - w->size();
            w->move(px(d.r.left), px(d.r.top));
            const QSize tam(std::max(1, px(d.r.width) - borde.width()),
                            std::max(1, px(d.r.height) - borde.height()));
            if (w->minimumSize() == w->maximumSize())
                w->setFixedSize(tam);
            else
                w->resize(tam);
            lugar_[w] = QPoint(px(d.r.left), px(d.r.top));
        }
    };
    aplicar(marco_, antes.marco, s.marco);
    aplicar(botones_, antes.botones, s.botones);
    aplicar(errores_, antes.errores, s.errores);
    if (s.ancho_lista > 0) {
        List1_->resize(px(s.ancho_lista), List1_->height());
        titulo_errores_->resize(px(s.ancho_titulo), titulo_errores_->height());
        descripcion_->resize(px(s.ancho_descripcion), descripcion_->height());
    }
    aplicando_ = false;
}

}  // namespace pelmo
