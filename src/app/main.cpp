#include "app/Artwork.h"
#include "app/MainForm.h"
#include "common/Fonts.h"
#include "common/MessageBoxUi.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"BRANEK"_s);
    QCoreApplication::setApplicationName(u"TAVO"_s);
    QApplication::setWindowIcon(tavo::programIcon());
    tavo::installKoreanFontSubstitutes();

    tavo::MessageBoxSink messageBoxes;
    tavo::Messages::setSink(&messageBoxes);

    int result = 0;
    {
        TMainForm mainForm;
        if (mainForm.start()) {
            mainForm.showMaximized();
            result = app.exec();
        }
    }
    tavo::Messages::setSink(nullptr);
    return result;
}
