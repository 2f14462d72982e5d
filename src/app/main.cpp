/*
 * Starts the program in stages: version and help requests are answered first, then the application
 * object is set up, the options are parsed, the data folder is entered if asked for, and the main
 * window runs. Each stage may end the program early with its own exit code.
 */
#include "app/Artwork.h"
#include "app/MainForm.h"
#include "app/ProgramStyleUi.h"
#include "app/ProgramVersion.h"
#include "app/UserDataFolder.h"
#include "common/Fonts.h"
#include "common/KoreanLocale.h"
#include "common/MessageBoxUi.h"
#include "common/Settings.h"

#include <QApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    if (tavo::ProgramOptions::asksForVersion(argc, argv)) {
        QTextStream(stdout) << tavo::ProgramOptions::versionText() << Qt::endl;
        return 0;
    }

    // Before the application object: it needs a display, --help does not.
    QStringList arguments;
    // The raw arguments are used because QApplication::arguments() needs the application object.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (tavo::ProgramOptions::asksForHelp(arguments)) {
        QTextStream(stdout) << tavo::ProgramOptions::helpText();
        return 0;
    }

    QApplication app(argc, argv);
    // The application takes ownership of the style.
    QApplication::setStyle(new tavo::ProgramStyle);
    QCoreApplication::setOrganizationName(u"BRANEK"_s);
    QCoreApplication::setApplicationName(u"TAVO"_s);
    QGuiApplication::setDesktopFileName(tavo::applicationId());
    QApplication::setWindowIcon(tavo::programIcon());
    tavo::installKoreanFontSubstitutes();
    tavo::installKoreanLocale();

    tavo::MessageBoxSink messageBoxes;
    // The sink is a local object, so each return below first clears the pointer to it; otherwise
    // Messages would keep the address of a destroyed object.
    tavo::Messages::setSink(&messageBoxes);

    // The program's own options, read in this one place.
    MainFormEnvironment environment;
    // QApplication has removed the options it knows from this list, so the parser does not report
    // them as unknown.
    const QString optionError = environment.options.parse(QApplication::arguments());
    // The parser also accepts spellings that the earlier text scan does not match, such as --h.
    if (environment.options.help && optionError.isEmpty()) {
        QTextStream(stdout) << tavo::ProgramOptions::helpText();
        tavo::Messages::setSink(nullptr);
        return 0;
    }
    // Everything from here on shows text.
    tavo::loadFontsInBackground();
    if (!optionError.isEmpty()) {
        QTextStream(stderr) << optionError << Qt::endl;
        tavo::Messages::error(optionError);
        tavo::Messages::setSink(nullptr);
        return 1;
    }

    // The desktop's menu starts the program with --user-data; started otherwise
    // it works in its working directory as it is.
    QString firstStart;
    if (environment.options.userData) {
        tavo::DatabaseChoice database = tavo::loadDatabaseChoice(*environment.openSettings());
        // The overrides go in before the folder is prepared, so that the database made there is
        // the one this run opens: with --server none is made, with a relative --db that file.
        environment.options.applyTo(database);
        if (!tavo::enterUserDataFolder(database, firstStart)) {
            tavo::Messages::setSink(nullptr);
            return 1;
        }
    }

    // The environment is moved from here and must not be used afterwards.
    const int result = runMainWindow(std::move(environment), firstStart);
    tavo::Messages::setSink(nullptr);
    return result;
}
