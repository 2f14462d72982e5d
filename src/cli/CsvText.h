#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tavo::cli {

// One record of a CSV text: its cells and the line it starts on (from 1).
struct CsvRecord
{
    int line = 0;
    QStringList cells;
};

// The cells joined by "," with a line end; a cell holding a comma, a quote,
// a line break or blanks at either end is quoted, its quotes doubled.
QString csvRecord(const QStringList& cells);

// Splits a CSV text into records: cells quoted or not, doubled quotes inside
// quotes, line breaks inside quotes kept, lines ended by LF or CRLF, blank
// lines skipped. A byte order mark at the start is dropped. Returns false
// with the line and the reason (in Korean) when a quote is left open or a
// closing quote is followed by anything but a comma or the line end.
bool parseCsv(const QString& text, std::vector<CsvRecord>& records, int& errorLine, QString& error);

} // namespace tavo::cli
