/*
 * Loads Qt's Dutch catalogue from Qt's translations folder and installs it, parented to the
 * application.
 */
#include "platform/ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ui {

bool InstallDutchQtTexts(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load("qtbase_nl", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Not installed yet, so freed here.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace ui
