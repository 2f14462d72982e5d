#include "app/MainForm.h"
#include "common/Fonts.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"BRANEK"_s);
    QCoreApplication::setApplicationName(u"TAVO"_s);
    tavo::installKoreanFontSubstitutes();

    TMainForm mainForm;
    if (!mainForm.start())
        return 0;
    mainForm.showMaximized();
    return app.exec();
}
