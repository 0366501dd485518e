/*
 * Starts the editor program. It refuses a second copy, builds the view and the editor, binds them,
 * and routes the components' event pump to the view for as long as the Programa lives.
 */
#include "arranque.hpp"

#include <QApplication>
#include <QTimer>

#include "components/component.hpp"
#include "platform/qt_port.hpp"

namespace pelmo {

Programa::~Programa() {
    // Clears the pump so nothing calls into the view after it is destroyed.
    components::set_event_pump({});
}

std::unique_ptr<Programa> Arrancar(const std::filesystem::path& install,
                                   platform::MessagePort& port, bool otra_copia) {
    if (otra_copia) {
        port.message("Este programa ya se encuentra en ejecución  !!",
                     "Editor - Declaraciones Juradas Anuales");
        return nullptr;
    }
    auto p = std::make_unique<Programa>();
    p->vista = std::make_unique<Vista>();
    // Only a Qt port is given the frame window; other ports are used as they are.
    if (auto* qt = dynamic_cast<platform::QtPort*>(&port)) qt->set_parent(p->vista->marco());
    p->editor = std::make_unique<Editor>(install, port, *p->vista);
    p->vista->enlazar(*p->editor);
    Vista* vista = p->vista.get();
    // The raw view pointer stays valid because the Programa owns the view and clears the pump
    // before it goes.
    components::set_event_pump([vista] { vista->eventos(); });
    const bool ok = p->editor->Main();
    if (!ok) {
        // Cleared before `p` and its view are destroyed on return.
        components::set_event_pump({});
        return nullptr;
    }
    p->vista->refrescar();
    // A window manager may still be framing the windows: their places are
    // checked again once it has had time to.
    vista->asegurar_lugares();
    for (int ms : {300, 1200})
        QTimer::singleShot(ms, vista->marco(), [vista] { vista->asegurar_lugares(); });
    return p;
}

}  // namespace pelmo
