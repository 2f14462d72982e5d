#pragma once

#include <QString>

namespace tavo {

// How long a typed or stored text may be. Names (of facilities, members,
// inspection times, defect types, evaluation items) and the other one-line
// fields are short captions; descriptions and remarks may run to a paragraph. A text read
// from a database is cut to its limit, so that a file written by another
// program cannot make a list, a page or a report take without end.
namespace TextLimits {
constexpr int Name = 100;
constexpr int Description = 1000;
} // namespace TextLimits

// The limit of a text column: TextLimits::Name for a column that holds a
// name (its name ends in "_NAME"), TextLimits::Description for any other.
int storedTextLimit(const QString& column);

// text when it has at most limit characters; otherwise its first limit - 1
// characters and "…" (a character of two UTF-16 units is never split).
QString boundedText(const QString& text, int limit);

} // namespace tavo
