#pragma once

#include "db/DatabaseChoice.h"
#include "db/MdbDataModule.h"

#include <QSettings>
#include <QString>
#include <memory>

// The display and font values kept between runs. No window reads them; they
// are loaded at start and written back unchanged at close.
struct TavoSettings
{
    int bgcolor = 16777215;
    int gridcolor = 255;
    double griddist = 1;
    int gridtype = 2;
    int mode = 2;
    double zoomin = 2;
    int centercolor = 255;
    int numbertype = 0;

    QString fontName = QStringLiteral("굴림체");
    int fontSize = 8;
    int fontRed = 0;
    int fontGreen = 0;
    int fontBlue = 0;
    bool fontBold = true;
    bool fontItalic = true;
    int fontAlign = 0;
};

namespace tavo {

// The settings store of this machine: the registry key SOFTWARE\BRANEK\TAVO
// (machine-wide when writable, the user's otherwise) on Windows, an INI file in
// the user's configuration folder elsewhere. Values live in the group "Program".
std::unique_ptr<QSettings> openSettingsStore();

// Writes the default of every missing value, then reads all sixteen. A stored
// value that is not a number where one is expected gives its default.
TavoSettings loadSettings(QSettings& store);
void saveSettings(QSettings& store, const TavoSettings& settings);

// Where the server database is; read only, nothing is written back.
ServerSettings loadServerSettings(QSettings& store);

// Which database the program opens ([Database] kind: 0 the file, the default,
// 1 the server; [Database] path: the file) and where the server is.
DatabaseChoice loadDatabaseChoice(QSettings& store);
// Writes the choice back; the server's password never leaves memory.
void saveDatabaseChoice(QSettings& store, const DatabaseChoice& choice);

} // namespace tavo
