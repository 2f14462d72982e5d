/*
 * Reads and writes the program's settings in a QSettings store that the caller owns. The load and
 * save functions open a group, work with keys relative to it and close it before they return, so
 * the store must come in with no group open. Loading the display settings also writes to the
 * store, because missing keys are filled with their defaults first; the database and server values
 * are only read. Both save functions end with a sync.
 */
#include "common/Settings.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

const QString programGroup = u"Program"_s;
// The slash makes this a group inside "Program", so its keys are stored as "Program/font/name" and
// so on.
const QString fontGroup = u"Program/font"_s;
const QString databaseGroup = u"Database"_s;
const QString serverGroup = u"Server"_s;

// Looks at presence only: a stored value that cannot be read stays in the store, and the readers
// below replace it in memory alone.
void writeDefault(QSettings& store, const QString& key, const QVariant& value)
{
    if (!store.contains(key))
        store.setValue(key, value);
}

// Goes through text because an INI file gives back strings while other stores may keep the
// number's type. A missing key reads as an empty text, which does not convert and so gives the
// fallback.
int readInt(QSettings& store, const QString& key, int fallback)
{
    bool ok = false;
    const int value = store.value(key).toString().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// The C locale keeps "." as the decimal point whatever the user's language, matching what realText
// writes.
double readReal(QSettings& store, const QString& key, double fallback)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(store.value(key).toString().trimmed(), &ok);
    return ok ? value : fallback;
}

// The shortest text that reads back as the same double: 2.0 becomes "2" and 0.1 stays "0.1", so
// repeated loading and saving does not drift.
QString realText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

std::unique_ptr<QSettings> openSettingsStore()
{
#ifdef Q_OS_WIN
    auto machine = std::make_unique<QSettings>(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\BRANEK\\TAVO"_s,
                                               QSettings::NativeFormat);
    // The choice is made anew at each call from the rights of the running process, so a run that
    // may write the machine key and one that may not use different stores.
    if (machine->isWritable())
        return machine;
    return std::make_unique<QSettings>(u"HKEY_CURRENT_USER\\SOFTWARE\\BRANEK\\TAVO"_s,
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, u"BRANEK"_s,
                                       u"TAVO"_s);
#endif
}

TavoSettings loadSettings(QSettings& store)
{
    // A default-constructed object is the single source of the defaults, both for the values
    // written and for the fallbacks.
    const TavoSettings d;
    store.beginGroup(programGroup);
    writeDefault(store, u"bgcolor"_s, QString::number(d.bgcolor));
    writeDefault(store, u"gridcolor"_s, QString::number(d.gridcolor));
    writeDefault(store, u"griddist"_s, realText(d.griddist));
    writeDefault(store, u"gridtype"_s, QString::number(d.gridtype));
    writeDefault(store, u"mode"_s, QString::number(d.mode));
    writeDefault(store, u"zoomin"_s, realText(d.zoomin));
    writeDefault(store, u"centercolor"_s, QString::number(d.centercolor));
    writeDefault(store, u"numbertype"_s, QString::number(d.numbertype));

    TavoSettings s;
    s.bgcolor = readInt(store, u"bgcolor"_s, d.bgcolor);
    s.gridcolor = readInt(store, u"gridcolor"_s, d.gridcolor);
    s.griddist = readReal(store, u"griddist"_s, d.griddist);
    s.gridtype = readInt(store, u"gridtype"_s, d.gridtype);
    s.mode = readInt(store, u"mode"_s, d.mode);
    s.zoomin = readReal(store, u"zoomin"_s, d.zoomin);
    s.centercolor = readInt(store, u"centercolor"_s, d.centercolor);
    s.numbertype = readInt(store, u"numbertype"_s, d.numbertype);
    store.endGroup();

    store.beginGroup(fontGroup);
    writeDefault(store, u"name"_s, d.fontName);
    writeDefault(store, u"size"_s, d.fontSize);
    writeDefault(store, u"red"_s, d.fontRed);
    writeDefault(store, u"green"_s, d.fontGreen);
    writeDefault(store, u"blue"_s, d.fontBlue);
    writeDefault(store, u"bold"_s, d.fontBold ? u"Y"_s : u"N"_s);
    writeDefault(store, u"italic"_s, d.fontItalic ? u"Y"_s : u"N"_s);
    writeDefault(store, u"align"_s, d.fontAlign);

    s.fontName = store.value(u"name"_s).toString();
    s.fontSize = readInt(store, u"size"_s, d.fontSize);
    s.fontRed = readInt(store, u"red"_s, d.fontRed);
    s.fontGreen = readInt(store, u"green"_s, d.fontGreen);
    s.fontBlue = readInt(store, u"blue"_s, d.fontBlue);
    // Only an exact "Y" counts as true. Any other stored text, "y" and "1" included, reads as
    // false and does not fall back to the default, which is true.
    s.fontBold = store.value(u"bold"_s).toString() == u"Y"_s;
    s.fontItalic = store.value(u"italic"_s).toString() == u"Y"_s;
    s.fontAlign = readInt(store, u"align"_s, d.fontAlign);
    store.endGroup();
    return s;
}

// Uses the same keys and text forms as loadSettings; a key added to one must be added to the
// other, or its value is lost between runs.
void saveSettings(QSettings& store, const TavoSettings& s)
{
    store.beginGroup(programGroup);
    store.setValue(u"bgcolor"_s, QString::number(s.bgcolor));
    store.setValue(u"gridcolor"_s, QString::number(s.gridcolor));
    store.setValue(u"griddist"_s, realText(s.griddist));
    store.setValue(u"gridtype"_s, QString::number(s.gridtype));
    store.setValue(u"mode"_s, QString::number(s.mode));
    store.setValue(u"zoomin"_s, realText(s.zoomin));
    store.setValue(u"centercolor"_s, QString::number(s.centercolor));
    store.setValue(u"numbertype"_s, QString::number(s.numbertype));
    store.endGroup();

    store.beginGroup(fontGroup);
    store.setValue(u"name"_s, s.fontName);
    store.setValue(u"size"_s, s.fontSize);
    store.setValue(u"red"_s, s.fontRed);
    store.setValue(u"green"_s, s.fontGreen);
    store.setValue(u"blue"_s, s.fontBlue);
    store.setValue(u"bold"_s, s.fontBold ? u"Y"_s : u"N"_s);
    store.setValue(u"italic"_s, s.fontItalic ? u"Y"_s : u"N"_s);
    store.setValue(u"align"_s, s.fontAlign);
    store.endGroup();
    // Writes pending changes out now instead of leaving them to the event loop or the destructor.
    store.sync();
}

ServerSettings loadServerSettings(QSettings& store)
{
    ServerSettings server;
    store.beginGroup(serverGroup);
    server.driver = store.value(u"driver"_s, server.driver).toString();
    server.host = store.value(u"host"_s, server.host).toString();
    bool ok = false;
    // A missing or unreadable port leaves the default of ServerSettings in place.
    const int port = store.value(u"port"_s).toString().toInt(&ok);
    if (ok)
        server.port = port;
    server.user = store.value(u"user"_s, server.user).toString();
    server.catalog = store.value(u"catalog"_s, server.catalog).toString();
    const int seconds = store.value(u"statementTimeout"_s).toString().toInt(&ok);
    // Zero is accepted; a negative or unreadable number keeps the default.
    if (ok && seconds >= 0)
        server.statementSeconds = seconds;
    store.endGroup();
    return server;
}

DatabaseChoice loadDatabaseChoice(QSettings& store)
{
    DatabaseChoice choice;
    store.beginGroup(databaseGroup);
    // Anything but a stored 1 opens the file, as the program always did.
    choice.kind = readInt(store, u"kind"_s, 0) == 1 ? 1 : 0;
    // A missing or blank path keeps the default file of DatabaseChoice.
    const QString path = store.value(u"path"_s).toString().trimmed();
    if (!path.isEmpty())
        choice.filePath = path;
    // Closed before loadServerSettings opens its own group, since groups nest and the keys would
    // be sought under "Database/Server".
    store.endGroup();
    choice.server = loadServerSettings(store);
    return choice;
}

// The server's driver, catalog and statementTimeout are not written, so values set by hand in the
// store stay as they are.
void saveDatabaseChoice(QSettings& store, const DatabaseChoice& choice)
{
    store.beginGroup(databaseGroup);
    store.setValue(u"kind"_s, choice.kind);
    store.setValue(u"path"_s, choice.filePath);
    store.endGroup();
    store.beginGroup(serverGroup);
    store.setValue(u"host"_s, choice.server.host);
    store.setValue(u"port"_s, choice.server.port);
    store.setValue(u"user"_s, choice.server.user);
    store.endGroup();
    store.sync();
}

} // namespace tavo
