// The Excel export and its template engine, read back with openpyxl.
#include "common/FacilityTree.h"
#include "db/SqlStatement.h"
#include "evaluation/BatchCalc.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4Table.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Step6Table.h"
#include "export/ExcelConst.h"
#include "export/ExcelExport.h"
#include "export/ExcelExportUi.h"
#include "export/XlsxTemplate.h"
#include "reference/DemoDam.h"
#include "support/Fixtures.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;
using tavo::test::ScratchDb;

namespace {

// Everything openpyxl sees of a workbook, as JSON: per sheet its cells (the
// results a spreadsheet program shows for formulas), formulas, style
// signatures, cells that wrap, merged ranges, row heights, print area and
// titles, paper size, the centre of the footer and manual page breaks; of the
// package its parts, the dimension written in each sheet part and what the
// content types and workbook relationships say of a calculation chain.
const char* dumpScript();

// A tiny workbook as a spreadsheet program leaves it: shared strings, styles,
// merged ranges, a row height, a print area, a second sheet, a calculation
// chain and a part the engine does not know. "formula" adds a formula in
// row 5, "cross" one on the second sheet that names the first, "fixed" one the
// engine cannot follow.
const char* tinyScript();

// Compares the results written with a workbook's formulas to those a
// spreadsheet program computed for the same cells in its converted copy:
// prints JSON {"compared": n, "mismatches": [...]}.
const char* compareScript();

// LibreOffice settings that calculate every workbook when it is opened.
const char* recalculatingProfile();

// The export's template with a formula the engine cannot follow in the data
// row of the sheet-2 block.
const char* formulaTemplateScript();

QString pythonPath()
{
    // openpyxl of Debian is importable only by Debian's own interpreter.
    return QFileInfo::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
}

// Runs a script with the arguments as sys.argv[1] onwards and waits for its end. Returns false
// when the interpreter does not start, runs longer than 120 seconds, crashes or exits with a code
// other than 0; its error output then goes to the test log. The caller's buffer is written only on
// success.
bool runPython(const char* script, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    // The script text travels as the argument of "-c", so no script file has to be written first.
    p.start(pythonPath(), QStringList{u"-c"_s, QString::fromUtf8(script)} + args);
    // The exit status is asked before the exit code, because the code means nothing after a crash.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("python: %s", p.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// A workbook as openpyxl read it.
struct Book
{
    // The whole dump: the array "sheets" and, for the package, "parts", "damaged",
    // "calcChainRefs", "custom" and "dimensions".
    QJsonObject root;

    // Sheets count from 1, as in the engine's sheet(n). A number out of range gives an empty
    // object, so a lookup on it finds nothing rather than failing.
    QJsonObject sheet(int n) const { return root[u"sheets"_s].toArray().at(n - 1).toObject(); }
    // The dump leaves out cells without a value, so a missing key means an empty cell. For a
    // formula the value is the result stored with it.
    QJsonObject cells(int n) const { return sheet(n)[u"cells"_s].toObject(); }
    bool has(int n, const QString& ref) const { return cells(n).contains(ref); }
    // The text of a string cell; "<none>" for an empty cell, "<number>" for a number.
    QString text(int n, const QString& ref) const
    {
        const QJsonValue v = cells(n).value(ref);
        if (v.isUndefined())
            return u"<none>"_s;
        return v.isString() ? v.toString() : u"<number>"_s;
    }
    // The formula of a cell as written, "=..."; empty for a value.
    QString formula(int n, const QString& ref) const
    {
        return sheet(n)[u"formulas"_s].toObject().value(ref).toString();
    }
    // NaN for a text or an empty cell. It equals no number, so a loop that compares cells with
    // expected numbers ends at the first cell that holds none.
    double number(int n, const QString& ref) const
    {
        const QJsonValue v = cells(n).value(ref);
        return v.isDouble() ? v.toDouble() : std::nan("");
    }
    // Borders, fill colour, number format and bold, joined with "|". Empty for a cell without a
    // style, so two unstyled cells compare equal; a test that relies on a style has to check that
    // it is not empty.
    QString style(int n, const QString& ref) const
    {
        return sheet(n)[u"styles"_s].toObject().value(ref).toString();
    }
    // The dump sorts the ranges as text, so expected lists must be in text order too: "C10:D10"
    // would come before "C8:D8".
    QStringList merged(int n) const
    {
        QStringList list;
        for (const QJsonValue& v : sheet(n)[u"merged"_s].toArray())
            list << v.toString();
        return list;
    }
    // Where a text stands on a sheet; empty when nowhere.
    QString find(int n, const QString& value) const
    {
        // The keys are visited in text order, so of two cells with the same text B10 is found
        // before B7. The value searched for must not be empty, because a number cell reads as an
        // empty string here.
        const QJsonObject c = cells(n);
        for (auto it = c.begin(); it != c.end(); ++it) {
            if (it.value().toString() == value)
                return it.key();
        }
        return {};
    }
};

// Reads a workbook through dumpScript. Output that is not a JSON object gives an empty root and
// counts as a failure, so a true result means there is something to compare. An earlier content of
// the book is replaced.
bool readBook(const QString& path, Book& book)
{
    QByteArray json;
    if (!runPython(dumpScript(), {path}, &json))
        return false;
    book.root = QJsonDocument::fromJson(json).object();
    return !book.root.isEmpty();
}

// The template is looked up in the Dbase folder beside the command-line program, whose path the
// build passes in as TAVO_CLI_PATH.
QString templatePath()
{
    return QDir(QFileInfo(QString::fromUtf8(TAVO_CLI_PATH)).absolutePath())
        .filePath(u"Dbase/Template.xlsx"_s);
}

// Makes a cell name from one column letter and a row: 'B' and 7 give "B7". Columns beyond Z cannot
// be named this way, and the tests rely on that when they cut the row number out with mid(1).
QString ref(char column, int row)
{
    return QString(QChar::fromLatin1(column)) + QString::number(row);
}

// The query must name its count N. A query without a row gives -1, which cannot be mistaken for a
// count of zero.
int countOf(const QSqlDatabase& db, const QString& sql, const QList<std::pair<QString, int>>& binds)
{
    tavo::SqlStatement q(db, sql);
    for (const auto& [name, value] : binds)
        q.bind(name, value);
    q.exec();
    return q.next() ? q.intValue(u"N"_s) : -1;
}

} // namespace

// --- the template engine -----------------------------------------------------

class TestXlsxTemplate : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // Builds the tiny workbook of a kind once and hands the same file to later tests, so they must
    // save their changes under another name. Returns an empty path when the script fails.
    QString tiny(const QString& kind)
    {
        const QString path = m_dir.filePath(kind + u".xlsx"_s);
        if (!QFileInfo::exists(path) && !runPython(tinyScript(), {path, kind}))
            return {};
        return path;
    }

private slots:
    // The expected places follow from the tiny sheet: "a3" in row 3, the merged range A4:B5,
    // "tail" in A6, the merged range C7:D7 and the print area down to row 8. An empty a3At says
    // that the row of "a3" is deleted. The count applies to deletions; an insertion adds one row.
    void rowChangesMoveWhatLiesBelow_data()
    {
        QTest::addColumn<bool>("insert");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("a3At");
        QTest::addColumn<QString>("tailAt");
        QTest::addColumn<QStringList>("merges");
        QTest::addColumn<QString>("printArea");
        // Everything from row 3 on moves down by one: A3 to A4, A4:B5 to A5:B6, C7:D7 to C8:D8,
        // and the print area ends on row 9.
        QTest::newRow("insert above a row")
            << true << 3 << 1 << u"A4"_s << u"A7"_s
            << QStringList{u"A1:B1"_s, u"A5:B6"_s, u"C8:D8"_s} << u"$A$1:$D$9"_s;
        // Row 5 is the second row of A4:B5. The range starts above the new row and ends below it,
        // so it grows to A4:B6 instead of moving.
        QTest::newRow("insert inside a merged range stretches it")
            << true << 5 << 1 << u"A3"_s << u"A7"_s
            << QStringList{u"A1:B1"_s, u"A4:B6"_s, u"C8:D8"_s} << u"$A$1:$D$9"_s;
        // Row 9 lies below the print area's last row 8, so neither the ranges nor the print area
        // may change.
        QTest::newRow("insert below everything")
            << true << 9 << 1 << u"A3"_s << u"A6"_s
            << QStringList{u"A1:B1"_s, u"A4:B5"_s, u"C7:D7"_s} << u"$A$1:$D$8"_s;
        // Rows 4 and 5 are the whole of A4:B5, so the range disappears with them; "tail" moves up
        // by two from row 6 to 4.
        QTest::newRow("delete a whole merged range")
            << false << 4 << 2 << u"A3"_s << u"A4"_s << QStringList{u"A1:B1"_s, u"C5:D5"_s}
            << u"$A$1:$D$6"_s;
        // One of the two rows is left. A4:B4 still spans two columns and therefore stays a merged
        // range.
        QTest::newRow("delete part of a merged range")
            << false << 5 << 1 << u"A3"_s << u"A5"_s
            << QStringList{u"A1:B1"_s, u"A4:B4"_s, u"C6:D6"_s} << u"$A$1:$D$7"_s;
        // Rows 2 and 3 go, "a3" with them. A4:B5 moves up to A2:B3 without losing a row.
        QTest::newRow("delete rows above")
            << false << 2 << 2 << QString() << u"A4"_s
            << QStringList{u"A1:B1"_s, u"A2:B3"_s, u"C5:D5"_s} << u"$A$1:$D$6"_s;
    }
    // Changes sheet 1, saves, and reads the result back with openpyxl. Beside the moved content it
    // checks that the second sheet and a part unknown to the engine come through unchanged.
    void rowChangesMoveWhatLiesBelow()
    {
        QFETCH(bool, insert);
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(QString, a3At);
        QFETCH(QString, tailAt);
        QFETCH(QStringList, merges);
        QFETCH(QString, printArea);
        const QString source = tiny(u"plain"_s);
        QVERIFY(!source.isEmpty());
        Book before;
        QVERIFY(readBook(source, before));

        // The same name serves every data row, so each save replaces the workbook of the row
        // before.
        const QString out = m_dir.filePath(u"changed.xlsx"_s);
        {
            tavo::XlsxTemplate book(source);
            QCOMPARE(book.sheetCount(), 2);
            if (insert)
                book.sheet(1).insertRow(row);
            else
                book.sheet(1).deleteRows(row, count);
            book.save(out);
        }
        Book after;
        QVERIFY(readBook(out, after));
        QCOMPARE(after.find(1, u"tail"_s), tailAt);
        // find gives an empty string for a text that is nowhere, which matches the empty a3At of a
        // deleted row.
        QCOMPARE(after.find(1, u"a3"_s), a3At);
        if (!a3At.isEmpty()) // the height goes with its row
            QCOMPARE(after.sheet(1)[u"heights"_s].toObject().value(a3At.mid(1)).toDouble(), 30.0);
        QCOMPARE(after.merged(1), merges);
        // Only the end is compared, so a sheet name in front of the range does not matter.
        QVERIFY2(after.sheet(1)[u"printArea"_s].toString().endsWith(printArea),
                 qPrintable(after.sheet(1)[u"printArea"_s].toString()));
        if (insert) { // the new row is empty and formatted like the row above
            for (const char column : {'A', 'B'}) {
                QVERIFY(!after.has(1, ref(column, row)));
                // Both styles are taken from the changed workbook: the row above the new one lies
                // before the insertion point and has not moved.
                QCOMPARE(after.style(1, ref(column, row)), after.style(1, ref(column, row - 1)));
            }
        }
        // The written dimension ends on the last used row; the rest of the package is as it was.
        const QString dimension =
            after.root[u"dimensions"_s].toObject().value(u"xl/worksheets/sheet1.xml"_s).toString();
        const QString used = after.sheet(1)[u"usedRange"_s].toString();
        // Cutting at the column letters leaves the last row number: "A1:D9" gives "9". The columns
        // are not compared.
        QCOMPARE(dimension.section(QRegularExpression(u"[A-Z]+"_s), -1),
                 used.section(QRegularExpression(u"[A-Z]+"_s), -1));
        // The whole dump of the sheet is compared at once: cells, formulas, styles, ranges,
        // heights and print settings.
        QCOMPARE(after.sheet(2), before.sheet(2));
        QCOMPARE(after.root[u"custom"_s].toString(), u"<note>keep me</note>"_s);
        // The chain lists cells by address, which a row change makes wrong. The part has to go
        // together with its entries in the content types and the workbook relationships, as an
        // entry left behind would name a part that is gone.
        QVERIFY(before.root[u"parts"_s].toArray().contains(u"xl/calcChain.xml"_s));
        QVERIFY(!after.root[u"parts"_s].toArray().contains(u"xl/calcChain.xml"_s));
        QCOMPARE(after.root[u"calcChainRefs"_s].toInt(), 0);
        // testzip reports nothing for an intact archive, which arrives here as a JSON null;
        // otherwise it is the name of the first damaged part.
        QVERIFY(after.root[u"damaged"_s].isNull());
    }

    void copyRepeatsValuesStylesAndMerges()
    {
        const QString source = tiny(u"plain"_s);
        QVERIFY(!source.isEmpty());
        const QString out = m_dir.filePath(u"copied.xlsx"_s);
        {
            tavo::XlsxTemplate book(source);
            book.sheet(1).copyRowsBelow(1, 3, 2); // rows 1-3, columns A-B, onto rows 4-6
            book.save(out);
        }
        Book before, after;
        QVERIFY(readBook(source, before));
        QVERIFY(readBook(out, after));
        // Row 1 lands on row 4, 2 on 5 and 3 on 6. The originals are read from the source
        // workbook; a cell that is empty there must be empty in the copy as well.
        for (int row = 1; row <= 3; ++row) {
            for (const char column : {'A', 'B'}) {
                const QString from = ref(column, row), to = ref(column, row + 3);
                QCOMPARE(after.cells(1).value(to), before.cells(1).value(from));
                QCOMPARE(after.style(1, to), before.style(1, from));
            }
        }
        // Guards the style comparison above, which two empty signatures would also pass. A4 now
        // stands for A1, which has borders and bold type.
        QVERIFY(!after.style(1, u"A4"_s).isEmpty());
        // Row 6 is the copy of row 3, so it takes that row's height of 30 as well.
        QCOMPARE(after.sheet(1)[u"heights"_s].toObject().value(u"6"_s).toDouble(), 30.0);
        // A1:B1 is repeated; A4:B5 lay under the pasted rows and gives way; C7:D7 is beside them.
        QCOMPARE(after.merged(1), (QStringList{u"A1:B1"_s, u"A4:B4"_s, u"C7:D7"_s}));
    }

    void writtenValuesReadBack()
    {
        const QString source = tiny(u"plain"_s);
        QVERIFY(!source.isEmpty());
        const QString out = m_dir.filePath(u"values.xlsx"_s);
        // Blanks at both ends, markup characters, quotation marks, Korean text and a sequence that
        // has the form of the file format's own character escape. Each of them would be altered on
        // reading if it were written without escaping.
        const QString awkward = u"  <b>&amp; \"따옴표\" _x0041_ 끝 "_s;
        {
            tavo::XlsxTemplate book(source);
            tavo::XlsxSheet& s = book.sheet(1);
            // Row and column both count from 1, so (2, 1) is A2.
            s.setText(2, 1, u"새 값"_s); // over a shared string
            s.setText(2, 2, awkward);    // over a number
            s.setNumber(3, 1, 0.1 + 0.2);
            // Row 9 lies below the tiny sheet's content, and C9 is written before B9, so the
            // engine has to create the row and then place a cell to the left of an existing one.
            s.setNumber(9, 3, -1.5e-7);
            s.setNumber(9, 2, 12345678);
            book.save(out);
        }
        Book after;
        QVERIFY(readBook(out, after));
        QCOMPARE(after.text(1, u"A2"_s), u"새 값"_s);
        // openpyxl shows the escaped underscore that spreadsheet programs decode.
        QCOMPARE(after.text(1, u"B2"_s),
                 QString(awkward).replace(u"_x0041_"_s, u"_x005F_x0041_"_s));
        QCOMPARE(after.number(1, u"A3"_s), 0.1 + 0.2);
        QCOMPARE(after.number(1, u"C9"_s), -1.5e-7);
        QCOMPARE(after.number(1, u"B9"_s), 12345678.0);
        QVERIFY(after.style(1, u"A3"_s).contains(u"FFFF00"_s)); // the cell kept its style
    }

    // "change" is a list of steps, each a verb and a row of the first sheet. "cell" holds the
    // sheet number and the cell where the formula is expected afterwards; with "refused" in place
    // of the number, the second word is what the error text must contain.
    void formulasFollowRowChanges_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("cell"); // sheet and cell after the change
        QTest::addColumn<QString>("formula");
        // The formula moves from E5 to E6 while B2, above the new row, keeps its place.
        QTest::newRow("insert above a formula") << u"formula"_s << u"insert 5"_s << u"1 E6"_s
                                                << u"=B2*2"_s;
        // Both move: the formula to E6 and the cell it names to B3.
        QTest::newRow("insert above what it names") << u"formula"_s << u"insert 2"_s << u"1 E6"_s
                                                     << u"=B3*2"_s;
        QTest::newRow("insert below it") << u"formula"_s << u"insert 6"_s << u"1 E5"_s
                                         << u"=B2*2"_s;
        // The named row is gone, so the reference turns into an error value. The formula itself
        // survives one row higher, in E4.
        QTest::newRow("delete what it names") << u"formula"_s << u"delete 2"_s << u"1 E4"_s
                                              << u"=#REF!*2"_s;
        // Rows 4 and 5 are repeated on 6 and 7. The copy of E5 stands in E7, two rows lower, so
        // its relative reference moves by two as well, from B2 to B4.
        QTest::newRow("copy it") << u"formula"_s << u"copy 4"_s << u"1 E7"_s << u"=B4*2"_s;
        QTest::newRow("another sheet names the moved cells")
            << u"cross"_s << u"insert 2"_s << u"2 B1"_s << u"=S!B3"_s;
        // The insertion at row 3 is below B2 and changes nothing; the one at row 2 then moves it
        // to B3.
        QTest::newRow("another sheet, below what it names, then above")
            << u"cross"_s << u"insert 3, insert 2"_s << u"2 B1"_s << u"=S!B3"_s;
        // The same two steps in the other order: B2 moves to B3 first, and the insertion at row 3
        // then moves it on to B4. The shifts must be applied one after the other.
        QTest::newRow("another sheet, what it names moved twice")
            << u"cross"_s << u"insert 2, insert 3"_s << u"2 B1"_s << u"=S!B4"_s;
        // The formula refers to a table column by name, which the engine does not follow. Even an
        // insertion far below it is refused, and the error names the sheet and the cell.
        QTest::newRow("a formula it cannot follow") << u"fixed"_s << u"insert 9"_s
                                                    << u"refused S!E5"_s << QString();
        QTest::newRow("a copy it cannot follow") << u"fixed"_s << u"copy 4"_s
                                                 << u"refused E5"_s << QString();
    }
    // Applies the steps to one open template, so later steps see the rows as the earlier ones left
    // them. A refusal ends the test early, as there is no workbook to read back then.
    void formulasFollowRowChanges()
    {
        QFETCH(QString, kind);
        QFETCH(QString, change);
        QFETCH(QString, cell);
        QFETCH(QString, formula);
        const QString source = tiny(kind);
        QVERIFY(!source.isEmpty());
        tavo::XlsxTemplate book(source);
        try {
            for (const QString& step : change.split(u", "_s)) {
                const int row = step.section(u' ', 1).toInt();
                // "insert" and "delete" act on one row; a copy takes two rows and the columns A to
                // E, which is wide enough to include the formula in E5.
                if (step.startsWith(u"insert"_s))
                    book.sheet(1).insertRow(row);
                else if (step.startsWith(u"delete"_s))
                    book.sheet(1).deleteRows(row, 1);
                else
                    book.sheet(1).copyRowsBelow(row, 2, 5);
            }
        } catch (const tavo::XlsxError& e) {
            // An error on a data row that expects a formula fails here and shows the error's own
            // text.
            QVERIFY2(cell.startsWith(u"refused"_s), qPrintable(e.text()));
            QVERIFY2(e.text().contains(cell.section(u' ', 1)), qPrintable(e.text()));
            return;
        }
        // Reached only when no step was refused, so a data row that expects a refusal fails here.
        QVERIFY(!cell.startsWith(u"refused"_s));
        const QString out = m_dir.filePath(kind + change + u".xlsx"_s);
        book.save(out);
        Book after;
        QVERIFY(readBook(out, after));
        QCOMPARE(after.formula(cell.section(u' ', 0, 0).toInt(), cell.section(u' ', 1)), formula);
    }

    // Rows handed to the compressor early are in the workbook as they were,
    // and no later change can reach them.
    void writtenRowsStayAsWritten()
    {
        // The formula kind is used so that a written row also holds a formula whose reference must
        // stay as it is.
        const QString source = tiny(u"formula"_s);
        QVERIFY(!source.isEmpty());
        tavo::XlsxTemplate book(source);
        tavo::XlsxSheet& s = book.sheet(1);
        s.writeRowsBefore(6); // rows 1 to 5: merged ranges A1:B1 and A4:B5, the formula in E5
        // Each change touches a row already written: an insertion at 5, a deletion of 2, a text in
        // row 3 and a copy that reads rows 4 and 5. All four run on the same sheet, so the checks
        // at the end also show that a refused change left nothing behind.
        for (const auto& change : std::vector<std::function<void()>>{
                 [&] { s.insertRow(5); }, [&] { s.deleteRows(2, 1); },
                 [&] { s.setText(3, 1, u"late"_s); }, [&] { s.copyRowsBelow(4, 2, 5); }}) {
            bool refused = false;
            try {
                change();
            } catch (const tavo::XlsxError&) {
                refused = true;
            }
            QVERIFY(refused);
        }
        // Below the written rows changes still work: "tail" in row 6 stays and C7:D7 moves to
        // C8:D8.
        s.insertRow(7);
        s.setText(9, 1, u"after"_s);
        const QString out = m_dir.filePath(u"written.xlsx"_s);
        book.save(out);
        Book after;
        QVERIFY(readBook(out, after));
        QCOMPARE(after.text(1, u"A1"_s), u"head"_s);
        QCOMPARE(after.number(1, u"B2"_s), 2.0);
        QCOMPARE(after.formula(1, u"E5"_s), u"=B2*2"_s);
        QCOMPARE(after.text(1, u"A6"_s), u"tail"_s);
        QCOMPARE(after.text(1, u"C8"_s), u"c7"_s);
        QCOMPARE(after.text(1, u"A9"_s), u"after"_s);
        QCOMPARE(after.merged(1), (QStringList{u"A1:B1"_s, u"A4:B5"_s, u"C8:D8"_s}));
        // The dimension covers written and later rows together: column E comes from the formula in
        // row 5, row 9 from the text set last.
        QCOMPARE(after.root[u"dimensions"_s].toObject()[u"xl/worksheets/sheet1.xml"_s].toString(),
                 u"A1:E9"_s);
    }

    // "not a zip" starts like an archive but has no structure behind it, so looking at the first
    // bytes would not be enough to refuse it.
    void unreadablePackagesAreRefused_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a zip") << true << QByteArray("PK\x03\x04 this is no workbook");
        QTest::newRow("empty") << true << QByteArray();
        QTest::newRow("missing") << false << QByteArray();
    }
    void unreadablePackagesAreRefused()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath(u"broken.xlsx"_s);
        // The path is shared by the data rows, so the file of the row before is removed; the
        // "missing" row needs it gone.
        QFile::remove(path);
        if (exists) {
            // The file object ends with this block, which flushes and closes the file before the
            // template opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // The constructor itself has to throw; no sheet is asked for.
        QVERIFY_THROWS_EXCEPTION(tavo::XlsxError, tavo::XlsxTemplate{path});
    }
};

// --- the export ---------------------------------------------------------------

// Receives what QDesktopServices::openUrl would hand to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Found by its name through the URL handler, so it has to stay a slot that takes one QUrl.
    void open(const QUrl& url) { urls << url; }
};

// Exports evaluated facilities to workbooks and compares them with the stored values and the
// program's own calculation. Each test runs once per database engine of the global data table, and
// most begin with a scratch database, fill it from a fixture, call exportTo and read the result
// with readBook.
class TestExcelExport : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Created in init and deleted in cleanup, so the messages of one test are not seen by the
    // next.
    tavo::test::ScriptedMessages* m_messages = nullptr;

    // The facility evaluated through all six steps with the program's own
    // routines, as an engineer would on the workspace; varied: with weights,
    // lengths and stability items that differ from row to row.
    static void evaluate(const QSqlDatabase& db, int facilityId, const QString& name, int insp,
                         bool varied = false)
    {
        // The steps build on each other from the lowest level up, so the calls below must keep
        // their order. The checks inside leave only this function when they fail; callers
        // therefore ask QTest::currentTestFailed() before going on.
        const auto factors = tavo::loadGradeFactors(db, facilityId);
        tavo::StepStatus status = tavo::recountStepStatus(db, facilityId, insp);
        // Level 3 is the individual member, 2 the complex member and 1 the individual facility.
        // The node id -1 names no single node.
        tavo::EvalContext context{3, -1, facilityId, insp};
        QCOMPARE(tavo::runBatchCalculation(db, context, factors, status), tavo::BatchOutcome::Done);
        context.nodeLevel = 2;
        QCOMPARE(tavo::runBatchCalculation(db, context, factors, status), tavo::BatchOutcome::Done);
        // Sets the weights directly in the stored step-3 rows, along with the two columns derived
        // from them, which must agree. For a varied row with id 8 the factors are 1 + 8 % 3 = 3
        // and 5 + (8 % 7) * 3 = 8, so EVAL_CAL_VALUE is 24 and EVAL_CAL_VALUE2 is 24 times the
        // index.
        tavo::SqlStatement(
            db, varied ? u"UPDATE DAM_EVAL_INDV_SECTION SET ADJUST_CFNT = 1 + INDV_SECTION_ID % 3, "
                         "PRIORITY = 5 + (INDV_SECTION_ID % 7) * 3, EVAL_CAL_VALUE = (1 + "
                         "INDV_SECTION_ID % 3) * (5 + (INDV_SECTION_ID % 7) * 3), EVAL_CAL_VALUE2 = "
                         "EVAL_INDEX * (1 + INDV_SECTION_ID % 3) * (5 + (INDV_SECTION_ID % 7) * 3), "
                         "REMARK = '상류면 균열 확인'"_s
                       : u"UPDATE DAM_EVAL_INDV_SECTION SET ADJUST_CFNT = 1, PRIORITY = 10, "
                         "EVAL_CAL_VALUE = 10, EVAL_CAL_VALUE2 = 10 * EVAL_INDEX"_s)
            .exec();
        context.nodeLevel = 1;
        QCOMPARE(tavo::runBatchCalculation(db, context, factors, status), tavo::BatchOutcome::Done);

        // Step 4 is done for every individual facility before step 5 begins. The tree lists a
        // complex facility before its children, so a single pass would load a step-5 table before
        // the results it lists were saved.
        for (const tavo::FacilityTreeRow& node : tavo::loadFacilityTree(db, facilityId, name)) {
            if (node.data.level != Level::IndividualFacility)
                continue;
            std::vector<TCmxpSctnEvalResult> records;
            tavo::Step4Table table = tavo::loadStep4(db, node.data.id, insp, records);
            for (tavo::Step4Row& row : table.rows) {
                // Varied lengths run from 10 to 18. The row's value depends on the length, so it
                // is derived again right after.
                row.length = varied ? 10 + row.complexMemberId % 9 : 12.5;
                tavo::applyRowValue(row);
            }
            table.items.push_back({u"활동"_s, u"B"_s, 4.0});
            if (varied) {
                table.items.push_back({u"전도"_s, u"A"_s, 5.0});
                table.items.push_back({u"침하"_s, u"B"_s, 4.0});
                table.stabilityRemark = u"기초 누수"_s;
            }
            // The results are computed from the edited table and handed to the save together with
            // it, so the stored Ec and grade belong to the stored rows.
            const tavo::Step4Results results = tavo::computeStep4(table);
            tavo::saveStep4(db, node.data.id, node.data.name, insp, table, results.comprehensive.ec,
                            results.comprehensive.grade);
        }
        for (const tavo::FacilityTreeRow& node : tavo::loadFacilityTree(db, facilityId, name)) {
            if (node.data.level != Level::ComplexFacility)
                continue;
            tavo::Step5Table table = tavo::loadStep5(db, node.data.id, insp);
            for (tavo::Step5Row& row : table.rows) {
                row.a = 1;
                // Varied weights are 20, 30, 40 or 50: an id of 6 gives 20 + 2 * 10 = 40.
                row.w = varied ? 20 + row.facilityId % 4 * 10 : 25;
                tavo::applyStep5RowValues(row);
            }
            const auto result = tavo::computeStep5Result(table.rows);
            tavo::saveStep5(db, facilityId, node.data, insp, table, result.value, result.grade);
        }
        tavo::Step6Table table = tavo::loadStep6(db, facilityId, insp);
        for (int i = 0; i < int(table.rows.size()); ++i) {
            tavo::Step6Row& row = table.rows[size_t(i)];
            row.a = 1;
            // The first row gets 70 and the second 30. The varied form suits a dam with two
            // complex facilities; a third row would get a negative weight.
            row.w = varied ? 70 - 40 * i : 50;
            tavo::applyStep6RowValues(row);
        }
        tavo::saveStep6(db, facilityId, insp, table);
    }

    // The rows of the weighted-mean table of a sheet (3, 5 or 6) that begins
    // at row first, as the workbook holds them: E, A and W.
    template <class Row>
    static std::vector<Row> meanRows(const Book& book, int sheet, int first, double Row::*e)
    {
        // The table's first data row is six below its first row, so a table at row 1 is read from
        // row 7. Reading stops at the first empty cell in column B, the name column.
        std::vector<Row> rows;
        for (int row = first + 6; book.has(sheet, ref('B', row)); ++row) {
            Row values;
            // The member pointer says which field takes the index, since step 3 calls it e2 and
            // steps 5 and 6 call it ec. Derived products are not read; callers compute them.
            values.*e = book.number(sheet, ref('D', row));
            values.a = book.number(sheet, ref('E', row));
            values.w = book.number(sheet, ref('F', row));
            rows.push_back(values);
        }
        return rows;
    }

    // Returns the result unchecked, because some tests expect the export to fail. The template
    // defaults to the one that is installed beside the program.
    tavo::ExcelExportResult exportTo(const QSqlDatabase& db, int facility, int insp,
                                     const QString& out,
                                     const QString& templateFile = templatePath())
    {
        tavo::ExcelExportOptions options;
        options.templatePath = templateFile;
        options.outputPath = out;
        return tavo::exportEvaluation(db, facility, insp, options);
    }

private slots:
    // Fills the global table with the database engines; QFETCH_GLOBAL in a test picks the current
    // one.
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init() { m_messages = new tavo::test::ScriptedMessages; }
    void cleanup()
    {
        delete m_messages;
        m_messages = nullptr;
    }

    // A facility that has been created but never evaluated: sheet 6 keeps its headings with an
    // empty table, the sheets of the lower steps are left blank and the grade sheet stays as sheet
    // 7.
    void facilityWithoutEvaluationRows()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        const auto dam = tavo::createDemoDam(scratch.db());
        const QString out = m_dir.filePath(u"empty.xlsx"_s);
        const auto result = exportTo(scratch.db(), dam.facilityId, 0, out);
        QVERIFY2(result.ok(), qPrintable(result.reason));
        Book book;
        QVERIFY(readBook(out, book));
        QCOMPARE(book.root[u"sheets"_s].toArray().size(), 7);
        QCOMPARE(book.sheet(7)[u"title"_s].toString(), u"등급기준"_s);
        QCOMPARE(book.text(6, u"C3"_s), u"가람댐"_s);
        // An empty table has no result; its formula stays for rows typed in.
        QCOMPARE(book.text(6, u"H10"_s), u"N/A"_s);
        // The sums cover the two blank rows 7 and 8. With both empty SUM(H7:H8) is 0, below the
        // lower bound, so the formula gives "N/A" instead of dividing by zero.
        QCOMPARE(book.formula(6, u"H10"_s),
                 u"=IF(AND(SUM(H7:H8)>=0.00001,SUM(H7:H8)<1E+15,SUM(G7:G8)<>0),"
                 "SUM(H7:H8)/SUM(G7:G8),\"N/A\")"_s);
        // A table number is made of the step, the name and the node's id.
        QCOMPARE(book.text(6, u"H4"_s), u"6-가람댐-%1"_s.arg(dam.facilityId));
        QCOMPARE(book.text(6, u"B1"_s), u"통합시설 종합평가표"_s);
        QVERIFY(!book.has(6, u"C4"_s));
        QVERIFY(!book.has(6, u"B7"_s));
        QCOMPARE(book.text(6, u"B10"_s),
                 u"1. 통합시설 평가지수 (E5) = SUM(Ec * A * W) / SUM(A * W) ="_s);
        // Not even a merged range may remain of the template's blocks on these sheets.
        for (int sheet = 1; sheet <= 5; ++sheet) {
            QVERIFY2(book.cells(sheet).isEmpty(), qPrintable(QString::number(sheet)));
            QVERIFY(book.merged(sheet).isEmpty());
        }
    }

    // The sample facility of the fixtures, second inspection time: every
    // listed cell at its place with the stored value.
    void sampleFacilityCells()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        const auto f = tavo::test::insertSampleFacility(scratch.db());
        const QString out = m_dir.filePath(u"sample.xlsx"_s);
        const auto result = exportTo(scratch.db(), f.facilityId, f.inspectionTimes.at(1), out);
        QVERIFY2(result.ok(), qPrintable(result.reason));
        Book book;
        QVERIFY(readBook(out, book));

        // The ids become part of the table numbers, so they are taken from the fixture rather than
        // written out.
        const QString F = QString::number(f.facilityId);
        const QString c0 = QString::number(f.complexFacilities.at(0));
        const QString c1 = QString::number(f.complexFacilities.at(1));
        const QString i0 = QString::number(f.individualFacilities.at(0));
        const QString s0 = QString::number(f.complexMembers.at(0));
        const QString m0 = QString::number(f.individualMembers.at(0));
        const QString m1 = QString::number(f.individualMembers.at(1));
        // An invalid variant stands for a cell that must be empty.
        const QVariant none;
        // E2 is the smallest M * F of the member's table on sheet 2.
        const double e2 = 3.0 * 1.3;
        // The expected cells, each with its sheet. Numbers are compared exactly further down, so
        // an index that the program gets by multiplying is written as the same product: 3.0 * 1.3
        // need not be the double nearest to 3.9.
        const struct
        {
            int sheet;
            const char* cell;
            QVariant value;
        } expected[] = {
            // Sheet 6 in place: the complex facilities by SORT_ORDER, hand-entered ones too.
            {6, "C3", u"시험댐"_s},
            {6, "H4", u"6-시험댐-"_s + F},
            {6, "B7", u"본댐"_s},
            {6, "C7", u"B"_s},
            {6, "D7", 3.9},
            {6, "E7", 1.0},
            {6, "F7", 100.0},
            {6, "G7", 100.0},
            {6, "H7", 390.0},
            {6, "B8", u"부대시설"_s},
            {6, "B9", u"수동 복합시설"_s},
            {6, "B10", none},
            {6, "B12", u"<평가자 의견>"_s},
            // Sheet 5: only 본댐 has a table; its hand-entered individual
            // facility is listed, marked, with its stored values.
            {5, "C3", u"본댐"_s},
            {5, "H4", u"5-본댐-"_s + c0},
            {5, "B7", u"콘크리트댐"_s},
            {5, "D7", 3.9},
            {5, "H7", 390.0},
            {5, "B8", u"수동시설1 (수기)"_s},
            {5, "C8", u"B"_s},
            {5, "D8", 3.9},
            {5, "H8", 390.0},
            {5, "B9", none},
            {5, "B11", u"<평가자 의견>"_s},
            {5, "B18", none},
            // Sheet 4: complex members from row r+8, stability items from r+21+1.
            {4, "C3", u"콘크리트댐"_s},
            {4, "G4", u"4-콘크리트댐-"_s + i0},
            {4, "C6", u"3-댐체-"_s + s0},
            {4, "B9", u"댐체"_s},
            {4, "D9", u"B"_s}, // the grade of E3 3.9 by the grade rule
            {4, "E9", 3.9}, // E3 of sheet 3
            {4, "F9", 120.5},
            {4, "G9", 469.95},
            {4, "B23", u"활동"_s},
            {4, "D23", u"B"_s},
            {4, "F23", 4.0},
            {4, "C26", u"안정"_s}, // the stability remark below the list
            // Sheet 3.
            {3, "C3", u"댐체"_s},
            {3, "F3", u"콘크리트댐"_s},
            {3, "H4", u"3-댐체-"_s + s0},
            {3, "B7", u"상류면"_s},
            {3, "C7", u"B"_s}, // the grade of E2 3.9 by the grade rule
            {3, "D7", e2},
            {3, "E7", 1.0},
            {3, "F7", 50.0},
            {3, "G7", 50.0},
            {3, "H7", e2 * 50.0},
            {3, "B8", u"하류면"_s},
            // Sheet 2: one table per member, 11 rows plus one per item.
            {2, "C3", u"상류면 / 댐체"_s},
            {2, "C4", u"1-상류면-"_s + m0},
            {2, "I4", u"2-상류면-"_s + m0},
            {2, "B7", u"균열"_s},
            {2, "D7", u"일반손상"_s},
            {2, "E7", u"c"_s},
            {2, "G7", 3.0},
            {2, "H7", 1.3},
            {2, "I7", 3.0 * 1.3}, // E1 is the formula M * F, written with its product
            {2, "C15", u"하류면 / 댐체"_s},
            {2, "I16", u"2-하류면-"_s + m1},
            {2, "B19", u"균열"_s},
            // Sheet 1: this time's defect and the earlier unrepaired one.
            {1, "D3", u"상류면 / 댐체"_s},
            {1, "D4", u"1-상류면-"_s + m0},
            {1, "F4", u"1-상류면-"_s + m0},
            {1, "B7", 1.0},
            {1, "C7", u"균열"_s},
            {1, "D7", u"수평 균열"_s},
            {1, "E7", u"m"_s},
            {1, "F7", u"0.3 x 1.5"_s},
            {1, "G7", u"c"_s},
            {1, "B8", 2.0},
            {1, "B9", none},
            {1, "D14", u"하류면 / 댐체"_s},
            {1, "F15", u"1-하류면-"_s + m1},
            {1, "B18", 1.0},
            {1, "B19", 2.0},
        };
        for (const auto& e : expected) {
            const QString cell = QString::fromLatin1(e.cell);
            const QJsonValue actual = book.cells(e.sheet).value(cell);
            const QString where =
                u"sheet %1 %2: %3"_s.arg(e.sheet).arg(cell, actual.toVariant().toString());
            // The type of the expected value selects the check: none for an empty cell, a double
            // for a number, the rest for a text. Whole numbers in the table must therefore be
            // written as 1.0; an int would be compared as a text and fail.
            if (!e.value.isValid())
                QVERIFY2(actual.isUndefined(), qPrintable(where));
            else if (e.value.typeId() == QMetaType::Double)
                QVERIFY2(actual.isDouble() && actual.toDouble() == e.value.toDouble(),
                         qPrintable(where));
            else
                QVERIFY2(actual.toString() == e.value.toString() && actual.isString(),
                         qPrintable(where));
        }
        // A row standing for a node with a table below takes that table's
        // result: its formula names the cell on the result's own line there.
        const struct
        {
            int sheet;
            const char* cell;
            int lowerSheet;
            QString caption;
        } linked[] = {
            {3, "D7", 2, u"1. 개별부재 상태평가지수 (E2)"_s},
            {3, "D8", 2, u"1. 개별부재 상태평가지수 (E2)"_s},
            {4, "E9", 3, u"1. 복합부재 평가지수 (E3)"_s},
            {5, "D7", 4, u"1. 개별시설 종합평가지수 (Ec)"_s},
            {6, "D7", 5, u"1. 복합시설 평가지수 (E5)"_s},
        };
        // Takes a reference such as 'Title'!$H$12 apart into the sheet title, the column and the
        // row.
        const QRegularExpression named(u"'([^']+)'!\\$([A-Z])\\$(\\d+)"_s);
        QStringList namedCells;
        for (const auto& l : linked) {
            const QString formula = book.formula(l.sheet, QString::fromLatin1(l.cell));
            const QRegularExpressionMatch m = named.match(formula);
            QVERIFY2(m.hasMatch(), qPrintable(formula));
            QCOMPARE(m.captured(1), book.sheet(l.lowerSheet)[u"title"_s].toString());
            const int row = m.captured(3).toInt();
            // Column B of the named row carries the caption of the result, which shows that the
            // reference points at the result line and not at some other cell with an equal number.
            QVERIFY2(book.text(l.lowerSheet, ref('B', row)).startsWith(l.caption),
                     qPrintable(formula));
            // The result stored in the linking cell must equal the one stored in the cell it
            // names, even before anything recalculates the workbook.
            QCOMPARE(book.number(l.lowerSheet, m.captured(2) + m.captured(3)),
                     book.number(l.sheet, QString::fromLatin1(l.cell)));
            namedCells << m.captured(0);
        }
        // removeDuplicates returns how many entries it dropped. The two rows of sheet 3 have the
        // same caption and could have the same index, so only this shows that they name different
        // tables.
        QCOMPARE(namedCells.removeDuplicates(), 0); // each row its own table's
        // A hand-entered row has no table below it: its values stand as stored.
        QVERIFY(book.formula(5, u"D8"_s).isEmpty());
        QVERIFY(book.formula(6, u"D8"_s).isEmpty());

        // The sources of sheet 6 come in query order; both hierarchy rows are there.
        QStringList sources = book.text(6, u"C4"_s).split(u" / "_s);
        // Sorted before the comparison, because the query order is not something this test fixes.
        sources.sort();
        QCOMPARE(sources, (QStringList{u"5-본댐-"_s + c0, u"5-부대시설-"_s + c1}));
        // Those of sheet 5 hold the empty number of the hand-entered individual facility.
        sources = book.text(5, u"C4"_s).split(u" / "_s);
        sources.sort();
        QCOMPARE(sources, (QStringList{QString(), u"4-콘크리트댐-"_s + i0}));
        // Each sheet ends after its last table: the leftover blocks are gone.
        for (const auto& [sheet, title] :
             {std::pair{1, u"[부재(부위)별 손상상태 평가표 : 1단계 평가표]"_s},
              {2, u"개별부재 상태평가표"_s},
              {3, u"복합부재 상태평가표"_s},
              {4, u"개별시설 종합평가표"_s},
              {5, u"복합시설 종합평가표"_s}}) {
            // Counts the cells that hold the sheet's table title. The sample has two individual
            // members, so sheets 1 and 2 have two tables each and the sheets above them one.
            int titles = 0;
            const QJsonObject cells = book.cells(sheet);
            for (auto it = cells.begin(); it != cells.end(); ++it)
                titles += it.value().toString() == title ? 1 : 0;
            QCOMPARE(titles, sheet <= 2 ? 2 : 1);
        }
    }

    // Printed, every sheet is A4 with "n / m" at the foot of each page and no
    // rows repeated over other tables; the grade sheet prints its table. A
    // long name wraps in its cell, whose row grows to show it whole.
    void printSetupAndLongTexts()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        const auto f = tavo::test::insertSampleFacility(scratch.db());
        const QString longName = u"상류면 좌안 비월류부 콘크리트 표면 및 이음부 보수 구간 제1공구"_s;
        // The name is changed in the database before the export, so that it passes through every
        // sheet that shows it.
        tavo::SqlStatement(scratch.db(), u"UPDATE DAM_INDV_SECTION SET INDV_SECTION_NAME = "
                                         ":NAME WHERE INDV_SECTION_ID = :ID"_s)
            .bind(u":NAME"_s, longName)
            .bind(u":ID"_s, f.individualMembers.at(0))
            .exec();
        const QString out = m_dir.filePath(u"print.xlsx"_s);
        const auto result = exportTo(scratch.db(), f.facilityId, f.inspectionTimes.at(1), out);
        QVERIFY2(result.ok(), qPrintable(result.reason));
        Book book;
        QVERIFY(readBook(out, book));
        for (int n = 1; n <= 7; ++n) {
            const QJsonObject sheet = book.sheet(n);
            const QString title = sheet[u"title"_s].toString();
            QVERIFY2(sheet[u"printTitles"_s].toString().isEmpty(), qPrintable(title));
            QCOMPARE(sheet[u"footer"_s].toString(), u"&P / &N"_s);
            // 9 is the file format's code for A4. The dump may give it as a number or a text,
            // hence the detour over a variant.
            QCOMPARE(sheet[u"paper"_s].toVariant().toString(), u"9"_s);
        }
        QCOMPARE(book.sheet(7)[u"printArea"_s].toString(), u"$A$1:$B$8"_s);

        // The long name where it stands: a data row of sheet 3, the heading of
        // its tables on sheets 2 and 1 and their table numbers.
        const QString number = u"2-%1-%2"_s.arg(longName).arg(f.individualMembers.at(0));
        // The sheets and texts to look for; each text must be the full content of its cell, since
        // find compares whole texts.
        const struct
        {
            int sheet;
            QString text;
        } texts[] = {{3, longName},
                     {2, longName + u" / 댐체"_s},
                     {2, number},
                     {1, longName + u" / 댐체"_s}};
        for (const auto& t : texts) {
            const QString at = book.find(t.sheet, t.text);
            QVERIFY2(!at.isEmpty(), qPrintable(t.text));
            const QString row = at.mid(1);
            QVERIFY2(book.sheet(t.sheet)[u"wrapped"_s].toArray().contains(at), qPrintable(at));
            // More than two lines high, so the text takes at least three lines in its column.
            QVERIFY2(book.sheet(t.sheet)[u"heights"_s].toObject().value(row).toDouble() >
                         tavo::ExcelConst::LineHeight * 2,
                     qPrintable(at));
        }
        // A short name keeps its row as the template has it.
        const QString shortAt = book.find(3, u"하류면"_s);
        // The same limit from the other side: a row with a short name must not grow past it.
        QVERIFY(book.sheet(3)[u"heights"_s].toObject().value(shortAt.mid(1)).toDouble() <
                tavo::ExcelConst::LineHeight * 2);
    }

    // Sheets 5 and 6 list their rows as the pages of steps 5 and 6 do, on
    // either engine: a step-6 row without a position (just made by a step-5
    // save) first.
    void rowsInThePagesOrder()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        const QSqlDatabase db = scratch.db();
        const auto f = tavo::test::insertSampleFacility(db);
        const int insp = f.inspectionTimes.at(1);
        // Takes the position away from the row with id -1, the hand-entered complex facility. SQL
        // leaves the place of NULL in a sort to the engine, so the order has to be settled by the
        // program.
        tavo::SqlStatement(db, u"UPDATE DAM_EVAL_CMPX_FCLT SET SORT_ORDER = NULL "
                               "WHERE CMPX_FCLT_ID = -1 AND INSP_TIME_ID = :T"_s)
            .bind(u":T"_s, insp)
            .exec();
        const QString out = m_dir.filePath(u"order.xlsx"_s);
        const auto result = exportTo(db, f.facilityId, insp, out);
        QVERIFY2(result.ok(), qPrintable(result.reason));
        Book book;
        QVERIFY(readBook(out, book));
        // Collects the names of a sheet's first table: column B from row 7 to the first empty
        // cell.
        auto listed = [&](int sheet) {
            QStringList names;
            for (int row = 7; book.has(sheet, ref('B', row)); ++row)
                names << book.text(sheet, ref('B', row));
            return names;
        };
        QStringList page;
        for (const tavo::Step6Row& row : tavo::loadStep6(db, f.facilityId, insp).rows)
            page << row.name;
        // Makes sure that the setup really produced the case; otherwise two lists in the ordinary
        // order would pass.
        QCOMPARE(page.first(), u"수동 복합시설"_s);
        QCOMPARE(listed(6), page);
        page.clear();
        // Sheet 5 marks a hand-entered row behind its name, so the mark is added to the page's
        // names before comparing.
        for (const tavo::Step5Row& row : tavo::loadStep5(db, f.complexFacilities.at(0), insp).rows)
            page << row.name + (row.manual ? u" (수기)"_s : QString());
        QCOMPARE(listed(5), page);
    }

    // "change" is a statement run before the export, "time" an index into the fixture's inspection
    // times and "rows" the number of defects expected in the first member's table.
    void sheetOneListsDefects_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("rows");
        // The second inspection time shows its own defect and the one left over from the first.
        QTest::newRow("earlier unrepaired defect carried") << QString() << 1 << 2;
        QTest::newRow("earlier repaired defect left out")
            << u"UPDATE DEFECT_LIST SET FIXED_COMPLETE = 'Y' WHERE INSP_TIME_ID = :T0"_s << 1 << 1;
        // Exporting the first inspection time must not look ahead, so only its own defect is
        // listed.
        QTest::newRow("later defect not in an earlier time") << QString() << 0 << 1;
        // Adds a defect of type 3 to the first member at the exported time. The count stays at 2
        // because types up to 6 are left out.
        QTest::newRow("defect types 0 to 6 never")
            << u"INSERT INTO DEFECT_LIST (DEFECT_ID, DEFECT_TYPE_ID, DEFECT_INDEX, INSP_TIME_ID, "
               "DRAWING_ID, DEFECT_WIDTH, DEFECT_HEIGHT, DEFECT_DESC, INPUT_DATE, EVAL_DEGREE, "
               "FIXED_COMPLETE) SELECT '2007031599999999990', 3, 1, INSP_TIME_ID, DRAWING_ID, 1, "
               "1, "
               "'제외 대상', 'm', 'e', 'N' FROM DEFECT_LIST WHERE INSP_TIME_ID = :T1 AND "
               "DRAWING_ID = :M0"_s
            << 1 << 2;
    }
    void sheetOneListsDefects()
    {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, change);
        QFETCH(int, time);
        QFETCH(int, rows);
        ScratchDb scratch(engine);
        const QSqlDatabase db = scratch.db();
        const auto f = tavo::test::insertSampleFacility(db);
        if (!change.isEmpty()) {
            // Gives the defect of type 3 a type to refer to. It is added for the other change as
            // well, where it has no effect on the rows.
            tavo::SqlStatement(db, u"INSERT INTO DEFECT_TYPE (DEFECT_TYPE_ID, DEFECT_TYPE_NAME, "
                                   "DEFECT_TYPE_UNIT, DEFECT_EVAL_TYPE) VALUES (3, '기타', 'm', "
                                   "'일반손상')"_s)
                .exec();
            tavo::SqlStatement q(db, change);
            // The changes use different placeholders, so only those that occur in the statement
            // are bound.
            const QSet<QString> names = tavo::SqlStatement::placeholders(change);
            if (names.contains(u":T0"_s))
                q.bind(u":T0"_s, f.inspectionTimes.at(0));
            if (names.contains(u":T1"_s))
                q.bind(u":T1"_s, f.inspectionTimes.at(1));
            if (names.contains(u":M0"_s))
                q.bind(u":M0"_s, f.individualMembers.at(0));
            q.exec();
        }
        const QString out = m_dir.filePath(u"defects.xlsx"_s);
        const auto result = exportTo(db, f.facilityId, f.inspectionTimes.at(time), out);
        QVERIFY2(result.ok(), qPrintable(result.reason));
        Book book;
        QVERIFY(readBook(out, book));
        // The first member's rows are numbered from 1 in column B from row 7.
        int listed = 0;
        // Stops at the first cell that is not the next number; an empty cell reads as NaN and ends
        // the count too.
        while (book.number(1, ref('B', 7 + listed)) == listed + 1)
            ++listed;
        // The position checked next follows from the count: the first table starts in row 1 and
        // takes 9 + rows lines, and the number stands three rows below a table's first. With 2
        // rows that is 1 + 9 + 2 + 3 = 15, so F15.
        QCOMPARE(listed, rows);
        // The second member's table follows right after: 9 rows plus the rows listed.
        QCOMPARE(book.text(1, ref('F', 1 + 9 + rows + 3)),
                 u"1-하류면-%1"_s.arg(f.individualMembers.at(1)));
        // The excluded defect's description must not turn up in any other table of the sheet
        // either.
        QVERIFY(book.find(1, u"제외 대상"_s).isEmpty());
    }

    // The demo dam evaluated through all six steps: every table on the sheet
    // of its step, depth first in the order of the member tree, each at the
    // row that the rows of the tables before it put it.
    void demoDamInHierarchyOrder()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        const QSqlDatabase db = scratch.db();
        const auto dam = tavo::createDemoDam(db);
        const int insp = 1;
        // Evaluated without the varied values, as this test is about the places of the tables.
        evaluate(db, dam.facilityId, u"가람댐"_s, insp);
        // A check that failed in evaluate has left only that function, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        const QString out = m_dir.filePath(u"demo.xlsx"_s);
        const auto result = exportTo(db, dam.facilityId, insp, out);
        QVERIFY2(result.ok(), qPrintable(result.reason));
        Book book;
        QVERIFY(readBook(out, book));

        // An expected table: its sheet and the cell in which its number must stand.
        struct Table
        {
            int sheet;
            char column;
            int row;
            QString number;
        };
        std::vector<Table> tables;
        // The row at which the next table of each sheet begins. Sheets count from 1, so entry 0 is
        // not used.
        int next[6] = {0, 1, 1, 1, 1, 1};
        // Each query gets the same three placeholders. Those that need the inspection time once
        // carry the condition :T2 = :T2, which is true for every row and only gives the third
        // binding a place.
        auto rows = [&](const QString& sql, int id) {
            return countOf(db, sql, {{u":ID"_s, id}, {u":T"_s, insp}, {u":T2"_s, insp}});
        };
        // Per level from the complex facility down: the sheet, the column of the
        // table number, the block height, whether the table above lists the
        // node, and the rows its own table writes.
        const struct
        {
            int sheet;
            char column;
            int block;
            QString listed;
            QStringList written;
        } levels[] = {
            {5,
             'H',
             16,
             u"SELECT COUNT(*) AS N FROM DAM_EVAL_CMPX_FCLT WHERE CMPX_FCLT_ID = :ID "
             "AND INSP_TIME_ID = :T AND MANUAL_FLAG = 0 AND :T2 = :T2"_s,
             {u"SELECT COUNT(*) AS N FROM DAM_INDV_FCLT d, DAM_EVAL_INDV_FCLT e "
              "WHERE d.INDV_FCLT_ID = e.INDV_FCLT_ID AND d.CMPX_FCLT_ID = :ID "
              "AND e.INSP_TIME_ID = :T AND :T2 = :T2"_s}},
            {4,
             'G',
             34,
             u"SELECT COUNT(*) AS N FROM DAM_EVAL_INDV_FCLT WHERE INDV_FCLT_ID = :ID "
             "AND INSP_TIME_ID = :T AND MANUAL_FLAG = 0 AND :T2 = :T2"_s,
             {u"SELECT COUNT(*) AS N FROM DAM_CMPX_SECTION d, DAM_EVAL_CMPX_SECTION e "
              "WHERE d.CMPX_SECTION_ID = e.CMPX_SECTION_ID AND d.INDV_FCLT_ID = :ID "
              "AND e.INSP_TIME_ID = :T AND :T2 = :T2"_s,
              u"SELECT COUNT(*) AS N FROM DAM_EVAL_STBT_ITEMS WHERE INDV_FCLT_ID = :ID "
              "AND INSP_TIME_ID = :T AND :T2 = :T2"_s}},
            {3,
             'H',
             14,
             u"SELECT COUNT(*) AS N FROM DAM_EVAL_CMPX_SECTION WHERE CMPX_SECTION_ID = :ID "
             "AND INSP_TIME_ID = :T AND :T2 = :T2"_s,
             {u"SELECT COUNT(*) AS N FROM DAM_INDV_SECTION d, DAM_EVAL_INDV_SECTION e "
              "WHERE d.INDV_SECTION_ID = e.INDV_SECTION_ID AND d.CMPX_SECTION_ID = :ID "
              "AND e.INSP_TIME_ID = :T AND :T2 = :T2"_s}},
            {2,
             'I',
             11,
             u"SELECT COUNT(*) AS N FROM DAM_EVAL_INDV_SECTION WHERE INDV_SECTION_ID = :ID "
             "AND INSP_TIME_ID = :T AND :T2 = :T2"_s,
             {u"SELECT COUNT(*) AS N FROM DAM_EVAL_DEFECT WHERE INDV_SECTION_ID = :ID "
              "AND INSP_TIME_ID = :T AND :T2 = :T2"_s}},
        };
        // Sheet 1 lists this time's defects and earlier unrepaired ones, types from 7 on.
        const QString defects = u"SELECT COUNT(*) AS N FROM DEFECT_LIST WHERE DRAWING_ID = :ID "
                                "AND DEFECT_TYPE_ID > 6 AND (INSP_TIME_ID = :T OR "
                                "(INSP_TIME_ID < :T2 AND FIXED_COMPLETE = 'N'))"_s;
        // Notes where the table's number is expected and moves the sheet's next free row on. The
        // first table of sheet 3 has its number in H4; with two rows written it takes 14 + 2
        // lines, so the second begins at row 17 and has its number in H20.
        auto place = [&](int sheet, char column, int block, int written, const QString& number) {
            tables.push_back({sheet, column, next[sheet] + 3, number});
            next[sheet] += block + written;
        };
        int complexFacilities = 0;
        bool open[5] = {true, false, false, false, false}; // a table of the level above exists
        for (const tavo::FacilityTreeRow& node :
             tavo::loadFacilityTree(db, dam.facilityId, u"가람댐"_s)) {
            const int level = node.data.level;
            if (level < Level::ComplexFacility)
                continue;
            // The list is indexed by the level itself: 0 for a complex facility on sheet 5 down to
            // 3 for an individual member on sheet 2. This is also why 5 - level gives the first
            // part of the table number.
            const auto& l = levels[level];
            // Needs a table above it and a row for the node at this inspection time. The first
            // condition spares the query for nodes under a branch that is already closed.
            const bool listed = open[level] && rows(l.listed, node.data.id) > 0;
            // The walk is depth first, so the children that come next read the value of their own
            // parent. A node that is not listed closes the level below, and through it the whole
            // subtree.
            if (level + 1 < 5)
                open[level + 1] = listed;
            if (!listed)
                continue;
            complexFacilities += level == Level::ComplexFacility ? 1 : 0;
            int written = 0;
            for (const QString& sql : l.written)
                written += rows(sql, node.data.id);
            const QString name = u"-%1-%2"_s.arg(node.data.name).arg(node.data.id);
            place(l.sheet, l.column, l.block, written, QString::number(5 - level) + name);
            // An individual member has a second table, on sheet 1, which the step-1 number and its
            // defects belong to.
            if (level == Level::IndividualMember)
                place(1, 'F', 9, rows(defects, node.data.id), u"1"_s + name);
        }
        // Shows that the expectations are not empty, since an empty list of tables would agree
        // with empty sheets.
        QCOMPARE(complexFacilities, 2);
        for (const Table& t : tables)
            QCOMPARE(book.text(t.sheet, ref(t.column, t.row)), t.number);
        // Nothing else: each sheet holds exactly those tables.
        for (int sheet = 1; sheet <= 5; ++sheet) {
            const QString prefix = QString::number(sheet) + u'-';
            // The column of the table number, picked by sheet: F, I, H, G and H for sheets 1 to 5.
            // The question mark fills the unused place 0.
            const char column = "?FIHGH"[sheet];
            int found = 0;
            const QJsonObject cells = book.cells(sheet);
            for (auto it = cells.begin(); it != cells.end(); ++it)
                found += it.key().startsWith(QLatin1Char(column)) &&
                         it.value().toString().startsWith(prefix);
            // Equal numbers here, together with the check of every expected cell above, rule out
            // an extra table.
            QCOMPARE(found,
                     int(std::count_if(tables.begin(), tables.end(),
                                       [sheet](const Table& t) { return t.sheet == sheet; })));
        }
        // The first step-3 table lists its members' stored rows.
        const auto first =
            std::find_if(tables.begin(), tables.end(), [](const Table& t) { return t.sheet == 3; });
        // The id is the last part of the number; taking it from the end works even if a name
        // contains a dash.
        const int complexMember = first->number.section(u'-', -1).toInt();
        tavo::SqlStatement q(
            db, u"SELECT s.INDV_SECTION_NAME, e.EVAL_GRADE, e.EVAL_INDEX, e.EVAL_CAL_VALUE2 "
                "FROM DAM_INDV_SECTION s, DAM_EVAL_INDV_SECTION e WHERE s.INDV_SECTION_ID = "
                "e.INDV_SECTION_ID AND s.CMPX_SECTION_ID = :ID AND e.INSP_TIME_ID = :T "
                "ORDER BY s.INDV_SECTION_ID"_s);
        q.bind(u":ID"_s, complexMember).bind(u":T"_s, insp).exec();
        // The number stands three rows below the table's first row and the data begin six below
        // it, so three more rows lead to the first entry.
        int row = first->row + 3;
        while (q.next()) {
            QCOMPARE(book.text(3, ref('B', row)), q.textValue(u"INDV_SECTION_NAME"_s));
            QCOMPARE(book.text(3, ref('C', row)), q.textValue(u"EVAL_GRADE"_s));
            QCOMPARE(book.number(3, ref('D', row)), q.realValue(u"EVAL_INDEX"_s));
            QCOMPARE(book.number(3, ref('H', row)), q.realValue(u"EVAL_CAL_VALUE2"_s));
            ++row;
        }
        // At least one row was compared.
        QVERIFY(row > first->row + 3);

        // Printed, every page of a sheet that a table begins starts with that
        // table's title: no table is split from its headings.
        int breaks = 0;
        for (int sheet = 1; sheet <= 5; ++sheet) {
            const QString title = book.text(sheet, u"B1"_s);
            // A manual break is stored as the row after which the page ends, so the next page
            // begins one row further down. Column B there must hold the title that B1 shows for
            // the first table.
            for (const QJsonValue& id : book.sheet(sheet)[u"breaks"_s].toArray()) {
                QCOMPARE(book.text(sheet, ref('B', id.toInt() + 1)), title);
                ++breaks;
            }
        }
        // Without a single break the loop above would have checked nothing.
        QVERIFY(breaks > 0);
    }

    // A spreadsheet program that calculates the workbook anew shows the
    // results the export wrote, which are the program's own: with a
    // hand-entered individual facility the complex facility's index and the
    // dam's. One W set to 0 on sheet 3 carries through E3, E4, Ec and E5 to
    // the dam's index and grade on sheet 6 as the program's rules would.
    void formulasRecalculateToTheWrittenResults()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"sqlite"_s)
            QSKIP("the workbook is the same on both engines");
        const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed: the recalculation is not checked");
        ScratchDb scratch(engine);
        const QSqlDatabase db = scratch.db();
        const auto dam = tavo::createDemoDam(db);
        const int insp = 1;
        // Varied weights matter here: with equal ones a weighted mean is the same as a plain mean,
        // and a formula that ignored A or W would still agree.
        evaluate(db, dam.facilityId, u"가람댐"_s, insp, true);
        if (QTest::currentTestFailed())
            return;

        // A hand-entered individual facility in the first complex facility's
        // table, saved; then the dam's page saved again.
        DamElementData complexFacility;
        DamElementData individualFacility;
        for (const tavo::FacilityTreeRow& node :
             tavo::loadFacilityTree(db, dam.facilityId, u"가람댐"_s)) {
            // A negative id marks a node not found yet, so the first node of each level in tree
            // order is kept.
            if (node.data.level == Level::ComplexFacility && complexFacility.id < 0)
                complexFacility = node.data;
            if (node.data.level == Level::IndividualFacility && individualFacility.id < 0)
                individualFacility = node.data;
        }
        QVERIFY(complexFacility.id >= 0 && individualFacility.id >= 0);
        {
            // The page's sequence for a hand-entered row: derive its products, append it, compute
            // the result and save both. It has a grade and an index of its own but no tables below
            // it.
            tavo::Step5Table table = tavo::loadStep5(db, complexFacility.id, insp);
            tavo::Step5Row hand;
            hand.name = u"임시 여수로"_s;
            hand.grade = u"E"_s;
            hand.ec = 1.2;
            hand.a = 1;
            hand.w = 60;
            hand.manual = 1;
            tavo::applyStep5RowValues(hand);
            table.rows.push_back(hand);
            const auto result = tavo::computeStep5Result(table.rows);
            tavo::saveStep5(db, dam.facilityId, complexFacility, insp, table, result.value,
                            result.grade);
            // Loaded after the step-5 save, because the dam's table lists the complex facility's
            // index, which the added row has changed.
            tavo::Step6Table step6 = tavo::loadStep6(db, dam.facilityId, insp);
            for (tavo::Step6Row& row : step6.rows)
                tavo::applyStep6RowValues(row);
            tavo::saveStep6(db, dam.facilityId, insp, step6);
        }
        // The program's own results, computed from what is stored now; the recalculated workbook
        // is held against them.
        const auto programE5 =
            tavo::computeStep5Result(tavo::loadStep5(db, complexFacility.id, insp).rows);
        const auto programDam =
            tavo::computeStep6Result(tavo::loadStep6(db, dam.facilityId, insp).rows);
        std::vector<TCmxpSctnEvalResult> records;
        const auto programStep4 =
            tavo::computeStep4(tavo::loadStep4(db, individualFacility.id, insp, records));
        // An index that cannot be computed would make the comparisons below meaningless.
        QVERIFY(programE5.computable && programDam.computable &&
                programStep4.condition.computable);

        QTemporaryDir work;
        const QString out = work.filePath(u"written.xlsx"_s);
        const auto result = exportTo(db, dam.facilityId, insp, out);
        QVERIFY2(result.ok(), qPrintable(result.reason));
        Book written;
        QVERIFY(readBook(out, written));

        // The engineer's change: W 0 for a member of the first step-3 table.
        // What it does to the tables above by the program's rules, from the
        // values the workbook holds; the first member whose W moves the dam's
        // index is the one changed.
        int members = 0; // of the first step-4 table
        // The member rows of step 4 begin eight below the table's first row, at row 9.
        while (written.has(4, ref('B', 9 + members)))
            ++members;
        std::vector<tavo::StabilityRow> items;
        // The stability items begin 21 rows below the table's first row, pushed down by the
        // members listed: with one member that is row 23. Only the columns B, D and F are read.
        for (int row = 1 + 21 + members; written.has(4, ref('B', row)); ++row)
            items.push_back({written.text(4, ref('B', row)), written.text(4, ref('D', row)),
                             written.number(4, ref('F', row))});
        // The tables and results of one change from step 3 up to the dam, kept together so that
        // each can be compared with its sheet.
        struct Changed
        {
            std::vector<tavo::Step3Row> step3;
            tavo::WeightedMeanResult e3;
            tavo::Step4Results step4;
            std::vector<tavo::Step5Row> step5;
            tavo::WeightedMeanResult e5;
            std::vector<tavo::Step6Row> step6;
            tavo::WeightedMeanResult dam;
        };
        // Sets W to 0 for one member and carries the effect upward: E3 into the first row of step
        // 4, Ec into the first row of step 5 and E5 into the first row of step 6. The other rows
        // keep the values of the workbook. This holds because the first table of each sheet
        // belongs to the first row of the first table above it.
        const auto change = [&](size_t member) {
            Changed c;
            c.step3 = meanRows(written, 3, 1, &tavo::Step3Row::e2);
            c.step3.at(member).w = 0;
            // Told which column changed, so that the values depending on it are derived again.
            for (tavo::Step3Row& row : c.step3)
                tavo::applyStep3Change(row, tavo::Step3Column::W);
            c.e3 = tavo::computeStep3Result(c.step3);
            tavo::Step4Table step4;
            for (int i = 0; i < members; ++i) {
                tavo::Step4Row row;
                row.e3 = i == 0 ? c.e3.index : written.number(4, ref('E', 9 + i));
                row.length = written.number(4, ref('F', 9 + i));
                tavo::applyRowValue(row);
                step4.rows.push_back(row);
            }
            step4.items = items;
            c.step4 = tavo::computeStep4(step4);
            c.step5 = meanRows(written, 5, 1, &tavo::Step5Row::ec);
            // The index passes through its printed text, as it does on the page. The two decimals
            // of Ec are thus what step 5 calculates with, not the full value.
            c.step5.front().ec = tavo::readBackField(c.step4.comprehensive.ec);
            for (tavo::Step5Row& row : c.step5)
                tavo::applyStep5RowValues(row);
            c.e5 = tavo::computeStep5Result(c.step5);
            c.step6 = meanRows(written, 6, 1, &tavo::Step6Row::ec);
            c.step6.front().ec = tavo::readBackField(tavo::indexFieldText(c.e5.index));
            for (tavo::Step6Row& row : c.step6)
                tavo::applyStep6RowValues(row);
            c.dam = tavo::computeStep6Result(c.step6);
            return c;
        };
        const size_t step3Rows = meanRows(written, 3, 1, &tavo::Step3Row::e2).size();
        size_t changedRow = 0;
        // Not every member will do: as Ec is carried on with two decimals, a small change of E3
        // can vanish on the way to the dam. The first member whose change arrives there is taken.
        while (changedRow < step3Rows &&
               std::abs(change(changedRow).dam.index - programDam.index) < 1e-6)
            ++changedRow;
        QVERIFY2(changedRow < step3Rows, "no W of the first step-3 table moves the dam's index");
        const Changed c = change(changedRow);
        QVERIFY(c.e3.computable && c.step4.comprehensive.computable && c.dam.computable);

        const QString changed = work.filePath(u"changed.xlsx"_s);
        {
            // Opens the exported workbook again and replaces one number. The results stored with
            // the formulas are still the old ones, so only a program that really calculates can
            // show the new values.
            tavo::XlsxTemplate book(out);
            book.sheet(3).setNumber(7 + int(changedRow), tavo::ExcelConst::ColF, 0);
            book.save(changed);
        }

        // LibreOffice, in a profile of its own that calculates every workbook it opens.
        const QString profile = work.filePath(u"profile/user"_s);
        QVERIFY(QDir().mkpath(profile));
        QFile settings(profile + u"/registrymodifications.xcu"_s);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(recalculatingProfile());
        // Closed before the program starts, so the settings are on disk when it reads them.
        settings.close();
        const QString converted = work.filePath(u"converted"_s);
        QProcess office;
        // Converts both workbooks in one run. The converted files keep their names, so they need a
        // folder of their own beside the originals.
        office.start(soffice, {u"-env:UserInstallation="_s + QUrl::fromLocalFile(work.filePath(u"profile"_s)).toString(),
                               u"--headless"_s, u"--norestore"_s, u"--convert-to"_s, u"xlsx"_s,
                               u"--outdir"_s, converted, out, changed});
        QVERIFY(office.waitForFinished(180000));
        // The converted files themselves are looked for; the program's error output is shown when
        // one is missing.
        QVERIFY2(QFileInfo::exists(converted + u"/written.xlsx"_s) &&
                     QFileInfo::exists(converted + u"/changed.xlsx"_s),
                 office.readAllStandardError().constData());

        QByteArray json;
        QVERIFY(runPython(compareScript(), {out, converted + u"/written.xlsx"_s}, &json));
        const QJsonObject comparison = QJsonDocument::fromJson(json).object();
        // A lower limit on the formulas compared, as an empty comparison would have no mismatches
        // either.
        QVERIFY2(comparison[u"compared"_s].toInt() > 100, json.constData());
        QVERIFY2(comparison[u"mismatches"_s].toArray().isEmpty(), json.constData());

        // Where the results stand: below the rows of the first table of each sheet.
        const int e3Row = 1 + tavo::ExcelConst::Weighted::Index.row + int(step3Rows);
        const int e4Row = 1 + tavo::ExcelConst::Step4::E4.row + members;
        const int ecRow = 1 + tavo::ExcelConst::Step4::Ec.row + members + int(items.size());
        // The change alters values and not the number of rows, so the same places serve the
        // written and the changed workbook.
        const int e5Row = 1 + tavo::ExcelConst::Weighted::Index.row + int(c.step5.size());
        const int damRow = 1 + tavo::ExcelConst::Weighted::Index.row + int(c.step6.size());

        Book recalculated;
        QVERIFY(readBook(converted + u"/written.xlsx"_s, recalculated));
        // The hand-entered row counts, as it does on the page.
        QVERIFY(!recalculated.find(5, u"임시 여수로 (수기)"_s).isEmpty());
        QCOMPARE(recalculated.number(5, ref('H', e5Row)), programE5.index);
        // The grade stands one row below its index. The program's text may carry blanks at its
        // ends, which the cell does not have.
        QCOMPARE(recalculated.text(5, ref('H', e5Row + 1)), programE5.grade.trimmed());
        QCOMPARE(recalculated.number(6, ref('H', damRow)), programDam.index);
        QCOMPARE(recalculated.text(6, ref('H', damRow + 1)), programDam.grade.trimmed());
        // E4 and Ec as the page prints them, with two decimals.
        QCOMPARE(recalculated.number(4, ref('H', e4Row)),
                 tavo::readBackField(programStep4.condition.e4));
        QCOMPARE(recalculated.number(4, ref('H', ecRow)),
                 tavo::readBackField(programStep4.comprehensive.ec));

        // The second workbook, read into the same object. From here on the values must follow the
        // changed W up through every sheet.
        QVERIFY(readBook(converted + u"/changed.xlsx"_s, recalculated));
        QCOMPARE(recalculated.number(3, ref('H', e3Row)), c.e3.index);
        QCOMPARE(recalculated.text(3, ref('H', e3Row + 1)), c.e3.grade.trimmed());
        // The linked cells are checked as well as the results, so that a break in the chain shows
        // at the sheet where it happens.
        QCOMPARE(recalculated.number(4, ref('E', 9)), c.e3.index);
        QCOMPARE(recalculated.number(4, ref('H', e4Row)),
                 tavo::readBackField(c.step4.condition.e4));
        QCOMPARE(recalculated.number(4, ref('H', ecRow)),
                 tavo::readBackField(c.step4.comprehensive.ec));
        QCOMPARE(recalculated.number(5, ref('D', 7)),
                 tavo::readBackField(c.step4.comprehensive.ec));
        QCOMPARE(recalculated.number(5, ref('H', e5Row)), c.e5.index);
        QCOMPARE(recalculated.number(6, ref('D', 7)), c.step6.front().ec);
        QCOMPARE(recalculated.number(6, ref('H', damRow)), c.dam.index);
        QCOMPARE(recalculated.text(6, ref('H', damRow + 1)), c.dam.grade.trimmed());
    }

    // The names select the branches of the test below. Each case makes the export fail in a
    // different way.
    void failuresLeaveNoFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no template") << u"no template"_s;
        QTest::newRow("corrupt template") << u"corrupt template"_s;
        QTest::newRow("formula in a block row") << u"formula"_s;
        QTest::newRow("folder that does not exist") << u"no folder"_s;
        QTest::newRow("database error") << u"database"_s;
        QTest::newRow("the template itself as output") << u"over template"_s;
    }
    // Whatever the reason, a failed export must report one, leave no file behind, hidden ones
    // included, and keep the template as it was.
    void failuresLeaveNoFile()
    {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, failure);
        ScratchDb scratch(engine);
        const auto f = tavo::test::insertSampleFacility(scratch.db());
        QTemporaryDir work;
        const QString outDir = work.filePath(u"out"_s);
        QVERIFY(QDir().mkpath(outDir));
        // Works on a copy of the template, because some cases damage it, remove it or name it as
        // the output.
        QString templateFile = work.filePath(u"Template.xlsx"_s);
        QVERIFY(QFile::copy(templatePath(), templateFile));
        QString out = QDir(outDir).filePath(u"result.xlsx"_s);
        if (failure == u"no template"_s) {
            QVERIFY(QFile::remove(templateFile));
        } else if (failure == u"corrupt template"_s) {
            QFile file(templateFile);
            // A zip archive has its directory at the end, so the half that is left cannot be
            // opened as one.
            QVERIFY(file.resize(file.size() / 2));
        } else if (failure == u"formula"_s) {
            // Reads the installed template and replaces the copy made above.
            QVERIFY(runPython(formulaTemplateScript(), {templatePath(), templateFile}));
        } else if (failure == u"no folder"_s) {
            out = work.filePath(u"missing/result.xlsx"_s);
        } else if (failure == u"database"_s) {
            // Takes away the table behind the defect rows of sheet 2, so a query of the export
            // fails.
            tavo::SqlStatement(scratch.db(), u"DROP TABLE DAM_EVAL_DEFECT"_s).exec();
        } else if (failure == u"over template"_s) {
            out = templateFile;
        }
        // Taken after the case has prepared its template and before the export runs. Empty when
        // there is no template.
        const QByteArray templateBytes = [&] {
            QFile file(templateFile);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const auto result =
            exportTo(scratch.db(), f.facilityId, f.inspectionTimes.at(1), out, templateFile);
        QCOMPARE(result.status, tavo::ExcelExportStatus::Failed);
        QVERIFY(!result.reason.isEmpty());
        // Hidden entries are listed too, which would reveal a temporary file left beside the
        // output.
        QVERIFY2(QDir(outDir)
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                     .isEmpty(),
                 qPrintable(QDir(outDir).entryList().join(u", "_s)));
        // The work folder may hold the template and nothing more. This covers the case in which
        // the output lies there instead of in the output folder.
        QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 failure == u"no template"_s ? 0 : 1);
        QFile after(templateFile);
        // Does not open in the case without a template, where there is nothing to compare.
        if (after.open(QIODevice::ReadOnly))
            QCOMPARE(after.readAll(), templateBytes);
    }

    // Checks the export command from outside: exit code 0 with the path on standard output for a
    // success, 2 for an export that was broken off and 1 for an inspection time that is not
    // registered.
    void commandLine()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"sqlite"_s)
            QSKIP("the command line runs on the scratch SQLite file");
        ScratchDb scratch(engine);
        const auto f = tavo::test::insertSampleFacility(scratch.db());
        const QString insp = QString::number(f.inspectionTimes.at(1));
        const QString facility = QString::number(f.facilityId);
        QFile dbFile(scratch.sqlitePath());
        QVERIFY(dbFile.open(QIODevice::ReadOnly));
        // The database file's bytes before any export, compared after both of them have run.
        const QByteArray stored = dbFile.readAll();
        dbFile.close();

        const QString viaCli = m_dir.filePath(u"cli.xlsx"_s);
        auto ok = tavo::test::runCli({u"export"_s, u"--facility"_s, facility, u"--insp"_s, insp,
                                      u"--out"_s, viaCli, u"--db"_s, scratch.sqlitePath()});
        QVERIFY2(ok.exitCode == 0, qPrintable(ok.err));
        // Compared as absolute paths, so the form in which the program prints the path does not
        // matter.
        QCOMPARE(QFileInfo(ok.out.trimmed()).absoluteFilePath(),
                 QFileInfo(viaCli).absoluteFilePath());
        const QString viaCore = m_dir.filePath(u"core.xlsx"_s);
        QVERIFY(exportTo(scratch.db(), f.facilityId, f.inspectionTimes.at(1), viaCore).ok());
        Book cli, core;
        QVERIFY(readBook(viaCli, cli));
        QVERIFY(readBook(viaCore, core));
        // The command line and the direct call must give the same sheets; the remaining entries of
        // the dump are not compared.
        QCOMPARE(cli.root[u"sheets"_s], core.root[u"sheets"_s]);
        QVERIFY(dbFile.open(QIODevice::ReadOnly));
        QCOMPARE(dbFile.readAll(), stored); // only read

        const QString failed = m_dir.filePath(u"failed.xlsx"_s);
        // Points to a template that does not exist, so the request itself is valid and the export
        // fails while running.
        auto broken = tavo::test::runCli(
            {u"export"_s, u"--facility"_s, facility, u"--insp"_s, insp, u"--out"_s, failed,
             u"--template"_s, m_dir.filePath(u"none.xlsx"_s), u"--db"_s, scratch.sqlitePath()});
        QCOMPARE(broken.exitCode, 2);
        QVERIFY2(broken.err.contains(u"엑셀 내보내기가 중단되었습니다"_s), qPrintable(broken.err));
        QVERIFY(!QFileInfo::exists(failed));

        auto refused =
            tavo::test::runCli({u"export"_s, u"--facility"_s, facility, u"--insp"_s, u"77"_s,
                                u"--out"_s, failed, u"--db"_s, scratch.sqlitePath()});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(u"등록된 점검차수가 없습니다."_s), qPrintable(refused.err));
    }

    // Runs the workspace's export command three times: without an inspection time, with a valid
    // one and with a table missing from the database.
    void workspaceAction()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"sqlite"_s)
            QSKIP("the window flow is the same on both engines");
        ScratchDb scratch(engine);
        const auto f = tavo::test::insertSampleFacility(scratch.db());
        const QString folder = tavo::excelExportFolder();
        // Must come before the next line, which deletes the folder with all its content. main has
        // put the home directory into a temporary folder, so nothing of the user's is touched.
        QVERIFY2(folder.startsWith(QDir::homePath()), qPrintable(folder));
        // Starts from no folder at all, so the single file counted at the end is the one written
        // here.
        QDir(folder).removeRecursively();
        UrlCatcher catcher;
        // Catches the request to open the workbook; without it a desktop program would be started.
        // The slot is found by its name.
        QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");

        // No inspection time selected: the workspace's message, nothing written.
        QVERIFY(
            tavo::exportWorkspaceToExcel(nullptr, scratch.db(), f.facilityId, -1, u"시험댐"_s, {})
                .isEmpty());
        QCOMPARE(m_messages->lastText(),
                 u"등록된 점검차수가 없습니다. \r\n점검차수 입력 후 사용하세요."_s);

        const QString path =
            tavo::exportWorkspaceToExcel(nullptr, scratch.db(), f.facilityId,
                                         f.inspectionTimes.at(1), u"시험댐"_s, u"2차 정밀점검"_s);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
        QVERIFY2(QFileInfo(path).fileName().startsWith(u"시험댐_2차 정밀점검_"_s),
                 qPrintable(path));
        // The workbook is opened once, and with the path that was returned.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(m_messages->lastText().contains(QDir::toNativeSeparators(path)));
        Book book;
        QVERIFY(readBook(path, book));
        QCOMPARE(book.text(6, u"C3"_s), u"시험댐"_s);

        // Makes the next export fail after a successful one.
        tavo::SqlStatement(scratch.db(), u"DROP TABLE DAM_EVAL_DEFECT"_s).exec();
        QVERIFY(tavo::exportWorkspaceToExcel(nullptr, scratch.db(), f.facilityId,
                                             f.inspectionTimes.at(1), u"시험댐"_s,
                                             u"2차 정밀점검"_s)
                    .isEmpty());
        QCOMPARE(m_messages->lastText(), u"엑셀 내보내기가 중단되었습니다"_s);
        // Still one file: the earlier workbook is kept and the failed export adds none.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // A failed export must not ask the desktop to open anything.
        QCOMPARE(catcher.urls.size(), 1);
        // The catcher is a local object, so the handler has to go before it does.
        QDesktopServices::unsetUrlHandler(u"file"_s);
    }
};

// Written out instead of using QTEST_MAIN, because two test objects run in one program and the
// environment has to be set before the application object exists.
int main(int argc, char* argv[])
{
    // The export writes into the documents folder: keep it inside a temporary home.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    // The desktop's setting for the documents folder is looked up under this directory, so it has
    // to move along with HOME.
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/.config"_s).toLocal8Bit());
    QApplication app(argc, argv);
    // The results are joined with a bitwise or: the second object runs even if the first had
    // failures, and a failure in either gives an exit code other than 0.
    int status = 0;
    {
        // Lives in a block of its own, so its temporary folder is removed before the next object
        // starts.
        TestXlsxTemplate engine;
        status |= QTest::qExec(&engine, argc, argv);
    }
    {
        TestExcelExport exporter;
        status |= QTest::qExec(&exporter, argc, argv);
    }
    return status;
}

// The Python scripts stand last: moc does not read raw string literals.
namespace {

// Opens the workbook twice, because openpyxl gives either the formulas or the results stored with
// them. The package itself is read as a zip archive for what openpyxl does not report, such as the
// dimension as written.
const char* dumpScript()
{
    // Array formulas arrive as objects with a text and get their equals sign back, so they look
    // like the others. Values that JSON has no form for are written as their text.
    return R"PY(
import json, re, sys, zipfile, openpyxl
path = sys.argv[1]
wb = openpyxl.load_workbook(path, data_only=True)
fb = openpyxl.load_workbook(path)
z = zipfile.ZipFile(path)
names = z.namelist()
def text(n):
    return z.read(n).decode('utf-8') if n in names else ''
out = {'parts': names, 'damaged': z.testzip(),
       'calcChainRefs': text('[Content_Types].xml').count('calcChain') + text('xl/_rels/workbook.xml.rels').count('calcChain'),
       'custom': text('customXml/item1.xml'), 'sheets': []}
for ws, fs in zip(wb.worksheets, fb.worksheets):
    cells, styles, formulas, wrapped = {}, {}, {}, []
    for row in fs.iter_rows():
        for c in row:
            v = c.value
            if hasattr(v, 'text'):
                v = '=' + v.text
            if isinstance(v, str) and v.startswith('='):
                formulas[c.coordinate] = v
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                cells[c.coordinate] = c.value
            if c.has_style:
                b = c.border
                sides = [getattr(getattr(b, n, None), 'style', None) for n in ('left', 'right', 'top', 'bottom')]
                fill = getattr(getattr(c.fill, 'fgColor', None), 'rgb', None)
                styles[c.coordinate] = '|'.join(map(str, sides + [fill, c.number_format, getattr(c.font, 'b', None)]))
                if c.alignment.wrap_text:
                    wrapped.append(c.coordinate)
    out['sheets'].append({'title': ws.title, 'cells': cells, 'styles': styles, 'formulas': formulas,
                          'breaks': [b.id for b in fs.row_breaks.brk],
                          'printTitles': fs.print_title_rows or '', 'wrapped': wrapped,
                          'footer': fs.oddFooter.center.text or '', 'paper': fs.page_setup.paperSize,
                          'merged': sorted(str(m) for m in ws.merged_cells.ranges),
                          'heights': {str(k): d.height for k, d in ws.row_dimensions.items() if d.height},
                          'printArea': ','.join(ws.print_area or []), 'usedRange': ws.calculate_dimension()})
out['dimensions'] = {n: m.group(1) for n in names if n.startswith('xl/worksheets/sheet')
                     for m in [re.search(r'<dimension ref="([^"]*)"', text(n))] if m}
json.dump(out, sys.stdout, ensure_ascii=False, default=str)
)PY";
}

// Builds the sheet that the expected places of the engine tests refer to, so a change to its
// layout changes those tables too. Rows 4 and 5 are one merged range, and the formula kinds use E5
// or, for "cross", B1 of the second sheet.
const char* tinyScript()
{
    // openpyxl writes neither a calculation chain nor the custom part, so the saved package is
    // read in full and written again with both, and the chain is entered in the content types and
    // the workbook relationships.
    return R"PY(
import sys, zipfile, openpyxl
from openpyxl.styles import Font, Border, Side, PatternFill
path, kind = sys.argv[1], sys.argv[2]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'S'
thin = Side(style='thin')
ws['A1'] = 'head'
ws['A1'].font = Font(bold=True)
ws['A1'].border = Border(left=thin, right=thin, top=thin, bottom=thin)
ws.merge_cells('A1:B1')
ws['A2'] = 'a2'
ws['A2'].border = Border(bottom=thin)
ws['B2'] = 2
ws['B2'].number_format = '0.00'
ws['A3'] = 'a3'
ws['A3'].fill = PatternFill('solid', fgColor='FFFF00')
ws.row_dimensions[3].height = 30
ws['A4'] = 'm'
ws.merge_cells('A4:B5')
ws['A6'] = 'tail'
ws['C7'] = 'c7'
ws.merge_cells('C7:D7')
ws.print_area = 'A1:D8'
other = wb.create_sheet('Other')
other['A1'] = 'x'
if kind == 'formula':
    ws['E5'] = '=B2*2'
elif kind == 'cross':
    other['B1'] = '=S!B2'
elif kind == 'fixed':
    ws['E5'] = '=SUM(T[Col])'
wb.save(path)
with zipfile.ZipFile(path) as z:
    parts = [(i, z.read(i.filename)) for i in z.infolist()]
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    for info, data in parts:
        if info.filename == '[Content_Types].xml':
            data = data.replace(b'</Types>', b'<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>')
        elif info.filename == 'xl/_rels/workbook.xml.rels':
            data = data.replace(b'</Relationships>', b'<Relationship Id="rIdCalc" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>')
        z.writestr(info, data)
    z.writestr('xl/calcChain.xml', '<?xml version="1.0" encoding="UTF-8"?><calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="E5" i="1"/></calcChain>')
    z.writestr('customXml/item1.xml', '<note>keep me</note>')
)PY";
}

const char* recalculatingProfile()
{
    // The text starts right behind the opening bracket, because an XML declaration must be the
    // very first thing in its file. The value 0 means that workbooks are always recalculated on
    // loading.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
)";
}

// Goes through the cells with a formula in the exported workbook and compares the stored result
// with the one in the converted copy. Sheets are paired by their order.
const char* compareScript()
{
    // Numbers may differ by 1e-9 of their size, or by 1e-9 for values below 1; texts must be
    // equal, and an empty result counts as an empty text. All formulas are counted, but at most 30
    // mismatches are listed.
    return R"PY(
import json, sys, openpyxl
ours, theirs = sys.argv[1], sys.argv[2]
formulas = openpyxl.load_workbook(ours)
written = openpyxl.load_workbook(ours, data_only=True)
computed = openpyxl.load_workbook(theirs, data_only=True)
compared, mismatches = 0, []
for fs, ws, cs in zip(formulas.worksheets, written.worksheets, computed.worksheets):
    for row in fs.iter_rows():
        for c in row:
            v = c.value
            if not (hasattr(v, 'text') or (isinstance(v, str) and v.startswith('='))):
                continue
            a, b = ws[c.coordinate].value, cs[c.coordinate].value
            a = '' if a is None else a
            b = '' if b is None else b
            compared += 1
            if isinstance(a, (int, float)) and isinstance(b, (int, float)):
                same = abs(a - b) <= 1e-9 * max(1.0, abs(a))
            else:
                same = a == b
            if not same:
                mismatches.append('%s!%s %r %r' % (fs.title, c.coordinate, a, b))
json.dump({'compared': compared, 'mismatches': mismatches[:30]}, sys.stdout, ensure_ascii=False)
)PY";
}

// Takes the template from the first path and writes the altered one to the second, so the
// installed template is not modified.
const char* formulaTemplateScript()
{
    // Worksheets count from 0 in openpyxl, so index 1 is sheet 2. I7 is the E1 cell in the data
    // row of its block.
    return R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
wb.worksheets[1]['I7'] = '=SUM(T[Col])'
wb.save(sys.argv[2])
)PY";
}

} // namespace

#include "tst_excelexport.moc"
