#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace tavo {

// Appends the pieces of text between separators to list. A text without the
// separator appends nothing; "a^" gives "a" and an empty piece.
void split(const QString& text, const QString& separator, QStringList& list);

// A random number r with 0 <= r < n, zero-padded to the width of n - 1.
QString zeroPaddedRandom(int n);

// "20070315143000" -> "2007.03.15"; shorter texts give shorter pieces, "" gives "..".
QString dateDisplay(const QString& text);

// name with every character that a file name on Windows or Linux cannot hold
// replaced by "_".
QString fileNameSafe(QString name);

// The largest stored value of table.column plus one, or defaultValue for an
// empty table. Only the identifier columns of the schema are accepted (DbError
// otherwise); rows inserted earlier in the caller's transaction count. Inside
// a Transaction it holds the identifier lock until that ends, so that a
// second client cannot be handed the same value; call it from the
// transaction that stores the row.
//
// Identifiers are 32-bit: when the largest stored value is already
// 2,147,483,647 it throws DbError with identifiersExhaustedMessage, so that
// the caller's transaction stores nothing.
int nextIdentifier(const QSqlDatabase& db, const QString& table, const QString& column,
                   int defaultValue);

// "더 이상 새 식별번호를 만들 수 없습니다. ..." naming table.column.
QString identifiersExhaustedMessage(const QString& table, const QString& column);

} // namespace tavo
