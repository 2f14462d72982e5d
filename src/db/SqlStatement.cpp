#include "db/SqlStatement.h"

#include "db/DbError.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace tavo {

SqlStatement::SqlStatement(const QSqlDatabase& db, const QString& text)
    : m_query(db), m_text(text)
{
    // PostgreSQL reads forward-only results row by row and loses them when a
    // second statement runs on the connection meanwhile; nested statements
    // while reading are common here, so only SQLite reads forward-only.
    m_query.setForwardOnly(db.driverName() != u"QPSQL"_s);
}

SqlStatement& SqlStatement::bind(const QString& name, int value)
{
    m_bound.insert(name, QVariant::fromValue<int>(value));
    return *this;
}

SqlStatement& SqlStatement::bind(const QString& name, double value)
{
    m_bound.insert(name, QVariant::fromValue<double>(value));
    return *this;
}

SqlStatement& SqlStatement::bind(const QString& name, const QString& value)
{
    // A null QString would be stored as NULL; the program stores empty texts.
    m_bound.insert(name, QVariant(value.isNull() ? u""_s : value));
    return *this;
}

SqlStatement& SqlStatement::bindNull(const QString& name, QMetaType::Type type)
{
    m_bound.insert(name, QVariant(QMetaType(type)));
    return *this;
}

QSet<QString> SqlStatement::placeholders(const QString& text)
{
    QSet<QString> names;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (c != u':')
            continue;
        // "::" is a PostgreSQL cast, not a placeholder.
        if (i + 1 < text.size() && text.at(i + 1) == u':') {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < text.size() && (text.at(j).isLetterOrNumber() || text.at(j) == u'_'))
            ++j;
        if (j > i + 1)
            names.insert(text.mid(i, j - i));
        i = j - 1;
    }
    return names;
}

SqlStatement& SqlStatement::exec()
{
    const QSet<QString> expected = placeholders(m_text);
    const QList<QString> boundKeys = m_bound.keys();
    const QSet<QString> bound(boundKeys.begin(), boundKeys.end());
    if (expected != bound) {
        QStringList missing = QStringList(expected.begin(), expected.end());
        QStringList extra;
        for (const QString& b : bound) {
            missing.removeAll(b);
            if (!expected.contains(b))
                extra << b;
        }
        missing.sort();
        extra.sort();
        throw DbError(u"parameters do not match the statement (unbound: %1; unknown: %2): %3"_s
                          .arg(missing.join(u", "_s), extra.join(u", "_s), m_text));
    }
    if (expected.isEmpty()) {
        // Nothing to bind: run it directly, as PostgreSQL cannot prepare DDL.
        if (!m_query.exec(m_text))
            throw DbError(m_query.lastError());
    } else {
        // Prepared once: a statement run again for many rows only rebinds.
        if (!m_prepared) {
            if (!m_query.prepare(m_text))
                throw DbError(m_query.lastError());
            m_prepared = true;
        }
        for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it)
            m_query.bindValue(it.key(), it.value());
        if (!m_query.exec())
            throw DbError(m_query.lastError());
    }
    m_record = m_query.record();
    m_columns.clear();
    return *this;
}

bool SqlStatement::next()
{
    if (m_query.next())
        return true;
    if (m_query.lastError().isValid())
        throw DbError(m_query.lastError());
    return false;
}

int SqlStatement::columnIndex(const QString& column) const
{
    auto it = m_columns.constFind(column);
    if (it != m_columns.cend())
        return it.value();
    const int index = m_record.indexOf(column); // case-insensitive: PostgreSQL folds to lower case
    if (index < 0)
        throw DbError(u"no column %1 in the result of: %2"_s.arg(column, m_text));
    m_columns.insert(column, index);
    return index;
}

QVariant SqlStatement::value(const QString& column) const
{
    return m_query.value(columnIndex(column));
}

bool SqlStatement::isNull(const QString& column) const
{
    return m_query.isNull(columnIndex(column));
}

int SqlStatement::intValue(const QString& column) const
{
    return value(column).toInt();
}

double SqlStatement::realValue(const QString& column) const
{
    return value(column).toDouble();
}

QString SqlStatement::textValue(const QString& column) const
{
    return value(column).toString();
}

} // namespace tavo
