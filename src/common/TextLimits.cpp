/*
 * Chooses a column's length limit and shortens text to it.
 */
#include "common/TextLimits.h"

using namespace Qt::StringLiterals;

namespace tavo {

int storedTextLimit(const QString& column)
{
    return column.endsWith(u"_NAME"_s, Qt::CaseInsensitive) ? TextLimits::Name
                                                             : TextLimits::Description;
}

QString boundedText(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    if (limit <= 0)
        return {};
    // One place goes to "…": with limit 5, four units stay, or three when the fourth starts a
    // surrogate pair.
    qsizetype keep = limit - 1;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + u'…';
}

} // namespace tavo
