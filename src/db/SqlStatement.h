#pragma once

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace tavo {

// Runs one statement with named parameters. Every value is bound with the type
// the schema gives it; exec() refuses a statement whose bound names are not
// exactly its placeholders and throws DbError with the driver's text on failure.
// The placeholders are read once, when the statement is made; the statement is
// prepared at its first exec and every later exec only passes the values by
// position, so one statement run for many rows costs little per row.
class SqlStatement
{
public:
    SqlStatement(const QSqlDatabase& db, const QString& text);

    SqlStatement& bind(const QString& name, int value);
    SqlStatement& bind(const QString& name, double value);
    SqlStatement& bind(const QString& name, const QString& value);
    SqlStatement& bind(const QString& name, const QByteArray& value);
    SqlStatement& bindNull(const QString& name, QMetaType::Type type);

    // Runs the statement; for a query the cursor then stands before the first row.
    SqlStatement& exec();
    bool next();

    QVariant value(const QString& column) const;
    bool isNull(const QString& column) const;
    int intValue(const QString& column) const;
    double realValue(const QString& column) const;
    QString textValue(const QString& column) const; // as stored, not trimmed
    // Without surrounding blanks and within the column's storedTextLimit.
    QString trimmedText(const QString& column) const;
    QByteArray bytesValue(const QString& column) const;
    int numRowsAffected() const { return m_query.numRowsAffected(); }

    const QString& text() const { return m_text; }

    // The named placeholders of a statement text (":NAME"), outside quotes.
    static QSet<QString> placeholders(const QString& text);

private:
    int columnIndex(const QString& column) const;
    void setValue(const QString& name, QVariant value);
    void refuseMismatch() const;

    QSqlQuery m_query;
    QString m_text;
    QString m_positional;       // the text with every placeholder replaced by "?"
    QStringList m_names;        // the distinct placeholders, in order of appearance
    std::vector<int> m_uses;    // for each "?", its index in m_names
    QVariantList m_values;      // by index in m_names
    std::vector<bool> m_isBound;
    QStringList m_unknown;      // names bound that the statement does not hold
    bool m_prepared = false;
    mutable QHash<QString, int> m_columns;
    mutable QSqlRecord m_record;
};

} // namespace tavo
