// A third reference for the start-up benchmark: the bare main window with a
// menu bar holding one Latin word. Any text makes Qt set up fontconfig and
// its font database before the window can show, which the bare window never
// does; this is the least a window pays for showing any text at all.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"));
    window.resize(1024, 768);
    window.showMaximized();
    return app.exec();
}
