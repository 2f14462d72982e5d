/*
 * Turns a text into cell content in two steps: cut it to the length limit, then escape what
 * remains. Because the cut comes first, the limit counts unescaped characters and the result may
 * be longer.
 */
#include "export/XlsxCellText.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

bool isHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// "_x0041_" at i: a spreadsheet program would read it as one character.
bool escapeAt(QStringView text, qsizetype i)
{
    // The bound comes first, so all seven characters exist before they are read.
    return i + 6 < text.size() && text[i] == u'_' && text[i + 1] == u'x' && isHex(text[i + 2]) &&
           isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == u'_';
}

bool needsEscape(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

} // namespace

std::string xlsxCellText(const QString& input)
{
    QStringView text(input);
    QString cut;
    if (text.size() > XlsxMaxCellLength) {
        qsizetype keep = XlsxMaxCellLength - 1;
        if (text[keep - 1].isHighSurrogate()) // never half a character
            --keep;
        // The view is pointed at cut, which must live as long as text is used.
        cut = text.first(keep).toString() + u'…';
        text = cut;
    }
    bool plain = true;
    for (qsizetype i = 0; i < text.size() && plain; ++i)
        plain = !needsEscape(text[i].unicode()) && !escapeAt(text, i);
    if (plain)
        return text.toUtf8().toStdString();

    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // U+0001 becomes "_x0001_", while "_x0041_" becomes "_x005F_x0041_": only the underscore
        // is replaced, and the rest is copied by later rounds.
        if (needsEscape(c))
            out += u"_x"_s + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0') + u'_';
        else if (escapeAt(text, i))
            out += u"_x005F_"_s;
        else
            out += text[i];
    }
    return out.toStdString();
}

} // namespace tavo
