#include "common/CommonUtils.h"

#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"

#include <QRandomGenerator>
#include <limits>

using namespace Qt::StringLiterals;

namespace tavo {

void split(const QString& text, const QString& separator, QStringList& list)
{
    QString rest = text;
    qsizetype at = rest.indexOf(separator);
    if (separator.isEmpty() || at < 0)
        return;
    while (at >= 0) {
        list << rest.left(at);
        rest.remove(0, at + separator.size());
        at = rest.indexOf(separator);
        if (at < 0)
            list << rest;
    }
}

QString zeroPaddedRandom(int n)
{
    if (n <= 1)
        return u"0"_s;
    const int r = int(QRandomGenerator::global()->bounded(n));
    const qsizetype width = QString::number(n - 1).size();
    return QString::number(r).rightJustified(width, u'0');
}

QString dateDisplay(const QString& text)
{
    return text.mid(0, 4) + u'.' + text.mid(4, 2) + u'.' + text.mid(6, 2);
}

QString identifiersExhaustedMessage(const QString& table, const QString& column)
{
    return u"더 이상 새 식별번호를 만들 수 없습니다. %1.%2이(가) 이미 최댓값 %3에 "
           "이르렀습니다."_s.arg(table, column, u"2,147,483,647"_s);
}

int nextIdentifier(const QSqlDatabase& db, const QString& table, const QString& column,
                   int defaultValue)
{
    // The statement splices names, so only these pairs may ever reach it.
    static const QList<std::pair<QString, QString>> allowed = {
        {u"FCLT_INFO"_s, u"FCLT_ID"_s},
        {u"DAM_CMPX_FCLT"_s, u"CMPX_FCLT_ID"_s},
        {u"DAM_INDV_FCLT"_s, u"INDV_FCLT_ID"_s},
        {u"DAM_CMPX_SECTION"_s, u"CMPX_SECTION_ID"_s},
        {u"DAM_INDV_SECTION"_s, u"INDV_SECTION_ID"_s},
        {u"INSP_TIMES"_s, u"INSP_TIME_ID"_s},
        {u"DEFECT_TYPE"_s, u"DEFECT_TYPE_ID"_s},
        {u"DEFECT_PHOTO"_s, u"PHOTO_ID"_s},
    };
    if (!allowed.contains(std::pair{table, column}))
        throw DbError(u"no identifier column %1.%2"_s.arg(table, column));

    // Another client allocating at the same time waits here until this
    // transaction has stored its row, and then reads past it.
    Transaction::lock(db, WriteLock::identifiers());
    SqlStatement query(db, u"SELECT MAX("_s + column + u") AS MAXID FROM "_s + table);
    query.exec();
    if (!query.next() || query.isNull(u"MAXID"_s))
        return defaultValue;
    // Read wide: a value stored by another program may lie beyond int, and
    // the largest int plus one would wrap to a negative identifier.
    const qint64 largest = query.value(u"MAXID"_s).toLongLong();
    if (largest >= qint64(std::numeric_limits<int>::max()))
        throw DbError(identifiersExhaustedMessage(table, column));
    return int(largest) + 1;
}

QString fileNameSafe(QString name)
{
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || u"\\/:*?\"<>|"_s.contains(c))
            c = u'_';
    }
    return name;
}

} // namespace tavo
