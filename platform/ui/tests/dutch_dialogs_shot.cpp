// Saves a picture of the screen with each standard dialog open as the programs show them, with
// Qt's Dutch texts: dutch_dialogs_shot <folder> writes open.png, save.png, colour.png and
// print.png there. Meant for a virtual X server; not run by ctest.
#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <iostream>
#include <string>

#include "platform/ui/qt_dialogs.h"
#include "platform/ui/qt_translation.h"

namespace {

// Runs `open`, and once its dialog shows saves the screen to `file` and cancels the dialog.
bool Shoot(const std::string& file, const std::function<void()>& open) {
    bool saved = false;
    QTimer::singleShot(700, [&] {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            saved = screen->grabWindow(0).save(QString::fromStdString(file));
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
    open();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: dutch_dialogs_shot <folder>\n";
        return 2;
    }
    QApplication app(argc, argv);
    if (!ui::InstallDutchQtTexts(app)) {
        std::cerr << "Qt's Dutch texts are not installed\n";
        return 1;
    }
    const std::string out = std::string(argv[1]) + "/";
    ui::QtDialogs dialogs;
    ui::FileDialogOptions options;
    options.filter = "Comma Separated Values (CSV)|*.csv|Alles  (*.*)|*.*|Tekst (txt)|*.txt";
    options.defaultExt = "csv";
    options.initialDir = "/tmp";
    std::string name;
    bool ok = Shoot(out + "open.png", [&] { dialogs.OpenFileName(options, name); });
    options.fileName = "export 1.csv";
    ok = Shoot(out + "save.png", [&] { dialogs.SaveFileName(options, name); }) && ok;
    ui::TColor colour = 0x00FFFF;
    ok = Shoot(out + "colour.png", [&] { dialogs.ChooseColor(colour); }) && ok;
    QPrinter printer;
    ok = Shoot(out + "print.png", [&] { QPrintDialog(&printer).exec(); }) && ok;
    return ok ? 0 : 1;
}
