// The report viewer's Qt view: the summary above the report's lines (one row
// per finding, with its field), the declaration's line of the chosen finding
// under a ruler of positions with the field's span marked, search (Ctrl+F)
// and "Guardar como…".
#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include "orvex/visor_informe.hpp"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QWidget;

namespace orvex {

// The findings as table rows, read from the viewer's logic as they are drawn.
class FilasInforme : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit FilasInforme(VisorInforme& visor, QObject* parent = nullptr)
        : QAbstractTableModel(parent), visor_(visor) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    VisorInforme& visor_;
};

class VisorInformeView : public QDialog {
    Q_OBJECT
  public:
    VisorInformeView(VisorInforme& visor, QWidget* parent = nullptr);

    // Chooses a row (shows its line of the declaration) and brings it into view.
    void elegir(std::size_t fila);
    // The next (or previous) row holding the search box's text.
    void buscar_siguiente(bool atras = false);

  private:
    void mostrar_linea(std::size_t fila);
    void guardar_como();

    VisorInforme& visor_;
    FilasInforme* filas_;
    QTableView* tabla_;
    QLabel* titulo_linea_;
    QPlainTextEdit* linea_;
    QLabel* valores_;
    QWidget* barra_buscar_;
    QLineEdit* buscar_;
    QLabel* sin_hallazgo_;
};

// Shows the report of a review in the viewer until the user closes it. False
// when the report cannot be read.
bool Mostrar_Informe(QWidget* parent, DatosInforme datos);

}  // namespace orvex
