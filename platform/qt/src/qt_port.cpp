/*
 * Implements the Qt side of the message port. It converts text between std::string and QString,
 * maps the port's Buttons, Icon and Answer values to QMessageBox's, and provides Spanish button
 * names, screen fitting and a modal text viewer. QtPort's methods forward to these helpers with
 * the stored parent widget, so dialogs appear over whichever window was last set.
 * prepare_window_program needs an existing QApplication, since it installs the icon and the
 * translator on it.
 */
#include "platform/qt_port.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/icono.hpp"
#include "platform/text.hpp"

namespace platform {

QString qt_text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

std::string utf8_of(const QString& text) {
    return text.toUtf8().toStdString();
}

// Decodes the Windows-1252 bytes to UTF-8 first, then reuses qt_text.
QString qt_text_cp1252(const std::string& bytes) {
    return qt_text(cp1252_to_utf8(bytes));
}

namespace {

QMessageBox::StandardButtons standard_buttons(Buttons b) {
    switch (b) {
        case Buttons::ok:
            return QMessageBox::Ok;
        case Buttons::ok_cancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case Buttons::abort_retry_ignore:
            return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        case Buttons::yes_no_cancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case Buttons::yes_no:
            return QMessageBox::Yes | QMessageBox::No;
        case Buttons::retry_cancel:
            return QMessageBox::Retry | QMessageBox::Cancel;
    }
    // Reached only for a Buttons value outside the listed cases; the box then falls back to a
    // single Ok.
    return QMessageBox::Ok;
}

QMessageBox::Icon standard_icon(Icon i) {
    switch (i) {
        case Icon::none:
            return QMessageBox::NoIcon;
        case Icon::critical:
            return QMessageBox::Critical;
        case Icon::question:
            return QMessageBox::Question;
        case Icon::exclamation:
            return QMessageBox::Warning;
        case Icon::information:
            return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

Answer answer_of(int button) {
    switch (button) {
        case QMessageBox::Ok:
            return Answer::ok;
        case QMessageBox::Cancel:
            return Answer::cancel;
        case QMessageBox::Abort:
            return Answer::abort;
        case QMessageBox::Retry:
            return Answer::retry;
        case QMessageBox::Ignore:
            return Answer::ignore;
        case QMessageBox::Yes:
            return Answer::yes;
        case QMessageBox::No:
            return Answer::no;
    }
    // Any other result, such as Close, reads as cancel.
    return Answer::cancel;
}

}  // namespace

bool install_spanish_translations(QApplication& app) {
    // The translators live as long as the program.
    static QTranslator qt_texts;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Tries file names built from "qtbase", "_" and the Spanish locale's names in Qt's installed
    // translations folder.
    if (!qt_texts.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                       folder))
        return false;
    app.installTranslator(&qt_texts);
    return true;
}

void prepare_window_program(QApplication& app) {
    QApplication::setWindowIcon(icono_orvex());
    // The result is ignored: without translations the programs keep Qt's English texts.
    install_spanish_translations(app);
}

void name_buttons(QMessageBox& box) {
    static const std::pair<QMessageBox::StandardButton, const char*> kNames[] = {
        {QMessageBox::Ok, "Aceptar"},    {QMessageBox::Cancel, "Cancelar"},
        {QMessageBox::Yes, "Sí"},        {QMessageBox::No, "No"},
        {QMessageBox::Abort, "Anular"},  {QMessageBox::Retry, "Reintentar"},
        {QMessageBox::Ignore, "Omitir"}, {QMessageBox::Close, "Cerrar"},
    };
    // box.button gives null for buttons the box lacks, so only the buttons actually shown are
    // renamed.
    for (const auto& [which, name] : kNames)
        if (QAbstractButton* b = box.button(which)) b->setText(QString::fromUtf8(name));
}

void fit_to_screen(QWidget& window) {
    QScreen* screen = window.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The frame adds the title bar and borders once the window is shown;
    // before that, leave room for a usual title bar.
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    int extra_w = frame.width() - inner.width();
    int extra_h = frame.height() - inner.height();
    // Before the window is shown, or without decorations, frame and inner size are equal; it then
    // assumes 4-pixel borders and a 30-pixel title bar, which adds 8 to the width and 34 to the
    // height.
    if (!window.isVisible() || (extra_w == 0 && extra_h == 0)) {
        extra_w = 2 * 4;
        extra_h = 30 + 4;
    }
    // For example, an available area of 1920 × 1040 with the assumed frame allows an inner size of
    // at most 1912 × 1006.
    const QSize largest(area.width() - extra_w, area.height() - extra_h);
    // It bounds first and expands second, so the minimum size wins over the screen limit.
    QSize size = window.size().boundedTo(largest).expandedTo(window.minimumSize());
    if (size != window.size()) window.resize(size);
    // Back inside the area, keeping the top-left corner where it fits.
    QPoint corner = window.pos();
    const int full_w = size.width() + extra_w, full_h = size.height() + extra_h;
    // right() + 1 is the exclusive edge. With area 0..1919, a full width of 1000 and x = 1200, min
    // gives 920 and max keeps 920. A window wider than the area is pinned to its left edge.
    corner.setX(std::max(area.left(), std::min(corner.x(), area.right() + 1 - full_w)));
    corner.setY(std::max(area.top(), std::min(corner.y(), area.bottom() + 1 - full_h)));
    if (corner != window.pos()) window.move(corner);
}

Answer QtPort::message(const std::string& text, const std::string& title, Buttons buttons,
                       Icon icon) {
    // A carriage return in a message starts a new line.
    QString body = qt_text(text);
    // CRLF is replaced first so it does not become two line breaks, then any lone CR.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    QMessageBox box(standard_icon(icon), qt_text(title), body, standard_buttons(buttons), parent_);
    box.setObjectName(QStringLiteral("mensaje"));
    name_buttons(box);
    int chosen = box.exec();
    // Closing the box without a button answers as its escape button would.
    if (chosen == 0 || chosen == -1) return buttons == Buttons::ok ? Answer::ok : Answer::cancel;
    return answer_of(chosen);
}

std::optional<std::filesystem::path> QtPort::pick_file(const FilePick& pick) {
    QFileDialog::Options options;
    // "*.*" becomes "*" because the glob "*.*" would hide names without a dot.
    QString filter =
        pick.filter == "*.*" ? QStringLiteral("Todos los archivos (*)") : qt_text(pick.filter);
    QString chosen = QFileDialog::getOpenFileName(
        parent_, qt_text(pick.title), QString::fromStdString(pick.start_folder.string()), filter,
        nullptr, options);
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

bool QtPort::show_text_file(const std::filesystem::path& file) {
    return show_text_viewer(parent_, file);
}

bool QtPort::open_document(const std::filesystem::path& file) {
    // A missing file returns false without asking the desktop to open anything.
    if (!QFileInfo::exists(QString::fromStdString(file.string()))) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

bool show_text_viewer(QWidget* parent, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // The whole file is read as raw bytes and decoded as Windows-1252 below.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("visor"));
    dialog.setWindowTitle(QString::fromStdString(file.filename().string()));
    dialog.setModal(true);
    // The layout, the editor and the button box are children of the dialog, which deletes them
    // when it leaves scope.
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(&dialog);
    text->setObjectName(QStringLiteral("texto"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QString shown = qt_text_cp1252(bytes);
    // Only CRLF is turned into LF here; a lone CR is passed to the editor as it is.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text->setPlainText(shown);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // The text is set directly so the button reads "Cerrar" whatever translations are loaded.
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Cerrar"));
    // The Close button emits rejected, which ends exec below.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    const int columns = 100;
    // The width holds 100 'M' widths plus 60 pixels; an 8-pixel 'M' gives 860 × 560 before
    // fit_to_screen shrinks it.
    dialog.resize(text->fontMetrics().horizontalAdvance(QChar('M')) * columns + 60, 560);
    fit_to_screen(dialog);
    dialog.exec();
    // True once the file was read, however the viewer was closed.
    return true;
}

}  // namespace platform
