// A second floor for the command-line benchmark: the least a Qt program can
// do to answer from an SQLite file (core application object, Qt's SQLite
// driver, one query). What a command costs beyond this is the program's own.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    int answer = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        if (!db.open())
            return 2;
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT 1")) && query.next())
            answer = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QString::fromLatin1(QSqlDatabase::defaultConnection));
    return answer == 1 ? 0 : 2;
}
