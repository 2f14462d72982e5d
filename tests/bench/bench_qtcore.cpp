// A third floor for the command-line benchmark: a Qt program that builds its
// core application object and ends. Between it and bench_qtsqlite lies the
// price of Qt's SQL module and its SQLite driver plugin.
#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return 0;
}
