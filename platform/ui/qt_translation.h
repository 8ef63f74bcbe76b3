#pragma once

class QCoreApplication;

namespace ui {

// Installs Qt's own Dutch texts (file dialogs, colour and print dialogs, standard buttons) on
// the application, whatever the user's locale: the program speaks Dutch throughout. The
// translator is owned by `app`. Answers false when the catalogue is not installed; the
// standard dialogs then stay in English.
bool InstallDutchQtTexts(QCoreApplication& app);

}  // namespace ui
