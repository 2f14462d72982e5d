/*
 * Drives the inspection-time and defect-type windows through buttons, grid clicks and dialogs,
 * then checks grid, tables and messages. Two wrapper structs show a window and replace its dialog
 * runner with a lambda that plays back queued answers, so most dialogs run without blocking. A
 * test queues an answer, presses a button and, when the press returns, reads what the dialog had
 * shown and what was stored. Message boxes go to a ScriptedMessages object, created before the
 * window so that it also catches what opening the window reports. The last test leaves the runner
 * alone and uses real modal loops with timers.
 */
#include "common/GridWidget.h"
#include "db/SqlStatement.h"
#include "facility/FacilityListForm.h"
#include "reference/DefectTypeForm.h"
#include "reference/DefectTypeNewForm.h"
#include "reference/DefectTypes.h"
#include "reference/InspTimes.h"
#include "reference/InspTimesNewForm.h"
#include "reference/InspTimesViewForm.h"
#include "support/Fixtures.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using tavo::GridWidget;
using tavo::SqlStatement;
using tavo::test::SampleFacility;
using tavo::test::ScriptedMessages;

namespace {

// Finds a descendant by type and object name. qFatal ends the whole run when there is none, so
// callers can use the result without a null check.
template <typename T = QWidget> T* child(const QWidget* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

// click() does nothing on a disabled button, so a test that presses one sees no effect, just as a
// user would.
void press(const QWidget* parent, const QString& button)
{
    child<QPushButton>(parent, button)->click();
}

// visualRect gives viewport coordinates, so the click goes to the viewport and not to the view.
// The window has to be shown and laid out first; the wrapper constructors take care of that.
void clickCell(const GridWidget* grid, int row, int column)
{
    QTableView* view = grid->view();
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// Every row of a grid as "cell|cell|...", the mark as 1 or 0.
QStringList gridRows(const GridWidget* grid)
{
    // A defect type row reads "0|  균열|m|국부결함|7": mark, indented name, unit, evaluation type and
    // identifier.
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << grid->cellText(r, c);
        rows << cells.join(u'|');
    }
    return rows;
}

// Minutes and seconds default to 0, so at(2025, 4, 14, 9) is 09:00:00 on that day.
QDateTime at(int y, int m, int d, int h, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// focusWidget() reports the child that last received focus within the dialog, so the answer does
// not depend on the dialog being the active window.
QString focusName(const QWidget* dialog)
{
    const QWidget* focus = dialog->focusWidget();
    return focus ? focus->objectName() : QString();
}

// The INSP_TIMES row with that identifier as stored, "name|type|facility|start|end".
QString storedTime(const QSqlDatabase& db, int id)
{
    SqlStatement q(db, u"SELECT INSP_TIME_NAME, INSP_TYPE_NAME, FCLT_ID, INSP_START_DATE, "
                       u"INSP_END_DATE FROM INSP_TIMES WHERE INSP_TIME_ID = :ID"_s);
    q.bind(u":ID"_s, id).exec();
    // Keeps a missing row distinct from one whose texts are empty, which would still show the
    // bars, the facility and the dates.
    if (!q.next())
        return u"<none>"_s;
    return QStringList{q.textValue(u"INSP_TIME_NAME"_s), q.textValue(u"INSP_TYPE_NAME"_s),
                       QString::number(q.intValue(u"FCLT_ID"_s)), q.textValue(u"INSP_START_DATE"_s),
                       q.textValue(u"INSP_END_DATE"_s)}
        .join(u'|');
}

// Writes the row without going through tavo::insertInspectionTime, so texts keep their surrounding
// blanks and a test can see how the window treats them.
void insertRawTime(const QSqlDatabase& db, int id, int facility, const QString& name,
                   const QString& type, const QString& start, const QString& end)
{
    SqlStatement(db, u"INSERT INTO INSP_TIMES (INSP_TIME_ID, INSP_TIME_NAME, INSP_TYPE_NAME, "
                     u"FCLT_ID, INSP_START_DATE, INSP_END_DATE) VALUES (:ID, :NAME, :TYPE, "
                     u":FCLT, :START, :END)"_s)
        .bind(u":ID"_s, id)
        .bind(u":NAME"_s, name)
        .bind(u":TYPE"_s, type)
        .bind(u":FCLT"_s, facility)
        .bind(u":START"_s, start)
        .bind(u":END"_s, end)
        .exec();
}

// The raw counterpart for defect types. It can store an evaluation type that the dialog does not
// offer.
void insertRawType(const QSqlDatabase& db, int id, const QString& name, const QString& unit,
                   const QString& evalType)
{
    SqlStatement(db, u"INSERT INTO DEFECT_TYPE (DEFECT_TYPE_ID, DEFECT_TYPE_NAME, "
                     u"DEFECT_TYPE_UNIT, DEFECT_EVAL_TYPE) VALUES (:ID, :NAME, :UNIT, :EVAL)"_s)
        .bind(u":ID"_s, id)
        .bind(u":NAME"_s, name)
        .bind(u":UNIT"_s, unit)
        .bind(u":EVAL"_s, evalType)
        .exec();
}

void dropTable(const QSqlDatabase& db, const QString& table)
{
    // A table name cannot be a bound parameter in SQL, so it is joined into the statement text.
    SqlStatement(db, u"DROP TABLE "_s + table).exec();
}

// Gives one line per row, each with its table name in front. Tests can therefore work out an
// expected state by removing single lines; an empty table adds nothing.
QStringList snapshot(const QSqlDatabase& db, const QStringList& tables)
{
    QStringList all;
    for (const QString& table : tables) {
        for (const QString& row : tavo::test::dumpTable(db, table))
            all << table + u": "_s + row;
    }
    return all;
}

// A failed check here returns from this helper and not from the test, so the tests call it as
// their last step.
void verifyDatabaseError(const ScriptedMessages& messages)
{
    const QString prefix = u"데이터베이스 오류발생"_s;
    QVERIFY(!messages.shown().isEmpty());
    const auto& last = messages.shown().last();
    QCOMPARE(last.kind, tavo::MessageKind::Error);
    // Requires text after the fixed prefix, so a message without any detail of the error does not
    // pass.
    QVERIFY2(last.text.startsWith(prefix) && last.text.size() > prefix.size(),
             qPrintable(last.text));
}

enum class Leave
{
    Ok,
    Cancel,
    Escape
};

// What the user does in the next dialog: fills the fields given (the others
// stay as shown) and leaves. `meanwhile` runs just before leaving.
struct TimeAnswer
{
    // Tests fill this with designated initialisers, which have to follow the order of declaration:
    // leave, name, type, start, end, meanwhile.
    Leave leave = Leave::Ok;
    // An unset optional leaves the field as the dialog shows it, while a set but empty string
    // clears it.
    std::optional<QString> name{}, type{};
    std::optional<QDateTime> start{}, end{};
    std::function<void()> meanwhile{};
};

struct TypeAnswer
{
    Leave leave = Leave::Ok;
    std::optional<QString> name{}, unit{};
    // An index into the dialog's evaluation types: 0 is 국부결함, 1 is 중요결함 and 2 is 일반손상.
    std::optional<int> evalIndex{};
    std::function<void()> meanwhile{};
};

// Escape goes to the field with the focus, as a key press would.
void leave(Leave how, QPushButton* ok, QPushButton* cancel, QWidget* focus)
{
    switch (how) {
    case Leave::Ok:
        ok->click();
        break;
    case Leave::Cancel:
        cancel->click();
        break;
    case Leave::Escape:
        // The line edit has no use for Escape, so the key passes up to the dialog. This checks the
        // route a real key press takes instead of calling reject directly.
        QTest::keyClick(focus, Qt::Key_Escape);
        break;
    }
}

// The inspection times window, shown, with its dialog answered from a script.
struct TimesWindow
{
    // What the dialog displayed on opening, recorded before the script changes a field. Tests use
    // it to check defaults and loaded values.
    struct Seen
    {
        bool edit;
        QString name, type;
        QDateTime start, end;
        QString focus;
    };
    TInspectionTimesViewForm form;
    QList<TimeAnswer> answers;
    QList<Seen> seen;

    TimesWindow(const QSqlDatabase& db, int facilityId) : form(db, facilityId)
    {
        // The lambda captures this, so the wrapper has to stay where it was built. Tests hold it
        // as a local or behind a unique_ptr.
        form.setDialogRunner([this](TInspectionTimesNewForm& d) {
            if (answers.isEmpty()) {
                // qFail records the failure but does not leave the function, so the lambda can
                // still return false, which the form takes as a dialog that was not accepted.
                QTest::qFail("inspection time dialog not expected", __FILE__, __LINE__);
                return false;
            }
            const TimeAnswer a = answers.takeFirst();
            // show() is used instead of exec(), so no modal loop starts and the script runs
            // straight on.
            d.show();
            seen.append({d.isEditMode(), d.nameEdit()->text(),
                         d.typeEdit()->text(), d.startEdit()->dateTime(), d.endEdit()->dateTime(),
                         focusName(&d)});
            if (a.name)
                d.nameEdit()->setText(*a.name);
            if (a.type)
                d.typeEdit()->setText(*a.type);
            if (a.start)
                d.startEdit()->setDateTime(*a.start);
            if (a.end)
                d.endEdit()->setDateTime(*a.end);
            // Runs after the fields are filled and before the dialog is left. A table dropped here
            // is thus still present when the dialog opens and missing when its input is to be
            // stored.
            if (a.meanwhile)
                a.meanwhile();
            leave(a.leave, d.okButton(), d.cancelButton(), d.nameEdit());
            // Cancel and Escape must close the dialog. OK is exempt because a refused input
            // rightly leaves it open.
            if (a.leave != Leave::Ok && d.isVisible())
                QTest::qFail("the dialog stayed open", __FILE__, __LINE__);
            // After a refused OK the result is still Rejected, so the form is told that nothing
            // was accepted.
            return d.result() == QDialog::Accepted;
        });
        form.show();
        // Later mouse clicks depend on real cell positions, so the constructor waits until the
        // window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    GridWidget* grid() const { return form.grid(); }
    void run(const QString& button, const TimeAnswer& answer)
    {
        // The answer is queued first because the click opens the dialog before press returns. When
        // run returns, the dialog has been answered and the form has dealt with the result.
        answers << answer;
        press(&form, button);
    }
};

// The same arrangement as TimesWindow for the defect types window. It records the evaluation type
// index in place of dates and focus.
struct TypesWindow
{
    struct Seen
    {
        bool edit;
        QString name, unit;
        // -1 means that no evaluation type was selected.
        int evalIndex;
    };
    TDefectTypeForm form;
    QList<TypeAnswer> answers;
    QList<Seen> seen;

    explicit TypesWindow(const QSqlDatabase& db) : form(db)
    {
        form.setDialogRunner([this](TDefectTypeNewForm& d) {
            if (answers.isEmpty()) {
                QTest::qFail("defect type dialog not expected", __FILE__, __LINE__);
                return false;
            }
            const TypeAnswer a = answers.takeFirst();
            d.show();
            seen.append({d.isEditMode(), d.nameEdit()->text(), d.unitEdit()->text(),
                         d.evalTypeBox()->currentIndex()});
            if (a.name)
                d.nameEdit()->setText(*a.name);
            if (a.unit)
                d.unitEdit()->setText(*a.unit);
            if (a.evalIndex)
                d.evalTypeBox()->setCurrentIndex(*a.evalIndex);
            // As in the other wrapper, this comes after filling and before leaving, so a change to
            // the database falls between opening and storing.
            if (a.meanwhile)
                a.meanwhile();
            leave(a.leave, d.okButton(), d.cancelButton(), d.nameEdit());
            if (a.leave != Leave::Ok && d.isVisible())
                QTest::qFail("the dialog stayed open", __FILE__, __LINE__);
            return d.result() == QDialog::Accepted;
        });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    GridWidget* grid() const { return form.grid(); }
    void run(const QString& button, const TypeAnswer& answer)
    {
        answers << answer;
        press(&form, button);
    }
};

// deleteInspectionTime demands rows of the sample facility in each of these tables, so a table
// added here must also be covered by the sample data.
const QStringList TimeTables = {u"INSP_TIMES"_s,
                                u"DEFECT_LIST"_s,
                                u"DAM_EVAL_DEFECT"_s,
                                u"DAM_EVAL_INDV_SECTION"_s,
                                u"DAM_EVAL_CMPX_SECTION"_s,
                                u"DAM_EVAL_STBT_ITEMS"_s,
                                u"DAM_EVAL_INDV_FCLT"_s,
                                u"DAM_EVAL_CMPX_FCLT"_s};

} // namespace

class TestReferenceWindows : public QObject
{
    Q_OBJECT
    std::unique_ptr<tavo::test::ScratchDb> m_scratch;
    // Usable between init and cleanup, like the scratch database behind it.
    QSqlDatabase db() const { return m_scratch->db(); }

private slots:
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<tavo::test::ScratchDb>(engine);
    }
    // The windows belong to the test functions and are destroyed when those return, so none is
    // left holding the connection when the database goes.
    void cleanup() { m_scratch.reset(); }

    // --- Inspection times ----------------------------------------------

    void newInspectionTimes()
    {
        ScriptedMessages messages;
        TimesWindow w(db(), 5);
        QCOMPARE(w.grid()->rowCount(), 0);

        w.run(u"btnNew"_s, {.name = u" 1차 정기점검 "_s,
                            .type = u"정기점검"_s,
                            .start = at(2025, 4, 14, 9),
                            .end = at(2025, 4, 18, 18, 30, 5)});
        // A new dialog starts empty at today's date, name field focused.
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        QCOMPARE(w.seen.at(0).edit, false);
        QCOMPARE(w.seen.at(0).name, u""_s);
        QCOMPARE(w.seen.at(0).type, u""_s);
        QCOMPARE(w.seen.at(0).start, today);
        QCOMPARE(w.seen.at(0).end, today);
        QCOMPARE(w.seen.at(0).focus, u"edtInspTimeName"_s);
        // The first inspection time of an empty table is 0.
        QCOMPARE(storedTime(db(), 0), u"1차 정기점검|정기점검|5|20250414090000|20250418183005"_s);
        // The name is trimmed for storage and indented by two blanks for display. The grid shows
        // dates without their time, so the end at 18:30:05 appears as 2025.04.18; the last cell is
        // the identifier.
        QCOMPARE(gridRows(w.grid()),
                 QStringList{u"0|  1차 정기점검|정기점검|2025.04.14|2025.04.18|0"_s});

        // Identifiers count over all facilities; what was cancelled takes none.
        tavo::insertInspectionTime(db(), 7, 9,
                                   {u"다른 댐"_s, u"정기"_s, at(2025, 1, 1, 0), at(2025, 1, 2, 0)});
        w.run(u"btnNew"_s, {.leave = Leave::Cancel, .name = u"취소"_s, .type = u"정밀"_s});
        w.run(u"btnNew"_s, {.leave = Leave::Escape, .name = u"탈출"_s, .type = u"정밀"_s});
        // The two rows are 0 for this facility and 7 for facility 9. Neither the cancelled dialog
        // nor the one left with Escape added a row.
        QCOMPARE(tavo::test::rowCount(db(), u"INSP_TIMES"_s), 2);
        // Gives no dates, so the dialog's defaults are stored. The largest identifier is 7, in
        // another facility, so this row gets 8, while the row of facility 9 itself stays out of
        // the list.
        w.run(u"btnNew"_s, {.name = u"2차"_s, .type = u"정밀"_s});
        QCOMPARE(gridRows(w.grid()),
                 (QStringList{u"0|  1차 정기점검|정기점검|2025.04.14|2025.04.18|0"_s,
                              u"0|  2차|정밀|%1|%1|8"_s.arg(today.toString(u"yyyy.MM.dd"_s))}));
        QVERIFY(messages.shown().isEmpty());
    }

    void editInspectionTime()
    {
        ScriptedMessages messages;
        // Stored with blanks around both texts. The dialog is expected to show them trimmed, as
        // the recorded values below confirm.
        insertRawTime(db(), 3, 5, u" 정기점검 "_s, u" 정기 "_s, u"20250414090000"_s,
                      u"20250418183005"_s);
        insertRawTime(db(), 4, 5, u"정밀점검"_s, u"정밀"_s, u"20250601000000"_s,
                      u"20250602000000"_s);
        const QString other = storedTime(db(), 4);
        TimesWindow w(db(), 5);

        // A click on a text cell marks its row, and the edit button then works on the marked row.
        clickCell(w.grid(), 0, TInspectionTimesViewForm::ColType);
        // A field of blanks is stored empty; an end before the start as entered.
        w.run(u"btnEdit"_s, {.name = u"  개정 점검  "_s,
                             .type = u"   "_s,
                             .start = at(2025, 5, 2, 8, 30),
                             .end = at(2025, 5, 1, 17)});
        QCOMPARE(w.seen.at(0).edit, true);
        QCOMPARE(w.seen.at(0).name, u"정기점검"_s);
        QCOMPARE(w.seen.at(0).type, u"정기"_s);
        QCOMPARE(w.seen.at(0).start, at(2025, 4, 14, 9));
        QCOMPARE(w.seen.at(0).end, at(2025, 4, 18, 18, 30, 5));
        QCOMPARE(w.seen.at(0).focus, u"edtInspTimeName"_s);
        // The three blanks typed as type end up as the empty part between the first two bars.
        QCOMPARE(storedTime(db(), 3), u"개정 점검||5|20250502083000|20250501170000"_s);
        QCOMPARE(storedTime(db(), 4), other);
        // The leading 0 shows that the row clicked before the edit is no longer marked once the
        // list has been read again.
        QCOMPARE(gridRows(w.grid()).at(0), u"0|  개정 점검||2025.05.02|2025.05.01|3"_s);

        // The second row's dialog shows the second row; Escape stores nothing
        // and the list is read again all the same.
        clickCell(w.grid(), 1, TInspectionTimesViewForm::ColName);
        // The script adds a third row behind the window's back. Seeing three rows afterwards
        // proves that the list was read again even though the dialog was abandoned.
        w.run(u"btnEdit"_s, {.leave = Leave::Escape, .name = u"버림"_s, .meanwhile = [this] {
                                 insertRawTime(db(), 6, 5, u"3차"_s, u"정기"_s, u"20250701000000"_s,
                                               u"20250702000000"_s);
                             }});
        QCOMPARE(w.seen.at(1).name, u"정밀점검"_s);
        QCOMPARE(storedTime(db(), 4), other);
        QCOMPARE(gridRows(w.grid()).size(), 3);
        QVERIFY(messages.shown().isEmpty());
    }

    void inspectionTimeValidation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("focus");
        const QString nameMessage = u"점검차수명명을 입력하세요."_s;
        QTest::newRow("both empty") << u""_s << u""_s << nameMessage << u"edtInspTimeName"_s;
        QTest::newRow("no name") << u""_s << u"정기"_s << nameMessage << u"edtInspTimeName"_s;
        QTest::newRow("no type") << u"1차"_s << u""_s << u"점검타입을 입력하세요."_s
                                 << u"edtInspTypeName"_s;
        // Texts made of blanks count as filled in, the same rule as in
        // tavo::validateInspectionTime.
        QTest::newRow("blanks pass") << u" "_s << u"  "_s << u""_s << u""_s;
    }
    void inspectionTimeValidation()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        ScriptedMessages messages;
        // The dialog is built directly, without the list window or a runner, so the test sees its
        // own messages, focus and result.
        TInspectionTimesNewForm d(db(), 5);
        d.show();
        d.nameEdit()->setText(name);
        d.typeEdit()->setText(type);
        // Puts the focus on the button first. If a field has it afterwards, the refusal must have
        // moved it there.
        d.okButton()->setFocus();
        d.okButton()->click();
        // Rows with an empty message are the accepted ones, so the dialog must be closed without a
        // word and the checks below do not apply.
        if (message.isEmpty()) {
            QVERIFY(messages.shown().isEmpty());
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QVERIFY(!d.isVisible());
            return;
        }
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown().at(0).kind, tavo::MessageKind::Error);
        QCOMPARE(messages.shown().at(0).title, u"점검차수등록"_s);
        QCOMPARE(messages.shown().at(0).text, message);
        QCOMPARE(focusName(&d), focus);
        // A refused OK keeps the dialog open with what was typed, so the user can correct it.
        QVERIFY(d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void deleteInspectionTime_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void deleteInspectionTime()
    {
        QFETCH(bool, yes);
        ScriptedMessages messages;
        const SampleFacility a = tavo::test::insertSampleFacility(db(), u"가댐"_s);
        // The second facility exists to show that its rows survive. It is part of the snapshot but
        // not of the rows expected to go.
        tavo::test::insertSampleFacility(db(), u"나댐"_s);
        const int deleted = a.inspectionTimes.at(0);
        const int kept = a.inspectionTimes.at(1);
        const QStringList before = snapshot(db(), TimeTables);
        QStringList filed; // what the deletion must remove: rows in every table
        for (const QString& table : TimeTables) {
            const QStringList rows = tavo::test::rowsWhere(tavo::test::facilityRows(db(), table, a),
                                                           u"INSP_TIME_ID"_s, {deleted});
            // Every table has to contribute at least one row, otherwise the deletion would go
            // unchecked for that table.
            QVERIFY2(!rows.isEmpty(), qPrintable(table));
            for (const QString& row : rows)
                filed << table + u": "_s + row;
        }

        TimesWindow w(db(), a.facilityId);
        QCOMPARE(w.grid()->rowCount(), 2);
        clickCell(w.grid(), 0, TInspectionTimesViewForm::ColName);
        // The question is asked while the click is being handled, so its answer has to be ready
        // before the press.
        messages.answer(yes);
        press(&w.form, u"btnDelete"_s);

        QCOMPARE(messages.shown().size(), 1);
        QVERIFY(messages.shown().at(0).question);
        QCOMPARE(messages.shown().at(0).title, u"점검차수 삭제"_s);
        QCOMPARE(messages.shown().at(0).text,
                 u"선택하신 점검차수를 삭제하시겠습니까?\r\n이 점검차수에 입력된 손상 내역과 "
                 u"평가 결과도 함께 삭제됩니다."_s);
        // The expected state comes from the snapshot by removing one line for each filed row. With
        // No nothing is removed, so the database must be unchanged.
        QStringList expected = before;
        if (yes) {
            for (const QString& row : filed)
                expected.removeOne(row);
        }
        QCOMPARE(snapshot(db(), TimeTables), expected);
        QList<int> listed;
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            listed << int(w.grid()->cellNumber(r, TInspectionTimesViewForm::ColId));
        // The clicked row was the first inspection time. Yes leaves the second alone in the list;
        // No leaves both in their old order.
        QCOMPARE(listed, yes ? QList<int>{kept} : (QList<int>{deleted, kept}));
    }

    void inspectionTimeErrorsAreReported_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("dropInDialog"); // else before the button is pressed
        QTest::newRow("delete") << u"btnDelete"_s << u"DAM_EVAL_DEFECT"_s << false;
        // This row and the next use the same button and table and differ in when the table
        // disappears: before the press here, while the dialog is open there.
        QTest::newRow("allocate") << u"btnNew"_s << u"INSP_TIMES"_s << false;
        QTest::newRow("insert") << u"btnNew"_s << u"INSP_TIMES"_s << true;
        QTest::newRow("update") << u"btnEdit"_s << u"INSP_TIMES"_s << true;
    }
    void inspectionTimeErrorsAreReported()
    {
        QFETCH(QString, button);
        QFETCH(QString, table);
        QFETCH(bool, dropInDialog);
        ScriptedMessages messages;
        const SampleFacility a = tavo::test::insertSampleFacility(db());
        TimesWindow w(db(), a.facilityId);
        clickCell(w.grid(), 0, TInspectionTimesViewForm::ColName);
        // Read after the click, so the later comparison covers the mark column along with the
        // texts.
        const QStringList listed = gridRows(w.grid());
        // Captures locals by reference, which is fine because it runs before the test function
        // returns, either directly or from within the dialog.
        auto drop = [&] { dropTable(db(), table); };
        if (!dropInDialog)
            drop();
        if (button == u"btnDelete"_s) {
            // Limited to two tables because DAM_EVAL_DEFECT is already gone and can no longer be
            // dumped.
            const QStringList before = snapshot(db(), {u"INSP_TIMES"_s, u"DEFECT_LIST"_s});
            messages.answer(true);
            press(&w.form, button);
            // Rolled back, and the list stays as it was.
            QCOMPARE(snapshot(db(), {u"INSP_TIMES"_s, u"DEFECT_LIST"_s}), before);
            QCOMPARE(gridRows(w.grid()), listed);
        } else {
            // When the table has already been dropped, meanwhile is an empty function, and the
            // runner skips it instead of dropping a second time.
            w.run(button, {.name = u"3차"_s,
                           .type = u"정기"_s,
                           .meanwhile = dropInDialog ? std::function<void()>(drop) : nullptr});
        }
        verifyDatabaseError(messages);
    }

    // A list the window cannot read (a lost server, a damaged table) is never
    // shown empty without a word.
    void unreadableListsSaySo_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("inspection times") << u"INSP_TIMES"_s;
        QTest::newRow("defect types") << u"DEFECT_TYPE"_s;
        QTest::newRow("facilities") << u"FCLT_INFO"_s;
    }
    void unreadableListsSaySo()
    {
        QFETCH(QString, table);
        ScriptedMessages messages;
        // The sample data gives each table rows before it is dropped, so an empty grid afterwards
        // comes from the failed read.
        const SampleFacility a = tavo::test::insertSampleFacility(db());
        dropTable(db(), table);
        int rows = -1;
        // The windows are temporaries, gone at the end of the statement. The message therefore has
        // to come from opening the window, without any button being pressed.
        if (table == u"INSP_TIMES"_s)
            rows = TimesWindow(db(), a.facilityId).grid()->rowCount();
        else if (table == u"DEFECT_TYPE"_s)
            rows = TypesWindow(db()).grid()->rowCount();
        else
            rows = TFacilityListForm(db()).findChild<GridWidget*>()->rowCount();
        QCOMPARE(rows, 0);
        // One message for one failed read, so the same error is not reported twice.
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown().at(0).kind, tavo::MessageKind::Error);
        QVERIFY(!messages.shown().at(0).text.isEmpty());
    }

    // --- Defect types --------------------------------------------------

    void newDefectTypes()
    {
        ScriptedMessages messages;
        TypesWindow w(db());
        QCOMPARE(w.grid()->rowCount(), 0);

        // The unit consists of blanks, which passes validation and is stored as an empty text.
        // Index 0 is stored as 국부결함.
        w.run(u"btnNew"_s, {.name = u" 균열 "_s, .unit = u"   "_s, .evalIndex = 0});
        QCOMPARE(w.seen.at(0).edit, false);
        QCOMPARE(w.seen.at(0).name, u""_s);
        QCOMPARE(w.seen.at(0).unit, u""_s);
        // A new dialog preselects no evaluation type, so the user has to choose one before OK is
        // accepted.
        QCOMPARE(w.seen.at(0).evalIndex, -1);
        w.run(u"btnNew"_s,
              {.leave = Leave::Cancel, .name = u"취소"_s, .unit = u"m"_s, .evalIndex = 1});
        w.run(u"btnNew"_s,
              {.leave = Leave::Escape, .name = u"탈출"_s, .unit = u"m"_s, .evalIndex = 1});
        // Follows one stored and two abandoned dialogs, so it gets 8, directly after 7.
        w.run(u"btnNew"_s, {.name = u"박리"_s, .unit = u"m2"_s, .evalIndex = 2});

        // The first identifier is 7; cancelled dialogs took none.
        QCOMPARE(tavo::test::dumpTable(db(), u"DEFECT_TYPE"_s),
                 (QStringList{u"DEFECT_TYPE_ID=7|DEFECT_TYPE_NAME=균열|DEFECT_TYPE_UNIT=|"
                              u"DEFECT_EVAL_TYPE=국부결함"_s,
                              u"DEFECT_TYPE_ID=8|DEFECT_TYPE_NAME=박리|DEFECT_TYPE_UNIT=m2|"
                              u"DEFECT_EVAL_TYPE=일반손상"_s}));
        QCOMPARE(gridRows(w.grid()),
                 (QStringList{u"0|  균열||국부결함|7"_s, u"0|  박리|m2|일반손상|8"_s}));
        QVERIFY(messages.shown().isEmpty());
    }

    void defectTypeValidation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("evalIndex");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("focus");
        const QString nameMessage = u"손상타입명을 입력하세요."_s;
        QTest::newRow("nothing") << u""_s << u""_s << -1 << nameMessage << u"edtDefectTypeName"_s;
        QTest::newRow("no name") << u""_s << u"m"_s << 0 << nameMessage << u"edtDefectTypeName"_s;
        // Unit and evaluation type are both missing here. The unit is reported and takes the focus
        // because it is checked first.
        QTest::newRow("no unit") << u"균열"_s << u""_s << -1 << u"손상 단위를 하세요."_s
                                 << u"edtDefectTypeUnit"_s;
        QTest::newRow("no evaluation type")
            << u"균열"_s << u"m"_s << -1 << u"평가유형을 선택하세요."_s << u"cbEvalType"_s;
        QTest::newRow("blanks pass") << u" "_s << u" "_s << 2 << u""_s << u""_s;
    }
    void defectTypeValidation()
    {
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(int, evalIndex);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        ScriptedMessages messages;
        TDefectTypeNewForm d(db());
        d.show();
        d.nameEdit()->setText(name);
        d.unitEdit()->setText(unit);
        // -1 leaves the combo box without a selection, which is how a missing evaluation type is
        // set up.
        d.evalTypeBox()->setCurrentIndex(evalIndex);
        d.okButton()->setFocus();
        d.okButton()->click();
        if (message.isEmpty()) {
            QVERIFY(messages.shown().isEmpty());
            QCOMPARE(d.result(), int(QDialog::Accepted));
            // The fields can still be read after the dialog has closed. Index 2 has to come back
            // as the text 일반손상 and not as a number.
            QCOMPARE(d.fields().evalType, u"일반손상"_s);
            return;
        }
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown().at(0).kind, tavo::MessageKind::Error);
        QCOMPARE(messages.shown().at(0).title, u"손상타입"_s);
        QCOMPARE(messages.shown().at(0).text, message);
        QCOMPARE(focusName(&d), focus);
        QVERIFY(d.isVisible());
    }

    void editDefectType()
    {
        ScriptedMessages messages;
        insertRawType(db(), 7, u" 균열 "_s, u" m "_s, u"중요결함"_s);
        // 기타 is not among the choices of the dialog. A raw insert is used to get such a value into
        // the table.
        insertRawType(db(), 9, u"기타손상"_s, u"개소"_s, u"기타"_s);
        TypesWindow w(db());

        // Only the name changed: the preselected evaluation type stays.
        clickCell(w.grid(), 0, TDefectTypeForm::ColUnit);
        // Unit and evaluation type are left untouched and must survive the edit. The blank at the
        // end of the name is trimmed.
        w.run(u"btnEdit"_s, {.name = u"균열 (수정) "_s});
        QCOMPARE(w.seen.at(0).edit, true);
        QCOMPARE(w.seen.at(0).name, u"균열"_s);
        QCOMPARE(w.seen.at(0).unit, u"m"_s);
        QCOMPARE(w.seen.at(0).evalIndex, 1);
        QCOMPARE(gridRows(w.grid()),
                 (QStringList{u"0|  균열 (수정)|m|중요결함|7"_s, u"0|  기타손상|개소|기타|9"_s}));

        // A stored evaluation type outside the list selects nothing, and OK
        // then asks for one.
        const QStringList before = tavo::test::dumpTable(db(), u"DEFECT_TYPE"_s);
        clickCell(w.grid(), 1, TDefectTypeForm::ColName);
        // OK is refused here because nothing is selected, so the dialog stays open and the runner
        // returns false. Leave::Ok permits that.
        w.run(u"btnEdit"_s, {.unit = u"m2"_s});
        QCOMPARE(w.seen.at(1).name, u"기타손상"_s);
        QCOMPARE(w.seen.at(1).evalIndex, -1);
        QCOMPARE(messages.texts(), QStringList{u"평가유형을 선택하세요."_s});
        // Not even the new unit may be stored: an edit is saved as a whole or not at all.
        QCOMPARE(tavo::test::dumpTable(db(), u"DEFECT_TYPE"_s), before);
    }

    void deleteDefectType_data()
    {
        QTest::addColumn<int>("row"); // 0: type 7, named by the sample defects; 1: type 8, unused
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("unused, Yes") << 1 << true << true;
        QTest::newRow("unused, No") << 1 << false << false;
        QTest::newRow("in use, Yes") << 0 << true << false;
    }
    void deleteDefectType()
    {
        QFETCH(int, row);
        QFETCH(bool, yes);
        QFETCH(bool, deleted);
        ScriptedMessages messages;
        tavo::test::insertSampleFacility(db());
        insertRawType(db(), 8, u"박리"_s, u"m2"_s, u"일반손상"_s);
        const QStringList before = snapshot(db(), {u"DEFECT_TYPE"_s, u"DEFECT_LIST"_s});
        TypesWindow w(db());
        QCOMPARE(w.grid()->rowCount(), 2);

        clickCell(w.grid(), row, TDefectTypeForm::ColName);
        messages.answer(yes);
        press(&w.form, u"btnDelete"_s);

        // The question comes first, even for a type in use. Whether the type may go is settled
        // after the user has said Yes.
        QVERIFY(messages.shown().at(0).question);
        QCOMPARE(messages.shown().at(0).title, u"손상타입 삭제"_s);
        QCOMPARE(messages.shown().at(0).text, u"선택하신 손상타입을 삭제하시겠습니까?"_s);
        // Of the three data rows, just type 7 with Yes is refused. That makes two messages, the
        // question and then the error; the others show the question alone.
        const bool refused = row == 0 && yes;
        QCOMPARE(messages.shown().size(), refused ? 2 : 1);
        if (refused) {
            QCOMPARE(messages.shown().at(1).kind, tavo::MessageKind::Error);
            QCOMPARE(messages.shown().at(1).title, u"손상타입 삭제"_s);
            QCOMPARE(messages.shown().at(1).text,
                     u"입력된 손상이 있는 손상타입은 삭제할 수 없습니다."_s);
        }
        const QStringList after = snapshot(db(), {u"DEFECT_TYPE"_s, u"DEFECT_LIST"_s});
        // Taking the lines of the new snapshot away from the old one must leave exactly the row of
        // type 8. The size check below catches the reverse case, a line that is new in the second
        // snapshot, which removeOne would pass over.
        if (deleted) {
            QStringList gone = before;
            for (const QString& line : after)
                gone.removeOne(line);
            QCOMPARE(gone, QStringList{u"DEFECT_TYPE: DEFECT_TYPE_ID=8|DEFECT_TYPE_NAME=박리|"
                                       u"DEFECT_TYPE_UNIT=m2|DEFECT_EVAL_TYPE=일반손상"_s});
            QCOMPARE(after.size(), before.size() - 1);
        } else {
            QCOMPARE(after, before);
        }
        QCOMPARE(w.grid()->rowCount(), deleted ? 1 : 2);
    }

    void defectTypeErrorsAreReported_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("table");
        // Deletion has to look at DEFECT_LIST to know whether the type is in use, so losing that
        // table makes it fail while DEFECT_TYPE itself is intact.
        QTest::newRow("delete") << u"btnDelete"_s << u"DEFECT_LIST"_s;
        QTest::newRow("insert") << u"btnNew"_s << u"DEFECT_TYPE"_s;
        QTest::newRow("update") << u"btnEdit"_s << u"DEFECT_TYPE"_s;
    }
    void defectTypeErrorsAreReported()
    {
        QFETCH(QString, button);
        QFETCH(QString, table);
        ScriptedMessages messages;
        insertRawType(db(), 7, u"균열"_s, u"m"_s, u"국부결함"_s);
        TypesWindow w(db());
        clickCell(w.grid(), 0, TDefectTypeForm::ColName);
        dropTable(db(), table);
        if (button == u"btnDelete"_s) {
            messages.answer(true);
            press(&w.form, button);
            // The type is still listed after the failed deletion, and the row clicked above is
            // expected with 0 in the mark column.
            QCOMPARE(gridRows(w.grid()), QStringList{u"0|  균열|m|국부결함|7"_s});
        } else {
            w.run(button, {.name = u"박리"_s, .unit = u"m2"_s, .evalIndex = 2});
        }
        verifyDatabaseError(messages);
    }

    // --- Both windows --------------------------------------------------

    void markingToggles_data()
    {
        QTest::addColumn<bool>("inspectionTimes");
        QTest::newRow("inspection times") << true;
        QTest::newRow("defect types") << false;
    }
    void markingToggles()
    {
        QFETCH(bool, inspectionTimes);
        ScriptedMessages messages;
        const SampleFacility f = tavo::test::insertSampleFacility(db());
        insertRawType(db(), 8, u"박리"_s, u"m2"_s, u"일반손상"_s);
        // The snapshot covers the whole set of sample tables, so an unwanted change outside the
        // two lists would show up too.
        const QStringList tables = tavo::test::sampleTables();
        const QStringList before = snapshot(db(), tables);
        // One of the two is filled, depending on the data row, and it lives until the test ends.
        // The grid and form pointers below point into it.
        std::unique_ptr<TimesWindow> times;
        std::unique_ptr<TypesWindow> types;
        GridWidget* grid = nullptr;
        QDialog* form = nullptr;
        if (inspectionTimes) {
            times = std::make_unique<TimesWindow>(db(), f.facilityId);
            grid = times->grid();
            form = &times->form;
        } else {
            types = std::make_unique<TypesWindow>(db());
            grid = types->grid();
            form = &types->form;
        }
        QCOMPARE(grid->rowCount(), 2);
        // Reads column 0, which holds the marks, afresh on each call.
        auto marks = [grid] {
            QList<bool> m;
            for (int r = 0; r < grid->rowCount(); ++r)
                m << grid->isChecked(r, 0);
            return m;
        };

        clickCell(grid, 0, 1);
        QCOMPARE(marks(), (QList<bool>{true, false}));
        // Clicking another row moves the mark from row 0 to row 1, so at most one row is marked at
        // a time.
        clickCell(grid, 1, 2);
        QCOMPARE(marks(), (QList<bool>{false, true}));
        clickCell(grid, 1, 0); // the check box itself toggles once
        QCOMPARE(marks(), (QList<bool>{false, false}));
        clickCell(grid, 0, 0);
        QCOMPARE(marks(), (QList<bool>{true, false}));
        // Row 0 is already marked at this point, so a click on one of its text cells clears the
        // mark instead of setting it.
        clickCell(grid, 0, 3);
        QCOMPARE(marks(), (QList<bool>{false, false}));

        // Without a mark, edit and delete open nothing and say nothing (the
        // scripted dialog and questions fail the test if they are reached).
        press(form, u"btnEdit"_s);
        press(form, u"btnDelete"_s);
        QVERIFY(messages.shown().isEmpty());
        // The database must be as it was, so neither the marking clicks nor the two buttons wrote
        // anything.
        QCOMPARE(snapshot(db(), tables), before);
        QCOMPARE(grid->rowCount(), 2);
    }

    // The real modal runs: each window under exec(), its dialog under exec()
    // from the new button, answered by timers.
    void windowsRunModally_data()
    {
        QTest::addColumn<bool>("inspectionTimes");
        QTest::newRow("inspection times") << true;
        QTest::newRow("defect types") << false;
    }
    void windowsRunModally()
    {
        QFETCH(bool, inspectionTimes);
        ScriptedMessages messages;
        std::unique_ptr<QDialog> window;
        if (inspectionTimes)
            window = std::make_unique<TInspectionTimesViewForm>(db(), 3);
        else
            window = std::make_unique<TDefectTypeForm>(db());
        QString dialogCaption;
        // A zero timer cannot fire until an event loop runs. That is the loop started by exec()
        // further down, so the window is already modal when this code begins.
        QTimer::singleShot(0, this, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            // qFatal is needed here because a failed QVERIFY would just leave the lambda, and the
            // test would go on waiting inside exec().
            if (shown != window.get())
                qFatal("the window is not the modal one");
            // Set up before the button is pressed, because the press does not return while the
            // dialog is open. The timer then fires inside the dialog's own loop.
            QTimer::singleShot(0, this, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                if (!dialog || dialog == window.get())
                    qFatal("the dialog is not open");
                // Kept for comparison after both loops have ended, since the dialog may be gone by
                // then.
                dialogCaption = dialog->windowTitle();
                if (auto* d = qobject_cast<TInspectionTimesNewForm*>(dialog)) {
                    d->nameEdit()->setText(u"1차"_s);
                    d->typeEdit()->setText(u"정기"_s);
                    d->okButton()->click();
                } else if (auto* d = qobject_cast<TDefectTypeNewForm*>(dialog)) {
                    d->nameEdit()->setText(u"균열"_s);
                    d->unitEdit()->setText(u"m"_s);
                    d->evalTypeBox()->setCurrentIndex(0);
                    d->okButton()->click();
                }
            });
            // Returns once the inner timer has accepted the dialog, so the Escape that follows
            // reaches the window and not the dialog.
            press(window.get(), u"btnNew"_s);
            QTest::keyClick(window.get(), Qt::Key_Escape);
            // Should Escape not close it, end the run instead of waiting.
            if (window->isVisible())
                window->done(-1);
        });
        // Escape has to end the window with Rejected, which is 0. The fallback above closes it
        // with -1, so a window that ignored Escape fails here instead of hanging.
        QCOMPARE(window->exec(), int(QDialog::Rejected));
        QCOMPARE(dialogCaption, inspectionTimes ? u"점검차수 등록"_s : u"손상 타입"_s);
        QCOMPARE(window->windowTitle(), inspectionTimes ? u"점검차수"_s : u"손상 타입"_s);
        QCOMPARE(tavo::test::rowCount(db(), inspectionTimes ? u"INSP_TIMES"_s : u"DEFECT_TYPE"_s),
                 1);
        // The window is closed but still exists, so its grid can be read. One row shows that the
        // list was refreshed after the dialog stored its entry.
        QCOMPARE(window->findChild<GridWidget*>()->rowCount(), 1);
        QVERIFY(messages.shown().isEmpty());
    }
};

// Creates the QApplication that widgets need, so a platform plugin has to be available when the
// test runs.
QTEST_MAIN(TestReferenceWindows)
#include "tst_referencewindows.moc"
