/*
 * Checks how fillDefectTypeGrid copies the DEFECT_TYPE table into a grid, on a fresh scratch
 * database for each test and engine. A test prepares the table with insertType or run, sets up a
 * GridWidget that in most cases already holds old rows, calls the fill and compares the cells.
 * listColumns supplies the five columns, and gridRows turns the grid into one line of text per
 * row. m_scratch exists only between init and cleanup, so db() is usable only there.
 */
#include "common/DefectTypeGridUi.h"
#include "common/DefectTypeRows.h"
#include "common/GridWidget.h"
#include "db/SqlStatement.h"
#include "support/TestDb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using tavo::ColumnKind;
using tavo::GridColumn;
using tavo::GridWidget;

namespace {

void insertType(const QSqlDatabase& db, int id, const QString& name, const QString& unit,
                const QString& evalType)
{
    tavo::SqlStatement(db,
                       u"INSERT INTO DEFECT_TYPE (DEFECT_TYPE_ID, DEFECT_TYPE_NAME, "
                       "DEFECT_TYPE_UNIT, DEFECT_EVAL_TYPE) VALUES (:ID, :NAME, :UNIT, :EVAL)"_s)
        .bind(u":ID"_s, id)
        .bind(u":NAME"_s, name)
        .bind(u":UNIT"_s, unit)
        .bind(u":EVAL"_s, evalType)
        .exec();
}

// QFAIL returns from this helper only: the failure is recorded, but the calling test goes on with
// its next statement.
void run(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        QFAIL(qPrintable(q.lastError().text()));
}

// The defect types window's list: a mark and four texts.
QList<GridColumn> listColumns()
{
    QList<GridColumn> c(5);
    c[0].caption = u"선택"_s;
    c[0].kind = ColumnKind::Check;
    c[1].caption = u"손상명"_s;
    c[2].caption = u"단위"_s;
    c[3].caption = u"평가유형"_s;
    c[4].caption = u"DEFECT_TYPE_ID"_s;
    return c;
}

QStringList gridRows(const GridWidget& grid)
{
    QStringList rows;
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.columnCount(); ++c)
            cells << grid.cellText(r, c);
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

class TestDefectTypeGrid : public QObject
{
    Q_OBJECT
    std::unique_ptr<tavo::test::ScratchDb> m_scratch;
    QSqlDatabase db() const { return m_scratch->db(); }

    // Defect type 9 cannot be read: the table is replaced by a view whose row
    // 9 raises an error. SQLite delivers rows 7 and 8 before it; PostgreSQL
    // results are read whole, so there the statement fails as a whole.
    void breakRowNine()
    {
        run(db(), u"DROP TABLE DEFECT_TYPE"_s);
        run(db(), u"CREATE TABLE DT_BASE (DEFECT_TYPE_ID INTEGER PRIMARY KEY, "
                  "DEFECT_TYPE_NAME TEXT, DEFECT_TYPE_UNIT TEXT, DEFECT_EVAL_TYPE TEXT)"_s);
        // For type 9 the inner value is -9223372036854775807 - 1, the lowest 64-bit integer, which
        // has no positive counterpart for abs; PostgreSQL gets 1 / 0.
        const bool sqlite = m_scratch->engine() == u"sqlite"_s;
        // SQLite fails on an integer overflow, PostgreSQL on a division by zero.
        const QString failing =
            sqlite ? u"CAST(abs(-9223372036854775807 - (DEFECT_TYPE_ID - 8)) AS TEXT)"_s
                   : u"CAST(1 / (DEFECT_TYPE_ID - 9) AS TEXT)"_s;
        // The CASE works out the failing expression for row 9 alone, so the view is created
        // without error and breaks only when that row is read.
        run(db(), u"CREATE VIEW DEFECT_TYPE AS SELECT DEFECT_TYPE_ID, DEFECT_TYPE_NAME, "
                  "DEFECT_TYPE_UNIT, CASE WHEN DEFECT_TYPE_ID = 9 THEN %1 "
                  "ELSE DEFECT_EVAL_TYPE END AS DEFECT_EVAL_TYPE FROM DT_BASE"_s.arg(failing));
        // arg replaces both %1, so 7 gives the row 7, '손상7'. Type 10 comes after the failing row
        // by identifier and must not turn up in a result.
        for (int id : {10, 7, 9, 8})
            run(db(), u"INSERT INTO DT_BASE VALUES (%1, '손상%1', 'm', '국부결함')"_s.arg(id));
    }

private slots:
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<tavo::test::ScratchDb>(engine);
    }
    void cleanup() { m_scratch.reset(); }

    void fillsTheFiveColumnsByIdentifier()
    {
        // Identifiers go in as 9, 7, 8 and several texts have outer spaces, while the expected
        // rows are sorted and trimmed; type 8 has an empty name and unit.
        insertType(db(), 9, u" 균열 "_s, u" mm "_s, u" 국부결함"_s);
        insertType(db(), 7, u"박리"_s, u"m2"_s, u"일반손상 "_s);
        insertType(db(), 8, u""_s, u""_s, u"중요결함"_s);

        GridWidget grid;
        grid.setColumns(listColumns());
        grid.setMarkColumn(0, GridWidget::MarkMode::Toggle);
        for (int r = 0; r < 5; ++r) // a previous, longer list with a mark
            grid.setCellText(grid.addRow(), 1, u"old"_s);
        // Row 1 still exists after the refill to three rows, so a mark that was not cleared would
        // show in markedRow.
        grid.setChecked(1, 0, true);

        tavo::fillDefectTypeGrid(grid, db());
        // The fill puts two spaces before each name, even an empty one; column 0 reads 0 for a row
        // without a mark.
        QCOMPARE(gridRows(grid), (QStringList{
                                     u"0|  박리|m2|일반손상|7"_s,
                                     u"0|  ||중요결함|8"_s,
                                     u"0|  균열|mm|국부결함|9"_s,
                                 }));
        QCOMPARE(grid.markedRow(), -1);
        QVERIFY(!grid.isUpdating());
        QCOMPARE(grid.view()->model()->rowCount(), 3);
    }

    void identifierReadsBackFromANumberColumn()
    {
        insertType(db(), 12, u"누수"_s, u"개소"_s, u"중요결함"_s);
        GridWidget grid;
        QList<GridColumn> columns = listColumns();
        // The identifier must survive a numeric column, both as the number 12 and as text without
        // decimals.
        columns[4].kind = ColumnKind::Number;
        columns[4].hidden = true;
        grid.setColumns(columns);
        tavo::fillDefectTypeGrid(grid, db());
        QCOMPARE(grid.rowCount(), 1);
        QCOMPARE(grid.cellNumber(0, 4), 12.0);
        QCOMPARE(grid.cellText(0, 4), u"12"_s);
    }

    void emptyTableEmptiesTheGrid()
    {
        GridWidget grid;
        grid.setColumns(listColumns());
        grid.addRow();
        tavo::fillDefectTypeGrid(grid, db());
        QCOMPARE(grid.rowCount(), 0);
        QVERIFY(tavo::loadDefectTypeRows(db()).empty());
    }

    void missingTableReadsNothingAndSaysNothing()
    {
        // An exception out of the fill would fail the test; the row added beforehand must go
        // although nothing could be read.
        run(db(), u"DROP TABLE DEFECT_TYPE"_s);
        GridWidget grid;
        grid.setColumns(listColumns());
        grid.addRow();
        tavo::fillDefectTypeGrid(grid, db());
        QCOMPARE(grid.rowCount(), 0);
    }

    void errorKeepsTheRowsReadBeforeIt()
    {
        breakRowNine();
        const bool streamed = m_scratch->engine() == u"sqlite"_s;
        const QList<int> expected = streamed ? QList<int>{7, 8} : QList<int>{};

        // The loader reports the error through this optional instead of throwing, and returns the
        // rows it already had.
        std::optional<tavo::DbError> failure;
        const std::vector<DftTypeData> rows = tavo::loadDefectTypeRows(db(), &failure);
        QVERIFY(failure);
        QList<int> ids;
        for (const DftTypeData& d : rows)
            ids << d.id;
        QCOMPARE(ids, expected);

        GridWidget grid;
        grid.setColumns(listColumns());
        grid.addRow();
        tavo::fillDefectTypeGrid(grid, db());
        QCOMPARE(grid.rowCount(), int(expected.size()));
        if (streamed) {
            QCOMPARE(grid.cellText(0, 1), u"  손상7"_s);
            QCOMPARE(grid.cellText(1, 3), u"국부결함"_s);
            QCOMPARE(grid.cellText(1, 4), u"8"_s);
        }
    }
};

// The grid is a widget and needs the GUI application that QTEST_MAIN starts.
QTEST_MAIN(TestDefectTypeGrid)
#include "tst_defecttypegrid.moc"
