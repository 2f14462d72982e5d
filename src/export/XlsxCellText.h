#pragma once

#include <QString>
#include <string>

namespace tavo {

// The longest text a spreadsheet program accepts in one cell.
constexpr qsizetype XlsxMaxCellLength = 32767;

// A text as a workbook cell holds it, in UTF-8 ready for XML escaping:
// - a text longer than XlsxMaxCellLength is cut to that length, its last
//   character replaced by "…", so that the cut is seen;
// - control characters, which XML cannot carry, are written in the
//   workbook's own escape form "_x0001_", and so are U+FFFE and U+FFFF;
// - an escape form already in the text keeps its meaning: its underscore is
//   written as "_x005F_".
// A spreadsheet program reads back the original text (cut, where it was).
std::string xlsxCellText(const QString& text);

} // namespace tavo
