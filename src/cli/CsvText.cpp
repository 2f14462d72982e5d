/*
 * Writes and reads CSV text. csvRecord quotes a cell only where reading it back would need it.
 * parseCsv walks the text once, character by character, collecting a cell, then a record, and
 * counting lines for its error messages. Records are appended to the caller's vector, and those
 * read before an error stay in it.
 */
#include "cli/CsvText.h"

using namespace Qt::StringLiterals;

namespace tavo::cli {

QString csvRecord(const QStringList& cells)
{
    QStringList written;
    for (const QString& cell : cells) {
        const bool quoted = cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') ||
                            cell.contains(u'\r') || cell != cell.trimmed();
        // The cell a "b" is written as "a ""b""", with the inner quotes doubled and one pair
        // around the whole.
        written << (quoted ? u'"' + QString(cell).replace(u"\""_s, u"\"\""_s) + u'"' : cell);
    }
    return written.join(u',') + u'\n';
}

bool parseCsv(const QString& text, std::vector<CsvRecord>& records, int& errorLine, QString& error)
{
    const qsizetype size = text.size();
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    int line = 1;
    CsvRecord record;
    QString cell;
    bool cellStart = true;   // nothing of the current cell read yet
    bool recordOpen = false; // a character or a comma of the current record read

    const auto endCell = [&] {
        record.cells << cell;
        cell.clear();
        cellStart = true;
    };
    // The last cell has no comma after it, so it is closed here: "a," gives "a" and an empty cell.
    // A line without any character leaves recordOpen false and adds nothing.
    const auto endRecord = [&] {
        if (recordOpen) {
            endCell();
            // A line of blanks alone is a blank line.
            if (record.cells.size() > 1 || !record.cells.first().trimmed().isEmpty())
                records.push_back(record);
        }
        record = {};
        cell.clear();
        cellStart = true;
        recordOpen = false;
    };

    while (i < size) {
        // Follows the line count until the record opens, then stays, so line breaks inside quotes
        // do not move the record's starting line.
        if (!recordOpen)
            record.line = line;
        const QChar c = text.at(i);
        // A quote opens a quoted cell only as its first character; in ab"c it is ordinary text.
        if (c == u'"' && cellStart) {
            const int opened = line;
            recordOpen = true;
            cellStart = false;
            ++i;
            bool closed = false;
            while (i < size) {
                const QChar q = text.at(i++);
                if (q == u'"') {
                    if (i < size && text.at(i) == u'"') {
                        cell += u'"';
                        ++i;
                        continue;
                    }
                    closed = true;
                    break;
                }
                // Counting the LF alone makes a CRLF inside quotes one line; both characters stay
                // in the cell.
                if (q == u'\n')
                    ++line;
                cell += q;
            }
            if (!closed) {
                errorLine = opened;
                error = u"따옴표가 닫히지 않았습니다."_s;
                return false;
            }
            const bool atEnd = i >= size || text.at(i) == u',' || text.at(i) == u'\n' ||
                               (text.at(i) == u'\r' && i + 1 < size && text.at(i + 1) == u'\n');
            if (!atEnd) {
                errorLine = line;
                error = u"닫는 따옴표 뒤에는 쉼표나 줄 끝이 와야 합니다."_s;
                return false;
            }
            // The comma or line end is left for the next pass, which closes the cell.
            continue;
        }
        ++i;
        if (c == u',') {
            recordOpen = true;
            endCell();
        } else if (c == u'\r' && i < size && text.at(i) == u'\n') {
            // the line ends at the LF
        } else if (c == u'\n') {
            endRecord();
            ++line;
        } else {
            cell += c;
            cellStart = false;
            recordOpen = true;
        }
    }
    // Closes a last line without a line end. After a final LF no record is open, so no extra one
    // appears.
    endRecord();
    return true;
}

} // namespace tavo::cli
