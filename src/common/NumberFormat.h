#pragma once

#include <QString>
#include <QVariant>

namespace tavo {

// Formats a value for display.
//
// Display masks: up to three sections separated by ";": positive, negative,
// zero (",0.00;-,0.00"). Inside a section "0" is a digit always shown, "#" a
// digit shown when significant, "," anywhere before the point turns on
// thousands separators and "." is the decimal point; the count of "0" and "#"
// after it gives the decimals (",0." has none). Other characters, and text in
// quotes, are copied as they stand. A negative value uses the negative section
// without a sign of its own (the section carries it); with one section it gets
// a leading "-". The value is first taken to 15 significant digits and then
// rounded half away from zero, so 2.675 with two decimals shows "2.68"; a value
// that rounds to zero shows as zero, never "-0.00".
//
// C-style masks: "%[flags][width][.precision]f" with the flags "-", "+", " ",
// "0" and "#" as printf has them ("%8.2f" pads to eight characters on the
// left). Rounding is the same as for display masks.
//
// An empty mask, or a C-style mask of another kind, gives generalFormat().
QString formatNumber(double value, const QString& mask);

// The shortest form with up to 15 significant digits, like a spreadsheet's
// General format: "0", "3.75", "0.3" for 0.1 + 0.2, "0.00001", "-1234567".
// Values below 1E-05 or of 16 digits or more before the point take an
// exponent ("1.5E-07", "1E+15"); such a text is not a plain number.
QString generalFormat(double value);

// A stored value as text, the same on every database engine: a floating-point
// number in generalFormat() (15 significant digits, so 3.5999999999999996
// reads "3.6"), any other value as its own text, NULL as "".
QString valueText(const QVariant& value);

// Reads a number typed or stored as text: blanks around and "," anywhere are
// ignored, the point is ".". An empty or unreadable text gives 0 with *ok false.
double parseNumber(const QString& text, bool* ok = nullptr);

} // namespace tavo
