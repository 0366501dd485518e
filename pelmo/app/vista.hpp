// The editor's Qt windows: the frame MDIFormDJ with its five child windows in
// an MDI area, the button bar and the error window beside it. The widgets are
// bound to the window logic of pelmo::Editor, which they show after every event.
// Each window is built and shown in a file of its own (<window>_vista.cpp).
#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "pelmo/comun.hpp"

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QToolButton;
class QWidget;

namespace pelmo {

class Editor;
class Vista;

// The main frame: refuses to close, and hands its size changes to the
// resize rule.
class MarcoVentana : public QMainWindow {
  public:
    explicit MarcoVentana(Vista& vista) : vista_(vista) {}

  protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    Vista& vista_;
};

// The button bar and the error window: top-level windows that the user can
// neither close nor move; they stay where the frame's layout puts them. On
// X11 the window manager is asked to offer no control box and no move,
// resize, minimise, maximise or close; a close request and a move are still
// refused here for managers that ignore that.
class SinControlesX11;
class SateliteVentana : public QWidget {
  public:
    SateliteVentana(Vista& vista, QWidget* duena);
    ~SateliteVentana() override;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    Vista& vista_;
    std::unique_ptr<SinControlesX11> sin_controles_;  // null off X11
};

// Drops the mouse and key input meant for the frame, the button bar and the
// legend while the editor starts or a validation or save runs, so that it is
// not run afterwards; the error window and message boxes keep theirs.
class FiltroEntrada : public QObject {
  public:
    explicit FiltroEntrada(Vista& vista) : vista_(vista) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Vista& vista_;
};

class Vista : public QObject, public Pantalla {
  public:
    Vista();
    ~Vista() override;

    // Binds the widgets to the editor's logic (before its start-up runs).
    void enlazar(Editor& editor);
    // Shows the logic's state in the widgets.
    void refrescar();
    // The resize rule over the three top-level windows.
    void aplicar_regla();
    // The frame and the satellites back where the layout put them, should
    // the window manager have placed them otherwise.
    void asegurar_lugares();
    // A satellite moved: back where the layout put it.
    void satelite_movido(QWidget* w);
    // Whether input to window `w` is dropped now.
    bool descarta_entrada(const QWidget* w) const;

    // Pantalla.
    void DesplazaVentana(int tecla) override;
    void enfocar(Foco foco) override;
    void colocar(Ventana ventana, Rect r) override;
    void eventos() override;
    void temporizador(bool activo, int intervalo_ms) override;
    void ocupado(bool activo) override;
    void habilitar(bool activo) override;
    void beep() override;

    MarcoVentana* marco() const { return marco_; }
    QWidget* botones() const { return botones_; }
    QWidget* errores() const { return errores_; }
    QPushButton* detener() const { return detener_; }
    QDialog* leyenda() const { return leyenda_; }
    QMdiArea* area() const { return area_; }
    // The widget of a field (nullptr when none).
    QWidget* widget(Foco f) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void construir_encabezado(QWidget* w);
    void construir_representante(QWidget* w);
    void construir_informados(QWidget* w);
    void construir_totales(QWidget* w);
    void construir_botones();
    void construir_errores();
    void construir_leyenda();
    void refrescar_encabezado();
    void refrescar_informados();
    void refrescar_errores();
    void refrescar_leyenda();
    QLineEdit* campo(QWidget* parent, const char* nombre, Foco foco, Rect r);
    void terminar_si_corresponde();
    // Runs the action of a button, the legend or the error list: the field
    // being edited is left first (its line written), and afterwards the
    // frame is active again with the focus on the field the logic holds.
    void accion(Foco origen, const std::function<void()>& hacer);
    void volver_al_marco();
    // Puts a top-level window at (left, top) by its outer frame, with the
    // outer size given (pixels).
    void ubicar(QWidget* w, QRect exterior);
    void filtra_pegado(QLineEdit* e, Foco foco, const QString& antes);

    Editor* editor_ = nullptr;
    MarcoVentana* marco_;
    QMdiArea* area_;
    std::map<Ventana, QMdiSubWindow*> hijas_;
    QWidget* botones_;
    QWidget* errores_;
    QPushButton* detener_ = nullptr;
    FiltroEntrada filtro_{*this};
    std::map<QWidget*, QPoint> lugar_;  // where each satellite was put
    bool moviendo_foco_ = false;        // the view itself moves the focus
    int tecla_aceptada_ = -1;           // a typed character the logic let through
    QListWidget* List1_ = nullptr;
    QDialog* leyenda_ = nullptr;
    bool ocupado_ = false;
    QLabel* titulo_errores_ = nullptr;
    QLabel* descripcion_ = nullptr;
    QLabel* lblFolio_ = nullptr;
    QComboBox* cmbComuna_ = nullptr;
    QComboBox* Combos_ = nullptr;
    QLineEdit* txtOriginal_ = nullptr;
    QLineEdit* txtRutAnterior_ = nullptr;
    QLineEdit* txtDvAnterior_ = nullptr;
    QLineEdit* txtFolioAnterior_ = nullptr;
    QLineEdit* TXTINDICE_[3] = {};
    std::map<QObject*, Foco> focos_;    // widget -> field
    std::map<QObject*, int> acciones_;  // buttons of the bar -> index
    QTimer TKEy_;
    bool aplicando_ = false;
};

}  // namespace pelmo
