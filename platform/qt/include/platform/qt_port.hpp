// The message port of the window programs: real Qt dialogs.
#pragma once

#include <QString>

#include "platform/messages.hpp"

class QApplication;
class QMessageBox;
class QWidget;

namespace platform {

// UTF-8 <-> QString, and Windows-1252 bytes -> QString.
QString qt_text(const std::string& utf8);
std::string utf8_of(const QString& text);
QString qt_text_cp1252(const std::string& bytes);

class QtPort final : public MessagePort {
  public:
    // Dialogs are shown over `parent` (may change while the program runs).
    explicit QtPort(QWidget* parent = nullptr) : parent_(parent) {}
    void set_parent(QWidget* parent) { parent_ = parent; }

    Answer message(const std::string& text, const std::string& title, Buttons buttons = Buttons::ok,
                   Icon icon = Icon::none) override;
    std::optional<std::filesystem::path> pick_file(const FilePick& pick) override;
    bool show_text_file(const std::filesystem::path& file) override;
    bool open_document(const std::filesystem::path& file) override;

  private:
    QWidget* parent_;
};

// Loads Qt's own Spanish texts (file dialog, context menus, standard
// buttons) from the system's Qt translations. False when they are not
// installed; the programs then run with Qt's English texts, and the message
// boxes still name their buttons in Spanish (see name_buttons).
bool install_spanish_translations(QApplication& app);

// What every window program sets up once its application exists: the
// programs' icon for all its windows and Qt's Spanish texts.
void prepare_window_program(QApplication& app);

// Gives a message box's standard buttons their Spanish names ("Aceptar",
// "Cancelar", "Sí", "No", ...), whatever translations are loaded.
void name_buttons(QMessageBox& box);

// Sizes and places a top-level window so that its frame lies inside the
// available area of its screen: a window larger than that area is shrunk to
// it (never below its minimum size), and one that would run off an edge is
// moved back in. A window that fits is left as it is.
void fit_to_screen(QWidget& window);

// The text viewer: a modal, read-only window with a fixed-pitch font showing
// an 8-bit Windows-1252 file, with the file's name in its title. Returns when
// the user closes it; false when the file cannot be read.
bool show_text_viewer(QWidget* parent, const std::filesystem::path& file);

}  // namespace platform
