#pragma once

class QCoreApplication;

// Qt's own texts (standard buttons, file dialogs, edit menus, the child windows' system
// menu, shortcut names such as "Strg+S") in German, whatever the machine's locale.
// False when Qt's German translation is not installed.
bool InstallGermanQtTexts(QCoreApplication& app);
// Dates that Qt takes from the system locale (the file dialog's "Änderungsdatum") in
// German too; call before the application object exists.
void UseGermanDates();
