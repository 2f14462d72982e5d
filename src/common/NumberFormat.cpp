/*
 * Turns doubles into text and back, working on decimal digits instead of binary fractions.
 * significantDigits() yields up to 15 digits, roundFixed() rounds them as text, and a mask section
 * or formatPrintf() lays them out; generalFormat() uses the digits without further rounding. These
 * helpers see magnitudes only, so each formatter adds the sign itself. formatNumber() chooses the
 * path from the mask.
 */
#include "common/NumberFormat.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// The 15 significant digits of a finite, non-zero magnitude, without trailing
// zeros, and its decimal exponent: a = d.ddd x 10^exponent.
struct Digits
{
    std::string digits;
    int exponent = 0;
};

// 1234.5 prints as "1.23450000000000e+03": the first digit is taken, the decimal point skipped by
// position, and the scan stops at the "e", behind which atoi() reads 3. The digits become "12345".
Digits significantDigits(double magnitude)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", magnitude);
    Digits d;
    d.digits.push_back(buffer[0]);
    const char* p = buffer + 2;
    while (*p >= '0' && *p <= '9')
        d.digits.push_back(*p++);
    d.exponent = std::atoi(p + 1);
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// The magnitude rounded half away from zero to a number of decimals: the
// integer digits (empty for zero) and exactly `decimals` fraction digits.
struct Fixed
{
    std::string integer;
    std::string fraction;
    bool isZero() const
    {
        return integer.empty() && fraction.find_first_not_of('0') == std::string::npos;
    }
};

// Rounding the 15 digits gives what a reader expects of the decimal value: 1.005 is stored
// slightly below that, yet to 2 decimals its digits "1005" keep 3, the dropped "5" rounds up, and
// the result is 1.01.
Fixed roundFixed(double magnitude, int decimals)
{
    Fixed f;
    f.fraction.assign(std::size_t(decimals), '0');
    if (magnitude == 0)
        return f;
    Digits d = significantDigits(magnitude);
    std::string& digits = d.digits;
    long point = d.exponent + 1; // digits before the decimal point
    const long keep = point + decimals;
    // The first digit lies beyond the rounding place, so the value is under half a unit: 0.004 to
    // 1 decimal has keep -1 and gives zero. With keep 0 the first digit still decides, so 0.06
    // becomes 0.1.
    if (keep < 0)
        return f;
    if (keep < long(digits.size())) {
        const bool up = digits[std::size_t(keep)] >= '5';
        digits.resize(std::size_t(keep));
        if (up) {
            // Carries through nines: 9.96 to 1 decimal keeps "99", which turns to "00"; the new
            // leading 1 moves the point, giving 10.0.
            long i = keep - 1;
            while (i >= 0 && digits[std::size_t(i)] == '9')
                digits[std::size_t(i--)] = '0';
            if (i >= 0) {
                ++digits[std::size_t(i)];
            } else {
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    }
    const long length = long(digits.size());
    if (point > 0) {
        f.integer = digits.substr(0, std::size_t(std::min(point, length)));
        // Puts back the zeros that significantDigits() trimmed: 1200 has digits "12" and point 4.
        if (length < point)
            f.integer.append(std::size_t(point - length), '0');
    }
    for (int i = 0; i < decimals; ++i) {
        // A negative place is a zero behind the point and stays '0': 0.05 has point -1, so its 5
        // lands in the second decimal.
        const long at = point + i;
        if (at >= 0 && at < length)
            f.fraction[std::size_t(i)] = digits[std::size_t(at)];
    }
    return f;
}

QString groupThousands(const QString& digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes in where the digits still to come are a multiple of three, except at the
        // start.
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits.at(i);
    }
    return out;
}

QString nonFinite(double value)
{
    if (std::isnan(value))
        return u"NaN"_s;
    return value < 0 ? u"-INF"_s : u"INF"_s;
}

// One section of a display mask.
struct Section
{
    QString prefix;
    QString suffix;
    bool thousands = false;
    int minInteger = 0;
    int minDecimals = 0;
    int maxDecimals = 0;

    QString format(const Fixed& f) const
    {
        QString integer = QString::fromLatin1(f.integer.data(), qsizetype(f.integer.size()));
        // Padding precedes grouping, so "0,000" shows 5 as "0,005". With no "0" before the point
        // the integer part may stay empty: "#.0" shows 0.5 as ".5".
        if (integer.size() < minInteger)
            integer = QString(minInteger - integer.size(), u'0') + integer;
        if (thousands)
            integer = groupThousands(integer);
        QString fraction = QString::fromLatin1(f.fraction.data(), qsizetype(f.fraction.size()));
        while (fraction.size() > minDecimals && fraction.endsWith(u'0'))
            fraction.chop(1);
        QString out = prefix + integer;
        if (!fraction.isEmpty())
            out += u'.' + fraction;
        return out + suffix;
    }
};

bool isPatternChar(QChar c)
{
    return c == u'0' || c == u'#' || c == u',' || c == u'.';
}

// Text ahead of the number pattern becomes the prefix, text behind it the suffix. Once the pattern
// has ended, pattern characters are plain text too.
Section parseSection(const QString& text)
{
    Section s;
    enum
    {
        Before,
        Pattern,
        After
    } where = Before;
    bool afterPoint = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"' || c == u'\'') {
            // A quote that is not closed takes the rest of the section as literal text.
            const qsizetype end = text.indexOf(c, i + 1);
            const QString literal = text.mid(i + 1, end < 0 ? -1 : end - i - 1);
            (where == Before ? s.prefix : s.suffix) += literal;
            if (where == Pattern)
                where = After;
            i = end < 0 ? text.size() : end;
            continue;
        }
        if (where != After && isPatternChar(c)) {
            where = Pattern;
            if (c == u'.') {
                afterPoint = true;
            } else if (c == u',') {
                if (!afterPoint)
                    s.thousands = true;
            } else if (afterPoint) {
                ++s.maxDecimals;
                // Set to the count so far, because a "0" also makes the "#" places before it
                // required: "0.0#" needs one decimal, "0.#0" two.
                if (c == u'0')
                    s.minDecimals = s.maxDecimals;
            } else if (c == u'0') {
                ++s.minInteger;
            }
            continue;
        }
        if (where == Pattern)
            where = After;
        (where == Before ? s.prefix : s.suffix) += c;
    }
    return s;
}

// Semicolons inside quotes do not split. The quotes stay in the text for parseSection(), and at
// least one section comes back even for an empty mask.
QStringList splitSections(const QString& mask)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

QString formatWithMask(double value, const QString& mask)
{
    const QStringList texts = splitSections(mask);
    const Section positive = parseSection(texts.at(0));
    const double magnitude = std::fabs(value);
    if (value < 0) {
        // The negative section brings its own sign: ",0.;-,0." shows -1234.6 as "-1,235", and
        // "0;(0)" shows -5 as "(5)". Without that section a minus goes before the positive form.
        const bool own = texts.size() > 1 && !texts.at(1).isEmpty();
        const Section negative = own ? parseSection(texts.at(1)) : positive;
        const Fixed f = roundFixed(magnitude, negative.maxDecimals);
        if (!f.isZero())
            return own ? negative.format(f) : u'-' + negative.format(f);
        // Rounded to zero: shown as zero, by the zero section when there is one.
    }
    if (texts.size() > 2 && !texts.at(2).isEmpty()) {
        const Section zero = parseSection(texts.at(2));
        // Zero is judged after rounding: "0.0;;-" shows 0.04 as "-". A negative value that reached
        // this point counts as 0, since the positive section may have more decimals and would show
        // it without its sign.
        if (roundFixed(value < 0 ? 0.0 : magnitude, positive.maxDecimals).isZero())
            return zero.format(roundFixed(0, zero.maxDecimals));
    }
    return positive.format(roundFixed(value < 0 ? 0.0 : magnitude, positive.maxDecimals));
}

QString formatPrintf(double value, const QRegularExpressionMatch& m)
{
    const QString flags = m.captured(1);
    const int width = m.captured(2).toInt();
    const bool hasPrecision = m.capturedStart(3) >= 0;
    // "%.f" has a point without digits and means 0 decimals; with no point at all the default is
    // 6.
    const int precision = hasPrecision ? m.captured(4).toInt() : 6;

    const Fixed f = roundFixed(std::fabs(value), precision);
    QString sign;
    // A value rounded to zero loses its minus: "%.2f" shows -0.001 as "0.00".
    if (value < 0 && !f.isZero())
        sign = u"-"_s;
    else if (flags.contains(u'+'))
        sign = u"+"_s;
    else if (flags.contains(u' '))
        sign = u" "_s;
    QString body = f.integer.empty()
                       ? u"0"_s
                       : QString::fromLatin1(f.integer.data(), qsizetype(f.integer.size()));
    if (precision > 0 || flags.contains(u'#'))
        body += u'.';
    body += QString::fromLatin1(f.fraction.data(), qsizetype(f.fraction.size()));

    // Zeros go between sign and digits, so "%06.1f" shows -2.5 as "-002.5"; the flag "-" outranks
    // "0".
    const qsizetype pad = width - sign.size() - body.size();
    if (pad <= 0)
        return sign + body;
    if (flags.contains(u'-'))
        return sign + body + QString(pad, u' ');
    if (flags.contains(u'0'))
        return sign + QString(pad, u'0') + body;
    return QString(pad, u' ') + sign + body;
}

} // namespace

QString formatNumber(double value, const QString& mask)
{
    if (!std::isfinite(value) || mask.isEmpty())
        return generalFormat(value);
    if (mask.startsWith(u'%')) {
        // The whole mask must match; others, such as "%d", fall back to the general form.
        static const QRegularExpression printf(u"^%([-+ 0#]*)([0-9]*)(\\.([0-9]*))?[fF]$"_s);
        const QRegularExpressionMatch m = printf.match(mask);
        return m.hasMatch() ? formatPrintf(value, m) : generalFormat(value);
    }
    return formatWithMask(value, mask);
}

QString valueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return generalFormat(value.toDouble());
    default:
        return value.toString();
    }
}

QString generalFormat(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    if (value == 0)
        return u"0"_s;
    const Digits d = significantDigits(std::fabs(value));
    const QString digits = QString::fromLatin1(d.digits.data(), qsizetype(d.digits.size()));
    QString out = value < 0 ? u"-"_s : QString();
    // Plain notation covers exponents -5 to 14: 0.00001 stays as it is, 0.000001 becomes "1E-06".
    if (d.exponent >= 15 || d.exponent < -5) {
        out += digits.left(1);
        if (digits.size() > 1)
            out += u'.' + digits.mid(1);
        const int e = std::abs(d.exponent);
        out += (d.exponent < 0 ? u"E-"_s : u"E+"_s) + QString::number(e).rightJustified(2, u'0');
        return out;
    }
    const int point = d.exponent + 1;
    if (point <= 0)
        return out + u"0."_s + QString(-point, u'0') + digits;
    // Also takes the case without a fraction, so that no point is left at the end.
    if (point >= digits.size())
        return out + digits + QString(point - digits.size(), u'0');
    return out + digits.left(point) + u'.' + digits.mid(point);
}

double parseNumber(const QString& text, bool* ok)
{
    QString plain = text.trimmed();
    // Group commas are dropped wherever they stand, then the C locale reads the rest, independent
    // of the program's default locale.
    plain.remove(u',');
    bool valid = false;
    // Empty text gives 0 but reports failure through ok, as unreadable text does.
    double value = plain.isEmpty() ? 0.0 : QLocale::c().toDouble(plain, &valid);
    if (!std::isfinite(value))
        valid = false;
    if (ok)
        *ok = valid;
    return valid ? value : 0.0;
}

} // namespace tavo
