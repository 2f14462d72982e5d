#include "facility/DateMask.h"

#include <QDate>
#include <QTime>

#include <iterator>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// '0' marks where a digit goes; every other character is a literal.
constexpr char16_t layout[] = u"0000-00-00 00:00:00";
constexpr qsizetype layoutSize = std::size(layout) - 1;

} // namespace

QString maskFromStored(const QString& fourteenDigits)
{
    QString mask;
    qsizetype next = 0;
    for (qsizetype i = 0; i < layoutSize; ++i) {
        if (layout[i] != u'0')
            mask += QChar(layout[i]);
        else if (next < fourteenDigits.size())
            mask += fourteenDigits.at(next++);
        else
            mask += u' ';
    }
    return mask;
}

bool storedFromMask(const QString& maskText, QString& fourteenDigits)
{
    if (maskText.size() != layoutSize)
        return false;
    QString digits;
    for (qsizetype i = 0; i < layoutSize; ++i) {
        const QChar c = maskText.at(i);
        if (layout[i] == u'0') {
            if (c < u'0' || c > u'9')
                return false;
            digits += c;
        } else if (c != QChar(layout[i])) {
            return false;
        }
    }
    auto number = [&](int from, int length) { return digits.mid(from, length).toInt(); };
    // Date and time are checked apart so that no time zone rule can refuse a
    // wall-clock time.
    if (!QDate::isValid(number(0, 4), number(4, 2), number(6, 2)) ||
        !QTime::isValid(number(8, 2), number(10, 2), number(12, 2)))
        return false;
    fourteenDigits = digits;
    return true;
}

} // namespace tavo
