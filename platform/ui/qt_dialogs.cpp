/*
 * Implements the dialogs interface with Qt dialogs. Message boxes are built from a set of button
 * flags through a fixed table that gives each button its caption, modal result and Qt role; each
 * button carries its result in a property, which MessageDlg reads back after exec. File dialogs
 * are set up from filter strings of label and pattern pairs separated by bars, with a one-based
 * filter index. Each dialog is parented to the active window.
 */
#include "platform/ui/qt_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/help.h"

namespace ui {
namespace {

// One row per flag: which flag adds the button, its caption, the result it returns and the Qt role
// that places it.
struct ButtonText {
    MsgDlgBtn button;
    const char* caption;
    ModalResult result;
    QMessageBox::ButtonRole role;
};

// In the class library's order of buttons in a box.
constexpr ButtonText kButtons[] = {
    {mbYes, "Ja", mrYes, QMessageBox::YesRole},
    {mbNo, "Nee", mrNo, QMessageBox::NoRole},
    {mbOK, "OK", mrOk, QMessageBox::AcceptRole},
    {mbCancel, "Annuleren", mrCancel, QMessageBox::RejectRole},
    {mbAbort, "Afbreken", mrAbort, QMessageBox::RejectRole},
    {mbRetry, "Opnieuw", mrRetry, QMessageBox::AcceptRole},
    {mbIgnore, "Negeren", mrIgnore, QMessageBox::AcceptRole},
    {mbAll, "Alles", mrAll, QMessageBox::YesRole},
    {mbNoToAll, "Nee op alles", mrNoToAll, QMessageBox::NoRole},
    {mbYesToAll, "Ja op alles", mrYesToAll, QMessageBox::YesRole},
    {mbHelp, "Help", mrNone, QMessageBox::HelpRole},
};

QWidget* DialogParent() {
    // May be null when no window of the application is active; the dialog then stands on its own.
    return QApplication::activeWindow();
}

QString ApplicationTitle() {
    const QString name = QGuiApplication::applicationDisplayName();
    // Falls back to the application name when no display name is set.
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

QString MessageTitle(MsgDlgType type) {
    switch (type) {
        case MsgDlgType::Warning:
            return "Waarschuwing";
        case MsgDlgType::Error:
            return "Fout";
        case MsgDlgType::Information:
            return "Informatie";
        case MsgDlgType::Confirmation:
            return "Bevestigen";
        case MsgDlgType::Custom:
            break;
    }
    // Custom boxes take the application's title.
    return ApplicationTitle();
}

std::unique_ptr<QMessageBox> BuildMessageBox(const std::string& text, MsgDlgType type,
                                             unsigned buttons) {
    auto box = std::make_unique<QMessageBox>(DialogParent());
    box->setWindowTitle(MessageTitle(type));
    box->setText(Q(text));
    switch (type) {
        case MsgDlgType::Warning:
            box->setIcon(QMessageBox::Warning);
            break;
        case MsgDlgType::Error:
            box->setIcon(QMessageBox::Critical);
            break;
        case MsgDlgType::Information:
            box->setIcon(QMessageBox::Information);
            break;
        case MsgDlgType::Confirmation:
            box->setIcon(QMessageBox::Question);
            break;
        case MsgDlgType::Custom:
            box->setIcon(QMessageBox::NoIcon);
            break;
    }
    // A box with no buttons, or only Help, gets OK, as Help never closes it.
    if ((buttons & ~static_cast<unsigned>(mbHelp)) == 0) {
        buttons |= mbOK;  // a box always has a way out
    }
    // Indexed by modal result, so the results in kButtons must stay within mrYesToAll; Help, with
    // mrNone, is never entered and so is never default or escape.
    QPushButton* byResult[mrYesToAll + 1] = {};
    QPushButton* first = nullptr;
    for (const auto& b : kButtons) {
        if ((buttons & b.button) == 0) {
            continue;
        }
        QPushButton* button = box->addButton(b.caption, b.role);
        button->setProperty("modalResult", static_cast<int>(b.result));
        if (b.result != mrNone) {
            byResult[b.result] = button;
            if (first == nullptr) {
                first = button;
            }
        }
    }
    // Enter takes OK, else Yes; Escape takes Cancel, else No, else OK.
    QPushButton* def = byResult[mrOk] ? byResult[mrOk] : byResult[mrYes] ? byResult[mrYes] : first;
    QPushButton* esc = byResult[mrCancel] ? byResult[mrCancel]
                       : byResult[mrNo]   ? byResult[mrNo]
                                          : byResult[mrOk];
    box->setDefaultButton(def);
    box->setEscapeButton(esc);
    return box;
}

int QtDialogs::MessageDlg(const std::string& text, MsgDlgType type, unsigned buttons,
                          int helpContext) {
    auto box = BuildMessageBox(text, type, buttons);
    for (;;) {
        box->exec();
        QAbstractButton* clicked = box->clickedButton();
        // No clicked button means the box closed without one; the escape button's result is
        // returned if there is one, else mrCancel.
        if (clicked == nullptr) {
            QAbstractButton* esc = box->escapeButton();
            return esc ? esc->property("modalResult").toInt() : mrCancel;
        }
        const int result = clicked->property("modalResult").toInt();
        if (result != mrNone) {
            return result;
        }
        // Help returns mrNone, so the loop shows help and runs the same box again.
        ShowHelpContext(helpContext);  // the help button leaves the question open
    }
}

void QtDialogs::CaptionedMessage(const std::string& text, const std::string& caption,
                                 MsgDlgType type) {
    auto box = BuildMessageBox(text, type, mbOK);
    box->setWindowTitle(Q(caption));
    box->exec();
}

void QtDialogs::ShowMessage(const std::string& text) {
    auto box = BuildMessageBox(text, MsgDlgType::Custom, mbOK);
    box->exec();
}

void QtDialogs::Notify(const std::string& text, MsgDlgType type) {
    // Released from the unique_ptr because Qt deletes the box once it is closed; show returns at
    // once and the call does not wait.
    QMessageBox* box = BuildMessageBox(text, type, mbOK).release();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool QtDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                           std::string& value) {
    QInputDialog dialog(DialogParent());
    dialog.setWindowTitle(Q(caption));
    dialog.setLabelText(Q(prompt));
    dialog.setTextValue(Q(value));
    // On cancel value keeps what it held.
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    value = dialog.textValue().toStdString();
    return true;
}

QStringList ToNameFilters(const std::string& filter) {
    QStringList out;
    const QStringList parts = Q(filter).split('|');
    // Parts go in label and pattern pairs: "Text|*.txt;*.log|All|*" gives "Text (*.txt *.log)" and
    // "All (*)"; a last label without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (auto& p : patterns) {
            p = p.trimmed();
        }
        out << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return out;
}

std::unique_ptr<QFileDialog> BuildFileDialog(const FileDialogOptions& options, bool save) {
    auto dialog = std::make_unique<QFileDialog>(DialogParent(), Q(options.title));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening accepts only an existing file; saving accepts any name.
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save && !options.overwritePrompt) {
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    }
    const QStringList filters = ToNameFilters(options.filter);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
        // filterIndex counts from 1; 0 or a value past the last filter selects the first.
        const int index = options.filterIndex >= 1 && options.filterIndex <= filters.size()
                              ? options.filterIndex
                              : 1;
        dialog->selectNameFilter(filters[index - 1]);
    }
    if (!options.defaultExt.empty()) {
        dialog->setDefaultSuffix(Q(options.defaultExt));
    }
    if (!options.initialDir.empty()) {
        dialog->setDirectory(Q(options.initialDir));
    }
    if (!options.fileName.empty()) {
        dialog->selectFile(Q(options.fileName));
    }
    return dialog;
}

namespace {

bool RunFileDialog(const FileDialogOptions& options, bool save, std::string& fileName) {
    auto dialog = BuildFileDialog(options, save);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return false;
    }
    // Only the first selected file is returned.
    fileName = dialog->selectedFiles().front().toStdString();
    return true;
}

}  // namespace

bool QtDialogs::OpenFileName(const FileDialogOptions& options, std::string& fileName) {
    return RunFileDialog(options, false, fileName);
}

bool QtDialogs::SaveFileName(const FileDialogOptions& options, std::string& fileName) {
    return RunFileDialog(options, true, fileName);
}

bool QtDialogs::ChooseColor(TColor& color) {
    QColorDialog dialog(ColorToQColor(color), DialogParent());
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    color = QColorToColor(dialog.selectedColor());
    return true;
}

bool QtDialogs::ChooseFont(FontSpec& font) {
    QFontDialog dialog(ToQFont(font), DialogParent());
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // QFont carries no colour, so the colour the spec had before is kept.
    font = FromQFont(dialog.selectedFont(), font.color);
    return true;
}

}  // namespace ui
