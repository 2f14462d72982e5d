#include "db/SqlStatement.h"

#include "common/TextLimits.h"
#include "db/DbError.h"
#include "db/ServerWait.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Calls found(start, length) for every named placeholder (":NAME") outside
// quotes, in order of appearance.
template<typename Found>
void scanPlaceholders(const QString& text, Found&& found)
{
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
            found(i, j - i);
        i = j - 1;
    }
}

} // namespace

SqlStatement::SqlStatement(const QSqlDatabase& db, const QString& text)
    : m_query(db), m_text(text)
{
    // PostgreSQL reads forward-only results row by row and loses them when a
    // second statement runs on the connection meanwhile; nested statements
    // while reading are common here, so only SQLite reads forward-only.
    m_query.setForwardOnly(db.driverName() != u"QPSQL"_s);

    qsizetype copied = 0;
    scanPlaceholders(text, [&](qsizetype start, qsizetype length) {
        const QString name = text.mid(start, length);
        qsizetype index = m_names.indexOf(name);
        if (index < 0) {
            index = m_names.size();
            m_names << name;
        }
        m_uses.push_back(int(index));
        m_positional += QStringView(text).mid(copied, start - copied);
        m_positional += u'?';
        copied = start + length;
    });
    m_positional += QStringView(text).mid(copied);
    m_values.resize(m_names.size());
    m_isBound.assign(size_t(m_names.size()), false);
}

void SqlStatement::setValue(const QString& name, QVariant value)
{
    const qsizetype index = m_names.indexOf(name);
    if (index < 0) {
        if (!m_unknown.contains(name))
            m_unknown << name;
        return;
    }
    m_values[index] = std::move(value);
    m_isBound[size_t(index)] = true;
}

SqlStatement& SqlStatement::bind(const QString& name, int value)
{
    setValue(name, QVariant::fromValue<int>(value));
    return *this;
}

SqlStatement& SqlStatement::bind(const QString& name, double value)
{
    setValue(name, QVariant::fromValue<double>(value));
    return *this;
}

SqlStatement& SqlStatement::bind(const QString& name, const QString& value)
{
    // A null QString would be stored as NULL; the program stores empty texts.
    setValue(name, QVariant(value.isNull() ? u""_s : value));
    return *this;
}

SqlStatement& SqlStatement::bind(const QString& name, const QByteArray& value)
{
    // An empty blob is stored as one, never as NULL.
    setValue(name, QVariant(value.isNull() ? QByteArray("") : value));
    return *this;
}

SqlStatement& SqlStatement::bindNull(const QString& name, QMetaType::Type type)
{
    setValue(name, QVariant(QMetaType(type)));
    return *this;
}

QSet<QString> SqlStatement::placeholders(const QString& text)
{
    QSet<QString> names;
    scanPlaceholders(text, [&](qsizetype start, qsizetype length) {
        names.insert(text.mid(start, length));
    });
    return names;
}

void SqlStatement::refuseMismatch() const
{
    QStringList missing;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (!m_isBound[size_t(i)])
            missing << m_names.at(i);
    }
    if (missing.isEmpty() && m_unknown.isEmpty())
        return;
    QStringList extra = m_unknown;
    missing.sort();
    extra.sort();
    throw DbError(u"parameters do not match the statement (unbound: %1; unknown: %2): %3"_s
                      .arg(missing.join(u", "_s), extra.join(u", "_s), m_text));
}

SqlStatement& SqlStatement::exec()
{
    refuseMismatch();
    const ServerWait wait(m_query.driver());
    if (m_names.isEmpty()) {
        // Nothing to bind: run it directly, as PostgreSQL cannot prepare DDL.
        if (!m_query.exec(m_text))
            throw wait.failure(m_query.lastError());
    } else {
        if (!m_prepared) {
            if (!m_query.prepare(m_positional))
                throw wait.failure(m_query.lastError());
            m_prepared = true;
        }
        for (size_t i = 0; i < m_uses.size(); ++i)
            m_query.bindValue(int(i), m_values.at(m_uses[i]));
        if (!m_query.exec())
            throw wait.failure(m_query.lastError());
    }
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
    // The columns of a statement stay the same from one exec to the next, and
    // the driver builds the whole record on every call: read it once.
    if (m_record.isEmpty())
        m_record = m_query.record();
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

QByteArray SqlStatement::bytesValue(const QString& column) const
{
    return value(column).toByteArray();
}

QString SqlStatement::trimmedText(const QString& column) const
{
    return boundedText(textValue(column).trimmed(), storedTextLimit(column));
}

} // namespace tavo
