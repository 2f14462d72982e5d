// The floor of the start-up benchmark: a bare Qt main window, shown
// maximised as the program shows its own, with nothing else.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 768);
    window.showMaximized();
    return app.exec();
}
