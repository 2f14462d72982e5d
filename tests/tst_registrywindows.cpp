/*
 * Drives a new-facility wizard, a facility list, a facility information window and a small member
 * dialog through clicks, typed keys and button presses, then compares what they show and what they
 * store. Each test runs on a scratch database that is created before it and dropped after it, once
 * per database engine. Message boxes are replaced by a scripted recorder, so a test queues its yes
 * or no before the press that asks the question and reads the texts afterwards. Two fixtures,
 * Wizard and InfoWindow, open a window in a known state and offer short steps such as click and
 * input. Trees are compared as indented outlines, and tables as dumped rows. Store failures are
 * provoked by dropping a table just before the save or delete.
 */
#include "common/CommonUtils.h"
#include "common/FacilityTreeWidget.h"
#include "common/GridWidget.h"
#include "db/SqlStatement.h"
#include "facility/DamInfoNewForm.h"
#include "facility/FacilityInfoForm.h"
#include "facility/FacilityListForm.h"
#include "facility/PropertyListWidget.h"
#include "facility/SectionAddForm.h"
#include "support/Fixtures.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <optional>

using namespace Qt::StringLiterals;
using tavo::SqlStatement;
using tavo::test::SampleFacility;
using tavo::test::ScriptedMessages;

namespace {

// Finds a descendant by object name and type. A missing name or a wrong type ends the whole run
// through qFatal, so callers use the result without a null check. The default type QWidget is
// enough where a test just asks for isEnabled().
template <typename T = QWidget> T* child(const QWidget* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

// click() runs the connected slots before it returns, so answers to questions and dialogs have to
// be queued before the press. On a disabled button click() does nothing, and a test that presses
// one too early sees no effect at all.
void press(const QWidget* parent, const QString& button)
{
    child<QPushButton>(parent, button)->click();
}

// Returns the first item in pre-order with exactly this caption, so the names used in one tree
// have to be unique. A missing node ends the run instead of returning null.
QTreeWidgetItem* node(const QTreeWidget* tree, const QString& name)
{
    // The iterator takes a non-const tree, hence the cast; nothing is changed through it here.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
        if ((*it)->text(0) == name)
            return *it;
    }
    qFatal("no node %s", qPrintable(name));
}

// Types text key by key; QTest::keyClicks knows Latin letters only.
void typeText(QWidget* widget, const QString& text)
{
    // The text travels in the event itself while the key stays Key_unknown, which is enough for a
    // line edit. The widget takes the input path of real typing, unlike setText(). One event is
    // sent per UTF-16 unit, and a Hangul syllable is a single unit.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A real double-click: QTest::mouseDClick on a widget sends the second press only.
void doubleClick(QWidget* viewport, QPoint at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

// Makes an item current the way a user does. The windows react to the click, so tests go through
// here rather than through setCurrentItem().
void clickNode(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // Scrolling comes first because visualItemRect() is in viewport coordinates and is of no use
    // for an item that is out of view or below a collapsed parent. scrollToItem() also expands the
    // parents.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// The captions of the tree in pre-order, children indented by two blanks per depth.
QStringList outline(const QTreeWidget* tree)
{
    QStringList lines;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
        // Depth is the number of ancestors, so a top-level item gets no indent and a grandchild
        // such as 여수로 below 본댐 gets four blanks. Blanks that belong to the caption itself follow
        // the indent and look the same.
        int depth = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        lines << QString(depth * 2, u' ') + (*it)->text(0);
    }
    return lines;
}

// Keeps the error messages in the order shown and leaves out confirmations and plain messages. A
// test can so compare its refusals as one list even when questions were asked in between.
QStringList errorTexts(const ScriptedMessages& messages)
{
    QStringList texts;
    for (const auto& shown : messages.shown()) {
        if (shown.kind == tavo::MessageKind::Error && !shown.question)
            texts << shown.text;
    }
    return texts;
}

// Makes the next statement on this table fail, which stands for a database error in the middle of
// a save or delete. The table need not be restored, because the next test row gets a new scratch
// database. A table name cannot be bound as a parameter, so it is joined into the text.
void dropTable(const QSqlDatabase& db, const QString& table)
{
    SqlStatement(db, u"DROP TABLE "_s + table).exec();
}

// Writes just the four columns named in the statement, with a chosen id and chosen blanks around
// the texts. The list test needs that control over id, order and padding.
void insertFacilityRow(const QSqlDatabase& db, int id, const QString& name, const QString& type,
                       const QString& regDate)
{
    SqlStatement(db, u"INSERT INTO FCLT_INFO (FCLT_ID, FCLT_NAME, FCLT_TYPE_NAME, REG_DATE) "
                     "VALUES (:FCLT_ID, :FCLT_NAME, :FCLT_TYPE_NAME, :REG_DATE)"_s)
        .bind(u":FCLT_ID"_s, id)
        .bind(u":FCLT_NAME"_s, name)
        .bind(u":FCLT_TYPE_NAME"_s, type)
        .bind(u":REG_DATE"_s, regDate)
        .exec();
}

QString storedText(const QSqlDatabase& db, const QString& sql, const QString& column)
{
    SqlStatement query(db, sql);
    query.exec();
    return query.next() ? query.textValue(column) : u"<none>"_s;
}

// The wizard, shown, with page 1 filled and page 2 open.
struct Wizard
{
    TDamInfoNewForm form;
    explicit Wizard(const QSqlDatabase& db) : form(db)
    {
        form.show();
        // Mouse and key events need a window that is on the screen and laid out, so nothing is
        // typed before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The order matters: btnNext stays disabled until a name is there, and the page is not
        // left without a facility type. The values return in the FCLT_INFO row that wizardFinish
        // expects; the date 1973-10-15, for example, is stored as 19731015000000.
        typeText(child<QLineEdit>(&form, u"edtDamName"_s), u"소양강댐"_s);
        child<QLineEdit>(&form, u"edtFcltType"_s)->setText(u"다목적댐"_s);
        child<QLineEdit>(&form, u"edtDamType"_s)->setText(u"사력댐"_s);
        child<QDateEdit>(&form, u"dtpCompletionDate"_s)->setDate(QDate(1973, 10, 15));
        press(&form, u"btnNext"_s);
    }
    FacilityTreeWidget* tree() const { return form.tree(); }
    tavo::GridWidget* grid() const { return form.grid(); }
    void click(const QString& name) { clickNode(tree(), node(tree(), name)); }
    // Adds one member below the current node through the single input fields. The current node
    // stays the parent, so two calls in a row make two siblings and a click is needed to go one
    // level down.
    void input(const QString& name, bool manual = false)
    {
        child<QLineEdit>(&form, u"edtSectionName"_s)->setText(name);
        child<QCheckBox>(&form, u"chkManual"_s)->setChecked(manual);
        press(&form, u"btnInput"_s);
    }
    // Adds one grid row per name and presses multi input.
    void multiInput(const QStringList& names, const QString& drawing = {})
    {
        for (const QString& name : names) {
            // btnAddRow appends, so the last row is the one just added. The drawing text is set
            // even while its column is hidden, and the press after the loop hands all rows over at
            // once.
            press(&form, u"btnAddRow"_s);
            grid()->setCellText(grid()->rowCount() - 1, TDamInfoNewForm::ColName, name);
            grid()->setCellText(grid()->rowCount() - 1, TDamInfoNewForm::ColDrawing, drawing);
        }
        press(&form, u"btnMultiInput"_s);
    }
    // Reads the record attached to the node with this caption. Tests that go on changing the tree
    // copy the record into a local variable first.
    const DamElementData& record(const QString& name) const
    {
        return *FacilityTreeWidget::nodeData(node(tree(), name));
    }
};

// The facility information window on a sample facility, shown, with a
// scripted member dialog.
struct InfoWindow
{
    // What a member dialog showed at the moment it opened, noted before the scripted answer
    // changes its fields.
    struct DialogCall
    {
        QString caption;
        int level;
        QString name;
        bool manual;
    };
    TFacilityInfoForm form;
    // One entry per opened dialog. An empty list shows that the window refused before it came to a
    // dialog.
    QList<DialogCall> calls;
    // What the next dialogs answer: a name (OK) or an empty optional (Cancel).
    QList<std::optional<std::pair<QString, bool>>> answers;

    InfoWindow(const QSqlDatabase& db, int facilityId,
               TFacilityInfoForm::Page page = TFacilityInfoForm::Page::SectionList)
        : form(db, facilityId, page)
    {
        // The script is installed before the window can be used, so no press in a test can open a
        // modal dialog that waits for a user.
        scriptDialogs();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    // The member dialogs take their answers from answers.
    void scriptDialogs()
    {
        // The runner takes the place of the dialog's modal loop: it gets the prepared dialog,
        // works its widgets and returns true for OK. It keeps a pointer to this struct, so an
        // InfoWindow has to stay where it was built.
        form.setSectionDialogRunner([this](TSectionAddForm& dialog) {
            calls.append({dialog.windowTitle(), dialog.level(), dialog.name(), dialog.manual()});
            // A dialog that no answer was queued for fails the test and counts as cancelled, so
            // takeFirst() is not reached with an empty list. QFAIL cannot stand here because it
            // returns without a value and the lambda has to return a bool.
            if (answers.isEmpty()) {
                QTest::qFail("member dialog not expected", __FILE__, __LINE__);
                return false;
            }
            const auto answer = answers.takeFirst();
            if (!answer) {
                dialog.cancelButton()->click();
                return false;
            }
            dialog.nameEdit()->setText(answer->first);
            dialog.manualBox()->setChecked(answer->second);
            // The real OK button is clicked, so the dialog's own check still decides. With an
            // empty name it does not accept, its result stays Rejected and the runner reports
            // false.
            dialog.okButton()->click();
            return dialog.result() == QDialog::Accepted;
        });
    }
    FacilityTreeWidget* tree() const { return form.tree(); }
    void click(const QString& name) { clickNode(tree(), node(tree(), name)); }
    // Queues the answer first, because the press opens the dialog and finishes it before
    // returning. The place is the index in the position box: 0 last sibling, 1 first sibling, 2
    // right before the current node, 3 last child, 4 first child.
    void input(int place, const QString& name, bool manual = false)
    {
        answers << std::make_pair(name, manual);
        form.positionBox()->setCurrentIndex(place);
        press(&form, u"btnInput"_s);
    }
    QStringList panel() const
    {
        QStringList lines{form.memberPanel()->heading()};
        for (int i = 0; i < form.memberPanel()->itemCount(); ++i)
            lines << form.memberPanel()->caption(i) + u'=' + form.memberPanel()->value(i);
        return lines;
    }
};

// How a date item without a value looks: the separators of a date and time with blanks for the
// digits. It has 19 characters, as many as 1973-10-15 00:00:00; the five blanks in the middle are
// two for the day, one separator and two for the hour.
const QString emptyMask = u"    -  -     :  :  "_s;
using Page = TFacilityInfoForm::Page;

} // namespace

// The engine rows multiply with the rows of each test: escapeCancels, with its four windows, runs
// four times per engine. Rows share no data, so they can be run singly and in any order.
class TestRegistryWindows : public QObject
{
    Q_OBJECT
    std::unique_ptr<tavo::test::ScratchDb> m_scratch;
    // Returns a QSqlDatabase handle by value; copies refer to the same connection. It may be
    // called only between init() and cleanup(), while m_scratch is set.
    QSqlDatabase db() const { return m_scratch->db(); }

private slots:
    // Global data rows, read back in init() through QFETCH_GLOBAL. The column has to be named
    // engine, since the fetch looks it up by that name.
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<tavo::test::ScratchDb>(engine);
    }
    // Runs after a failed row as well. The windows are local to the test function and are gone by
    // then, so the database outlives the forms that use it.
    void cleanup() { m_scratch.reset(); }

    // --- Member dialog and the Escape key ------------------------------

    void sectionDialog()
    {
        ScriptedMessages messages;
        TSectionAddForm add(TSectionAddForm::Mode::Add, 2);
        QCOMPARE(add.windowTitle(), u"새부재 입력"_s);
        QCOMPARE(add.size(), QSize(370, 108));
        // The null test comes first so that a dialog without a label fails the check instead of
        // crashing.
        QVERIFY(add.findChild<QLabel*>() &&
                add.findChild<QLabel*>()->text() == u"부    재   명 : "_s);
        QCOMPARE(add.manualBox()->text(), u"수동입력"_s);
        QCOMPARE(add.okButton()->text(), u"확 인(&O)"_s);
        QCOMPARE(add.cancelButton()->text(), u"취 소(&C)"_s);
        add.show();
        QVERIFY(QTest::qWaitForWindowExposed(&add));
        QCOMPARE(add.focusWidget(), add.nameEdit());

        // OK with an empty name has to leave the dialog open. Visibility is tested besides the
        // result because a QDialog's result is Rejected from the start and would not show a wrong
        // close.
        add.okButton()->click();
        QCOMPARE(messages.texts(), QStringList{u"부재이름을 입력하세요."_s});
        QVERIFY(add.isVisible());
        QCOMPARE(add.result(), int(QDialog::Rejected));

        typeText(add.nameEdit(), u"상류면"_s);
        add.okButton()->click();
        QCOMPARE(add.result(), int(QDialog::Accepted));
        QVERIFY(!add.isVisible());
        QCOMPARE(add.name(), u"상류면"_s);

        TSectionAddForm edit(TSectionAddForm::Mode::Edit, 3);
        QCOMPARE(edit.windowTitle(), u"부재수정"_s);
    }

    void escapeCancels_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("wizard") << u"wizard"_s;
        QTest::newRow("facility list") << u"list"_s;
        QTest::newRow("facility information") << u"info"_s;
        QTest::newRow("member dialog") << u"member"_s;
    }
    void escapeCancels()
    {
        QFETCH(QString, window);
        // The facility is inserted for each window, though just the information window needs its
        // id. The check at the end can then expect exactly one row whichever window was open.
        const SampleFacility f = tavo::test::insertSampleFacility(db());
        std::unique_ptr<QDialog> dialog;
        if (window == u"wizard"_s)
            dialog = std::make_unique<TDamInfoNewForm>(db());
        else if (window == u"list"_s)
            dialog = std::make_unique<TFacilityListForm>(db());
        else if (window == u"info"_s)
            dialog = std::make_unique<TFacilityInfoForm>(db(), f.facilityId,
                                                         TFacilityInfoForm::Page::FacilityInfo);
        else
            dialog = std::make_unique<TSectionAddForm>(TSectionAddForm::Mode::Add, 0);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // A new dialog's result is already 0, the value of Rejected. Without this marker the check
        // below would pass even if Escape did nothing.
        dialog->setResult(-1);
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
        // The sample facility is still the single row, so Escape neither stored a new facility nor
        // removed the old one.
        QCOMPARE(tavo::test::rowCount(db(), u"FCLT_INFO"_s), 1);
    }

    // --- New facility wizard --------------------------------------------

    void wizardPages()
    {
        ScriptedMessages messages;
        TDamInfoNewForm form(db());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* prev = child<QPushButton>(&form, u"btnPrev"_s);
        auto* next = child<QPushButton>(&form, u"btnNext"_s);
        auto* name = child<QLineEdit>(&form, u"edtDamName"_s);
        QCOMPARE(form.windowTitle(), u"시설물 등록"_s);
        QCOMPARE(form.size(), QSize(621, 328));
        QCOMPARE(form.pageIndex(), 0);
        QVERIFY(!prev->isEnabled());
        QVERIFY(!next->isEnabled());
        QCOMPARE(next->text(), u"다 음(&N)"_s);
        QCOMPARE(child<QDateEdit>(&form, u"dtpCompletionDate"_s)->date(), QDate::currentDate());
        QVERIFY(form.grid()->isColumnHidden(TDamInfoNewForm::ColDrawing));
        // isHidden() asks whether the button itself was hidden. isVisible() would be false for any
        // widget on a page that is not shown and would prove nothing here.
        QVERIFY(child<QPushButton>(&form, u"btnSave"_s)->isHidden());
        QCOMPARE(form.focusWidget(), name);

        typeText(name, u"댐"_s);
        QVERIFY(next->isEnabled());
        // The button follows the text in both directions: it is enabled by the first character and
        // disabled again when the field is emptied.
        name->clear();
        QVERIFY(!next->isEnabled());
        // The button stays off without a name; the check behind it still holds.
        form.nextPage();
        typeText(name, u"  평화의댐"_s);
        next->click();
        // The first text comes from the direct call of nextPage() with an empty name, the second
        // from the click with a name but no type. The focus moves to the field that has to be
        // filled, and the page does not change.
        QCOMPARE(messages.texts(),
                 (QStringList{u"시설물명을 입력하세요."_s, u"시설물종류를 입력하세요."_s}));
        QCOMPARE(form.focusWidget(), child<QLineEdit>(&form, u"edtFcltType"_s));
        QCOMPARE(form.pageIndex(), 0);

        child<QLineEdit>(&form, u"edtFcltType"_s)->setText(u"홍수조절댐"_s);
        next->click();
        QCOMPARE(form.pageIndex(), 1);
        QVERIFY(prev->isEnabled());
        QCOMPARE(next->text(), u"마 침"_s);
        // The root is at depth 0, so the two blanks in front are part of the typed name, which the
        // tree keeps untrimmed.
        QCOMPARE(outline(form.tree()), QStringList{u"  평화의댐"_s});
        const DamElementData root = *FacilityTreeWidget::nodeData(form.tree()->rootItem());
        QCOMPARE(root.level, 0);
        QCOMPARE(root.parent, -1);
        QCOMPARE(form.tree()->rootItem()->data(0, FacilityTreeWidget::ImageRole).toInt(), 2);
        QCOMPARE(form.tree()->rootItem()->data(0, FacilityTreeWidget::SelectedImageRole).toInt(),
                 3);

        // Back and forth keeps the tree and renames its root.
        child<QLineEdit>(&form, u"edtSectionName"_s)->setText(u"본댐"_s);
        clickNode(form.tree(), form.tree()->rootItem());
        press(&form, u"btnInput"_s);
        prev->click();
        QCOMPARE(form.pageIndex(), 0);
        QVERIFY(!prev->isEnabled());
        QCOMPARE(next->text(), u"다 음(&N)"_s);
        name->setText(u"화천댐"_s);
        next->click();
        // The second visit to page 2 puts the new name into the existing root, both in its caption
        // and in its record, and the child entered before is kept.
        QCOMPARE(outline(form.tree()), (QStringList{u"화천댐"_s, u"  본댐"_s}));
        QCOMPARE(FacilityTreeWidget::nodeData(form.tree()->rootItem())->name, u"화천댐"_s);
    }

    void wizardBuildsTree()
    {
        ScriptedMessages messages;
        Wizard w(db());
        w.click(u"소양강댐"_s);
        w.input(u"본댐"_s, true);
        // A successful input empties the name and the check box, so the mark set for 본댐 does not
        // carry over to 부대시설.
        QCOMPARE(child<QLineEdit>(&w.form, u"edtSectionName"_s)->text(), QString());
        QVERIFY(!child<QCheckBox>(&w.form, u"chkManual"_s)->isChecked());
        w.input(u"부대시설"_s);
        w.click(u"본댐"_s);
        w.input(u"여수로"_s);
        w.input(u"취수탑"_s);
        // Multi input numbers its nodes by grid row, whatever children exist.
        w.multiInput({u"방류구"_s, u"어도"_s, u"관리교"_s});
        QCOMPARE(outline(w.tree()),
                 (QStringList{u"소양강댐"_s, u"  본댐"_s, u"    여수로"_s, u"    취수탑"_s,
                              u"    방류구"_s, u"    어도"_s, u"    관리교"_s, u"  부대시설"_s}));
        QCOMPARE(w.record(u"본댐"_s).manual, quint8(1));
        QCOMPARE(w.record(u"부대시설"_s).index, 1);
        QCOMPARE(w.record(u"취수탑"_s).index, 1);
        // 방류구 comes from grid row 0 and gets index 0, the same as 여수로, which was there before. 관리교
        // from row 2 gets 2 although it is the fifth child. Siblings may therefore share an index,
        // and index does not give a node's place in the tree.
        QCOMPARE(w.record(u"방류구"_s).index, 0);
        QCOMPARE(w.record(u"관리교"_s).index, 2);
        QCOMPARE(w.record(u"관리교"_s).level, 2);
        // After multi input every node carries its present position.
        QCOMPARE(w.record(u"부대시설"_s).absoluteIndex, 7);
        QCOMPARE(w.grid()->rowCount(), 0);

        // Kind labels, tint and the drawing column follow the current node.
        const QStringList chain{u"소양강댐"_s, u"본댐"_s, u"여수로"_s};
        // Extends the branch to five levels, from the root at level 0 to 문비 at level 4, so that
        // the table below has one current node of each level.
        w.click(u"여수로"_s);
        w.input(u"수문"_s);
        w.click(u"수문"_s);
        w.multiInput({u"문비"_s}, u"gate.dwg"_s);
        // For each current node, the kind a new row below it would get and the kind of the node
        // itself. The second label of a line is therefore the first of the line before. Nothing
        // can go below 문비, so its labels are empty.
        const QList<QPair<QString, QStringList>> labels = {
            {u"소양강댐"_s, {u"복합시설"_s, u"시설물"_s}},
            {u"본댐"_s, {u"개별시설"_s, u"복합시설"_s}},
            {u"여수로"_s, {u"복합부재"_s, u"개별시설"_s}},
            {u"수문"_s, {u"개별부재"_s, u"복합부재"_s}},
            {u"문비"_s, {QString(), QString()}}};
        for (const auto& [name, expected] : labels) {
            w.click(name);
            // The drawing column shows only while 수문 is current, the level whose children are
            // individual members.
            QCOMPARE(w.grid()->isColumnHidden(TDamInfoNewForm::ColDrawing), name != u"수문"_s);
            press(&w.form, u"btnAddRow"_s);
            // Each pass leaves a row behind, yet the count is 1 again in the next one, so a click
            // on another node empties the grid.
            QCOMPARE(w.grid()->rowCount(), 1);
            QCOMPARE(w.grid()->cellText(0, TDamInfoNewForm::ColKind), expected.at(0));
            QCOMPARE(w.grid()->cellText(0, TDamInfoNewForm::ColParentKind), expected.at(1));
            // Columns 0 to 3 carry the tint and column 4 has no background, which an invalid
            // QColor stands for.
            for (int column = 0; column < 5; ++column)
                QCOMPARE(w.grid()->cellBackground(0, column),
                         column < 4 ? QColor(192, 220, 192) : QColor());
        }
        press(&w.form, u"btnRemoveRow"_s);
        QCOMPARE(w.grid()->rowCount(), 0);
        // Removing from an already empty grid is allowed and changes nothing.
        press(&w.form, u"btnRemoveRow"_s);
        QCOMPARE(w.grid()->rowCount(), 0);

        const DamElementData member = w.record(u"문비"_s);
        QCOMPARE(member.level, 4);
        QCOMPARE(member.drawing, u"gate.dwg"_s);
        QCOMPARE(node(w.tree(), u"문비"_s)->data(0, FacilityTreeWidget::ImageRole).toInt(), 0);
        QCOMPARE(node(w.tree(), u"문비"_s)->data(0, FacilityTreeWidget::SelectedImageRole).toInt(),
                 0);

        // A double-click shows the node's record.
        messages.clear();
        QTreeWidgetItem* gate = node(w.tree(), u"문비"_s);
        // The last click of the loop above went to 문비 and scrolled it into view, so its rectangle
        // can be used without scrolling again.
        doubleClick(w.tree()->viewport(), w.tree()->visualItemRect(gate).center());
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown().at(0).kind, tavo::MessageKind::Plain);
        // A single arg() fills both %1 places, so abindex and abindex2 both have to equal the
        // tree's own count for the node.
        QCOMPARE(messages.lastText(),
                 u"depth: 4\r\nindex: 0\r\nparent: -1\r\nabindex: %1\r\n"
                 "abindex2: %1\r\nname: 문비\r\ndrawing: gate.dwg\r\n"
                 "ManualChecked: False"_s.arg(w.tree()->absolutePosition(gate)));
        QCOMPARE(errorTexts(messages), QStringList());
    }

    void wizardRefusals()
    {
        ScriptedMessages messages;
        Wizard w(db());
        // With no node selected, each of the five buttons has to refuse with its own message and
        // leave the tree as it is.
        w.tree()->clearSelection();
        for (const QString& button :
             {u"btnInput"_s, u"btnEdit"_s, u"btnDelete"_s, u"btnAddRow"_s, u"btnMultiInput"_s})
            press(&w.form, button);
        w.click(u"소양강댐"_s);
        press(&w.form, u"btnEdit"_s);
        press(&w.form, u"btnDelete"_s);
        press(&w.form, u"btnInput"_s);
        press(&w.form, u"btnMultiInput"_s);
        press(&w.form, u"btnAddRow"_s);
        press(&w.form, u"btnMultiInput"_s); // a row without a name
        // Eleven presses give ten messages: five without a selection and five on the root.
        // btnAddRow on the root succeeds silently, and its nameless row is what the last
        // btnMultiInput refuses.
        QCOMPARE(errorTexts(messages),
                 (QStringList{u"부재를 선택하세요."_s, u"수정하실 부재를 선택하세요."_s,
                              u"삭제하실 부재를 선택하세요."_s, u"상위부재를 선택하세요."_s,
                              u"부재를 선택하세요."_s, u"시설물을 수정하실 수는 없습니다."_s,
                              u"시설물은 삭제하실 수 없습니다.."_s, u"부재이름을 입력하세요."_s,
                              u"등록할 부재를 입력하세요."_s, u"부재이름을 입력하세요."_s}));
        QCOMPARE(outline(w.tree()), QStringList{u"소양강댐"_s});

        // Nothing goes below an individual member.
        w.input(u"본댐"_s);
        // Click and input take turns so that each node goes below the one before, down to 문비 at
        // level 4.
        w.click(u"본댐"_s);
        w.input(u"여수로"_s);
        w.click(u"여수로"_s);
        w.input(u"수문"_s);
        w.click(u"수문"_s);
        w.input(u"문비"_s);
        w.click(u"문비"_s);
        messages.clear();
        w.input(u"너무깊음"_s);
        w.multiInput({u"너무깊음"_s});
        QCOMPARE(errorTexts(messages),
                 (QStringList{u"개별부재에 하위부재를 등록할 수 없습니다."_s,
                              u"개별부재에 하위부재를 등록할 수 없습니다."_s}));
        // A refused multi input still empties the grid. The two checks that follow show that the
        // refused nodes did not land beside the root either: there is one top-level item, and the
        // outline has the root and its four levels.
        QCOMPARE(w.grid()->rowCount(), 0);
        QCOMPARE(w.tree()->topLevelItemCount(), 1);
        QCOMPARE(outline(w.tree()).size(), 5);
    }

    void wizardEditAndDelete()
    {
        ScriptedMessages messages;
        Wizard w(db());
        auto* name = child<QLineEdit>(&w.form, u"edtSectionName"_s);
        auto* manual = child<QCheckBox>(&w.form, u"chkManual"_s);
        auto* edit = child<QPushButton>(&w.form, u"btnEdit"_s);
        auto* save = child<QPushButton>(&w.form, u"btnSave"_s);
        w.click(u"소양강댐"_s);
        w.input(u"본댐"_s);
        w.input(u"부대시설"_s, true);
        w.click(u"본댐"_s);
        w.input(u"여수로"_s);

        w.click(u"부대시설"_s);
        // Editing loads the current node's record into the input fields and shows btnSave in place
        // of btnEdit. The other buttons and the grid are locked until the edit is saved or given
        // up, so the tree cannot change under the node being edited.
        edit->click();
        QVERIFY(w.form.isEditMode());
        QCOMPARE(name->text(), u"부대시설"_s);
        QVERIFY(manual->isChecked());
        QVERIFY(edit->isHidden() && !save->isHidden());
        for (const QString& control : {u"btnInput"_s, u"btnDelete"_s, u"btnMultiInput"_s,
                                       u"btnAddRow"_s, u"btnRemoveRow"_s, u"ngSectionList"_s})
            QVERIFY2(!child(&w.form, control)->isEnabled(), qPrintable(control));
        // Saving an empty name is refused and edit mode stays on, so the user can correct the name
        // without starting over.
        name->clear();
        save->click();
        QCOMPARE(errorTexts(messages), QStringList{u"부재이름을 입력하세요."_s});
        QVERIFY(w.form.isEditMode());
        name->setText(u"관리시설"_s);
        manual->setChecked(false);
        save->click();
        QVERIFY(!w.form.isEditMode());
        QVERIFY(!edit->isHidden() && save->isHidden());
        QVERIFY(child(&w.form, u"btnInput"_s)->isEnabled());
        QCOMPARE(w.record(u"관리시설"_s).manual, quint8(0));
        QCOMPARE(name->text(), QString());

        // A click on another node gives the edit up unchanged.
        edit->click();
        QVERIFY(w.form.isEditMode());
        w.click(u"본댐"_s);
        QVERIFY(!w.form.isEditMode());
        QCOMPARE(name->text(), QString());
        QVERIFY(child(&w.form, u"btnDelete"_s)->isEnabled());
        QCOMPARE(w.form.currentNode(), node(w.tree(), u"본댐"_s));
        QCOMPARE(outline(w.tree()),
                 (QStringList{u"소양강댐"_s, u"  본댐"_s, u"    여수로"_s, u"  관리시설"_s}));

        // Delete asks and takes the subtree; then no node is current.
        messages.clear();
        // Answers are queued before each press. The refused question leaves all four lines; the
        // accepted one removes 본댐 together with 여수로 and leaves two.
        messages.answer(false);
        press(&w.form, u"btnDelete"_s);
        QCOMPARE(outline(w.tree()).size(), 4);
        messages.answer(true);
        press(&w.form, u"btnDelete"_s);
        QCOMPARE(outline(w.tree()), (QStringList{u"소양강댐"_s, u"  관리시설"_s}));
        QCOMPARE(w.form.currentNode(), nullptr);
        press(&w.form, u"btnDelete"_s);
        // Two questions and one refusal. The third press finds no current node and reports that
        // without asking anything.
        QCOMPARE(messages.shown().size(), 3);
        QCOMPARE(messages.shown().at(0).title, u"부재 삭제"_s);
        QCOMPARE(messages.shown().at(0).text,
                 u"부재를 삭제하시겠습니까?\r\n하위 부재도 삭제됩니다."_s);
        QCOMPARE(messages.lastText(), u"삭제하실 부재를 선택하세요."_s);
    }

    void wizardFinish_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("tree") << u"tree"_s;
        QTest::newRow("root only") << u"root"_s;
        QTest::newRow("answered no") << u"no"_s;
        QTest::newRow("store fails") << u"fails"_s;
    }
    void wizardFinish()
    {
        QFETCH(QString, scenario);
        ScriptedMessages messages;
        Wizard w(db());
        // Builds one node per level below the root, plus a sibling at level 2. The manual mark is
        // set on three levels, which lets the stored rows show where it is kept and where it is
        // dropped.
        if (scenario != u"root"_s) {
            w.click(u"소양강댐"_s);
            w.input(u"본댐"_s, true);
            w.click(u"본댐"_s);
            w.input(u"여수로"_s, true);
            w.input(u"취수탑"_s);
            w.click(u"여수로"_s);
            w.input(u"수문"_s, true);
            w.click(u"수문"_s);
            w.multiInput({u"문비"_s}, u"ignored.dwg"_s);
        }
        // Dropped after the tree is built and right before the save. A finished save writes one
        // row to this table, so the store has to fail here, and rows already written to other
        // tables have to be taken back.
        if (scenario == u"fails"_s)
            dropTable(db(), u"EVAL_GRADE_FACTOR"_s);
        messages.answer(scenario != u"no"_s);
        // The times before and after the press bracket REG_DATE. The format has a fixed width from
        // year to second, so comparing the strings compares the times.
        const QString before = QDateTime::currentDateTime().toString(u"yyyyMMddhhmmss"_s);
        press(&w.form, u"btnNext"_s);
        const QString after = QDateTime::currentDateTime().toString(u"yyyyMMddhhmmss"_s);

        QCOMPARE(messages.shown().at(0).title, u"시설물 등록"_s);
        QCOMPARE(messages.shown().at(0).text, u"시설물을 등록하시겠습니까?"_s);
        if (scenario == u"no"_s) {
            QVERIFY(w.form.isVisible());
            QCOMPARE(messages.shown().size(), 1);
            QCOMPARE(tavo::test::rowCount(db(), u"FCLT_INFO"_s), 0);
            return;
        }
        if (scenario == u"fails"_s) {
            // The wizard stays open with the whole tree, to try again or cancel.
            QVERIFY(w.form.isVisible());
            QCOMPARE(w.form.pageIndex(), 1);
            QVERIFY(node(w.tree(), u"수문"_s));
            QCOMPARE(messages.shown().size(), 2);
            QCOMPARE(messages.shown().at(1).title, u"시설물 등록"_s);
            QVERIFY2(messages.lastText().startsWith(u"시설물 등록 중 오류가 발생했습니다.\r\n"_s),
                     qPrintable(messages.lastText()));
            // The detail has to name the table the statement failed on. Case is ignored because
            // engines may report the name in another case.
            QVERIFY(messages.shown().at(1).detail.contains(u"EVAL_GRADE_FACTOR"_s, Qt::CaseInsensitive));
            for (const QString& table :
                 {u"FCLT_INFO"_s, u"DAM_CMPX_FCLT"_s, u"DAM_INDV_FCLT"_s, u"DAM_INDV_SECTION"_s})
                QCOMPARE(tavo::test::rowCount(db(), table), 0);
            return;
        }
        QCOMPARE(w.form.result(), int(QDialog::Accepted));
        QCOMPARE(messages.shown().size(), 1);
        // Numbering starts at 0 in an empty table, so 0 is a valid facility id and must not be
        // read as "none".
        QCOMPARE(w.form.facilityId(), 0);
        const QString regDate = storedText(db(), u"SELECT * FROM FCLT_INFO"_s, u"REG_DATE"_s);
        QVERIFY2(regDate >= before && regDate <= after, qPrintable(regDate));
        // Page 1 asks for name, type, dam type and completion date; the columns it does not ask
        // for are expected empty. The completion date gets a time of zeros.
        QCOMPARE(tavo::test::dumpTable(db(), u"FCLT_INFO"_s),
                 QStringList{
                     u"FCLT_ID=0|FCLT_NAME=소양강댐|FCLT_TYPE_NAME=다목적댐|REG_DATE=%1|"
                     "DAM_TYPE=사력댐|CLASSIFICATION=|MAIN_USE=|MANAGE_AUTHORITY=|"
                     "DAM_ADDRESS=|DAM_LOCATION=|COMPLETION_DATE=19731015000000"_s.arg(regDate)});
        QCOMPARE(tavo::test::rowCount(db(), u"EVAL_GRADE_FACTOR"_s), 1);
        // A facility without members is allowed. It gets its FCLT_INFO and EVAL_GRADE_FACTOR rows
        // and nothing in the four member tables.
        if (scenario == u"root"_s) {
            for (const QString& table : {u"DAM_CMPX_FCLT"_s, u"DAM_INDV_FCLT"_s,
                                         u"DAM_CMPX_SECTION"_s, u"DAM_INDV_SECTION"_s})
                QCOMPARE(tavo::test::rowCount(db(), table), 0);
            return;
        }
        // The manual mark holds for complex facilities only.
        QCOMPARE(tavo::test::dumpTable(db(), u"DAM_CMPX_FCLT"_s),
                 QStringList{u"CMPX_FCLT_ID=0|FCLT_ID=0|CMPX_FCLT_NAME=본댐|CMPX_FCLT_INDEX=0|"
                             "MANUAL_FLAG=1"_s});
        QCOMPARE(tavo::test::dumpTable(db(), u"DAM_INDV_FCLT"_s),
                 (QStringList{u"INDV_FCLT_ID=0|FCLT_ID=0|CMPX_FCLT_ID=0|INDV_FCLT_NAME=여수로|"
                              "INDV_FCLT_INDEX=0|MANUAL_FLAG=0"_s,
                              u"INDV_FCLT_ID=1|FCLT_ID=0|CMPX_FCLT_ID=0|INDV_FCLT_NAME=취수탑|"
                              "INDV_FCLT_INDEX=1|MANUAL_FLAG=0"_s}));
        QCOMPARE(tavo::test::dumpTable(db(), u"DAM_CMPX_SECTION"_s),
                 QStringList{u"CMPX_SECTION_ID=0|FCLT_ID=0|INDV_FCLT_ID=0|CMPX_SECTION_NAME=수문|"
                             "CMPX_SECTION_INDEX=0"_s});
        // The stored drawing is 0.gab and not the ignored.dwg typed into the grid, so the grid
        // text does not reach the table.
        QCOMPARE(tavo::test::dumpTable(db(), u"DAM_INDV_SECTION"_s),
                 QStringList{u"INDV_SECTION_ID=0|FCLT_ID=0|CMPX_SECTION_ID=0|"
                             "INDV_SECTION_NAME=문비|INDV_SECTION_INDEX=0|DRAWING_FILE=0.gab"_s});
    }

    // --- Facility list -----------------------------------------------------

    void listShowsAndMarks()
    {
        // Inserted as 7, 3, 5 and expected as 3, 5, 7, so the list must not rely on insertion
        // order. The padded texts show the trimming: " 을댐 " is listed with its own blanks removed
        // and two blanks put in front, and the type loses its trailing blank.
        insertFacilityRow(db(), 7, u" 을댐 "_s, u"다목적댐 "_s, u"20080101000000"_s);
        insertFacilityRow(db(), 3, u"갑댐"_s, u"발전용댐"_s, u"20061231235959"_s);
        insertFacilityRow(db(), 5, u"병댐"_s, u"홍수조절댐"_s, u"20070601120000"_s);
        TFacilityListForm form(db());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), u"시설물 목록"_s);
        QCOMPARE(form.size(), QSize(620, 304));
        tavo::GridWidget* grid = form.grid();
        QStringList headers;
        for (int c = 0; c < grid->columnCount(); ++c)
            headers << grid->column(c).caption;
        QCOMPARE(headers, (QStringList{u"선택"_s, u"시설물명"_s, u"시설물 종류"_s, u"등록일자"_s,
                                       u"시설물ID"_s}));
        QVERIFY(grid->isColumnHidden(TFacilityListForm::ColId));
        // The id column is hidden but still filled, and it is read here like the others. The date
        // column drops the time: 20061231235959 becomes 2006.12.31.
        QStringList rows;
        for (int r = 0; r < grid->rowCount(); ++r)
            rows << QStringList{grid->cellText(r, 1), grid->cellText(r, 2), grid->cellText(r, 3),
                                grid->cellText(r, 4)}
                        .join(u'|');
        QCOMPARE(rows, (QStringList{u"  갑댐|발전용댐|2006.12.31|3"_s,
                                    u"  병댐|홍수조절댐|2007.06.01|5"_s,
                                    u"  을댐|다목적댐|2008.01.01|7"_s}));
        QCOMPARE(form.selectedFacilityId(), -1);

        // Clicks column 2, the facility type, to show that a row is marked by a click outside the
        // mark column too.
        auto clickRow = [grid](int row) {
            QTableView* view = grid->view();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(view->model()->index(row, 2)).center());
        };
        // Two rows are clicked in turn and all check marks are read each time, so a mark left on
        // the first row would be noticed. Row 1 holds id 5 and row 2 id 7.
        for (const auto& [row, id] : {std::pair{1, 5}, std::pair{2, 7}}) {
            clickRow(row);
            QCOMPARE(grid->markedRow(), row);
            for (int r = 0; r < grid->rowCount(); ++r)
                QCOMPARE(grid->isChecked(r, TFacilityListForm::ColMark), r == row);
            QCOMPARE(form.selectedFacilityId(), id);
        }
        press(&form, u"btnOpen"_s);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The choice can still be read after the dialog has closed, which a caller needs once it
        // is accepted.
        QCOMPARE(form.selectedFacilityId(), 7);

        // A double-click marks its row and opens it.
        TFacilityListForm again(db());
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QTableView* view = again.grid()->view();
        doubleClick(view->viewport(), view->visualRect(view->model()->index(0, 1)).center());
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QCOMPARE(again.selectedFacilityId(), 3);
    }

    void listRefusesWithoutMark_data()
    {
        QTest::addColumn<bool>("withRows");
        QTest::addColumn<QString>("button");
        // Two states times three buttons give six rows. The refusal has to be the same whether the
        // list is empty or has rows with none marked.
        for (const bool rows : {false, true}) {
            for (const QString& button : {u"btnOK"_s, u"btnOpen"_s, u"btnDelete"_s})
                QTest::addRow("%s %s", rows ? "rows" : "empty", qPrintable(button))
                    << rows << button;
        }
    }
    void listRefusesWithoutMark()
    {
        QFETCH(bool, withRows);
        QFETCH(QString, button);
        if (withRows)
            tavo::test::insertSampleFacility(db());
        ScriptedMessages messages;
        TFacilityListForm form(db());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        press(&form, button);
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown().at(0).title, u"시설물 선택"_s);
        QCOMPARE(messages.lastText(), u"시설물을 선택하세요."_s);
        QVERIFY(form.isVisible());
        // Covers btnDelete above all: without a mark it must neither ask nor delete.
        QCOMPARE(tavo::test::rowCount(db(), u"FCLT_INFO"_s), withRows ? 1 : 0);
    }

    void listDeletes_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("answered no") << u"no"_s;
        QTest::newRow("answered yes") << u"yes"_s;
        QTest::newRow("store fails") << u"fails"_s;
    }
    void listDeletes()
    {
        QFETCH(QString, scenario);
        const SampleFacility first = tavo::test::insertSampleFacility(db(), u"갑댐"_s);
        const SampleFacility second =
            tavo::test::insertSampleFacility(db(), u"을댐"_s, u"20080101000000"_s);
        // Taken before any table is dropped, because a missing table can no longer be dumped.
        // before holds the full contents for the cases that must change nothing; secondRows holds
        // what has to remain after the first facility is deleted.
        QMap<QString, QStringList> before, secondRows;
        for (const QString& table : tavo::test::sampleTables()) {
            before[table] = tavo::test::dumpTable(db(), table);
            // The shared defect type belongs to no facility and stays.
            secondRows[table] = table == u"DEFECT_TYPE"_s
                                    ? before[table]
                                    : tavo::test::facilityRows(db(), table, second);
        }
        // Lets the deletion fail at a table that belongs to the facility. The other tables have to
        // come out as they were, so the deletion may not stop halfway.
        if (scenario == u"fails"_s)
            dropTable(db(), u"DAM_EVAL_STBT_ITEMS"_s);

        ScriptedMessages messages;
        TFacilityListForm form(db());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTableView* view = form.grid()->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 1)).center());
        QCOMPARE(form.selectedFacilityId(), first.facilityId);
        messages.answer(scenario != u"no"_s);
        press(&form, u"btnDelete"_s);

        QCOMPARE(messages.shown().at(0).title, u"시설물 삭제"_s);
        QCOMPARE(messages.shown().at(0).text, u"\r\n시설물을 삭제하시겠습니까?.\r\n"_s);
        QVERIFY(form.isVisible());
        // Read after the press, so it also shows whether the list was reloaded: after a deletion
        // only the second name may be in it.
        QStringList listed;
        for (int r = 0; r < form.grid()->rowCount(); ++r)
            listed << form.grid()->cellText(r, TFacilityListForm::ColName);
        if (scenario == u"yes"_s) {
            QCOMPARE(messages.shown().size(), 1);
            QCOMPARE(listed, QStringList{u"  을댐"_s});
            // Only the second facility's rows are left, unchanged.
            for (const QString& table : tavo::test::sampleTables())
                QCOMPARE(tavo::test::dumpTable(db(), table), secondRows[table]);
            return;
        }
        QCOMPARE(listed, (QStringList{u"  갑댐"_s, u"  을댐"_s}));
        if (scenario == u"fails"_s) {
            QCOMPARE(messages.shown().size(), 2);
            const QString text = messages.lastText();
            // The fixed text has to be followed by more, so that the user also gets to see the
            // cause of the error.
            QVERIFY2(text.startsWith(u"데이터베이스 오류발생"_s) &&
                         text.size() > u"데이터베이스 오류발생"_s.size(),
                     qPrintable(text));
            QCOMPARE(messages.shown().at(1).kind, tavo::MessageKind::Error);
        } else {
            QCOMPARE(messages.shown().size(), 1);
        }
        // The yes case has returned by now, so the tables must equal the snapshot for both no and
        // fails. In the fails case the dropped table is left out, since it no longer exists.
        for (const QString& table : tavo::test::sampleTables()) {
            if (table != u"DAM_EVAL_STBT_ITEMS"_s || scenario == u"no"_s)
                QCOMPARE(tavo::test::dumpTable(db(), table), before[table]);
        }
    }

    // --- Facility information window --------------------------------------

    void infoOpensOnItsPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("shown");
        // The page travels as an int, which a test column holds without registering the enum, and
        // is cast back in the test.
        QTest::newRow("facility information") << int(Page::FacilityInfo) << u"시설물 정보"_s << 0;
        QTest::newRow("member list") << int(Page::SectionList) << u"부재 리스트"_s << 1;
    }
    void infoOpensOnItsPage()
    {
        QFETCH(int, page);
        QFETCH(QString, caption);
        QFETCH(int, shown);
        // Stored with blanks around the name. The expected value and the root caption have none,
        // so the window trims what it shows.
        const SampleFacility f = tavo::test::insertSampleFacility(db(), u"  시험댐 "_s);
        TFacilityInfoForm form(db(), f.facilityId, Page(page));
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(child<QStackedWidget>(&form, u"pgcFacilityInfo"_s)->currentIndex(), shown);
        QCOMPARE(form.size(), QSize(583, 303));

        PropertyListWidget* info = form.infoList();
        QCOMPARE(info->heading(), u"시설물 정보"_s);
        QVERIFY(info->item(0, 0)->font().bold());
        QStringList items;
        for (int i = 0; i < info->itemCount(); ++i)
            items << info->caption(i) + u'=' + info->value(i);
        QCOMPARE(items, (QStringList{u"시설물명=시험댐"_s, u"시설물종류=다목적댐"_s,
                                     u"시설물타입=중력식 콘크리트댐"_s, u"주용도=용수공급"_s,
                                     u"종별=1종"_s, u"준공년월=1973-10-15 00:00:00"_s,
                                     u"관리주체=수자원관리단"_s, u"주소=강원도 춘천시"_s,
                                     u"위치=북한강 상류"_s}));
        QCOMPARE(info->kind(TFacilityInfoForm::ItemDamType),
                 PropertyListWidget::Kind::MultiLineText);
        // In a Qt input mask each 0 allows a digit without demanding it, and the part after the
        // semicolon makes 0 the character for an empty position. An emptied date therefore reads
        // as zeros and not as blanks.
        QCOMPARE(info->inputMask(TFacilityInfoForm::ItemCompletionDate),
                 u"0000-00-00 00:00:00;0"_s);

        QCOMPARE(outline(form.tree()),
                 (QStringList{u"시험댐"_s, u"  본댐"_s, u"    콘크리트댐"_s, u"      댐체"_s,
                              u"        상류면"_s, u"        하류면"_s, u"  부대시설"_s}));
        // The root is selected and current right after opening, but no place is chosen, so the
        // first input needs a deliberate choice in the position box.
        QCOMPARE(form.tree()->selectedItems(), QList<QTreeWidgetItem*>{form.tree()->rootItem()});
        QCOMPARE(form.currentNode(), form.tree()->rootItem());
        QCOMPARE(form.positionBox()->currentIndex(), -1);
        QCOMPARE(form.positionBox()->placeholderText(), u"선택"_s);
        QStringList places;
        for (int i = 0; i < form.positionBox()->count(); ++i)
            places << form.positionBox()->itemText(i);
        // The order is part of the contract: the index in this list is the place number that the
        // member tests pass to InfoWindow::input().
        QCOMPARE(places,
                 (QStringList{u"같은 노드 마지막"_s, u"같은 노드 맨 앞"_s, u"바로 위 삽입"_s,
                              u"자식노드로 삽입"_s, u"자식노느 첫번째로 삽입"_s}));
        QCOMPARE(form.memberPanel()->heading(), u"부재정보"_s);
        QVERIFY(form.deletionList().isEmpty());
    }

    void memberInputPlaces_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("place");
        QTest::addColumn<QStringList>("outline");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("index");
        const QStringList before{u"시험댐"_s,     u"  본댐"_s,         u"    콘크리트댐"_s,
                                 u"      댐체"_s, u"        상류면"_s, u"        하류면"_s,
                                 u"  부대시설"_s};
        // Builds the expected outline from the sample tree by putting the new line at position at,
        // counted from 0 before the insertion. with(7, ...) therefore appends, as the sample has
        // seven lines.
        auto with = [&](int at, const QString& line) {
            QStringList lines = before;
            lines.insert(at, line);
            return lines;
        };
        // Levels in this window start at 0 below the root, so a new node beside 상류면 has level 3;
        // the wizard counts the root as level 0. The index does not follow the place: next to two
        // siblings the new node gets 2, even when it is put in front of both.
        QTest::newRow("after the last sibling")
            << u"상류면"_s << 0 << with(6, u"        새부재"_s) << 3 << 2;
        QTest::newRow("before the first sibling")
            << u"부대시설"_s << 1 << with(1, u"  새부재"_s) << 0 << 2;
        QTest::newRow("right before") << u"하류면"_s << 2 << with(5, u"        새부재"_s) << 3 << 2;
        QTest::newRow("last child") << u"부대시설"_s << 3 << with(7, u"    새부재"_s) << 1 << 0;
        QTest::newRow("first child") << u"댐체"_s << 4 << with(4, u"        새부재"_s) << 3 << 2;
        // Nothing can stand beside the root, so the outline stays unchanged. The -9 is not a
        // level; it tells the test that no node is expected.
        QTest::newRow("beside the root") << u"시험댐"_s << 2 << before << -9 << -9;
    }
    void memberInputPlaces()
    {
        QFETCH(QString, selected);
        QFETCH(int, place);
        QFETCH(QStringList, outline);
        QFETCH(int, level);
        QFETCH(int, index);
        ScriptedMessages messages;
        const SampleFacility f = tavo::test::insertSampleFacility(db());
        InfoWindow w(db(), f.facilityId);
        w.click(selected);
        w.input(place, u"새부재"_s, true);
        QCOMPARE(messages.shown().size(), 0);
        QCOMPARE(w.calls.size(), 1);
        // The dialog opens in the root case as well and is answered with OK; its name is then
        // dropped without a message.
        QCOMPARE(w.calls.at(0).caption, u"새부재 입력"_s);
        // The fetched column is also called outline and hides the helper function, hence the
        // leading colons.
        QCOMPARE(::outline(w.tree()), outline);
        // The root stays current when nothing could be added beside it.
        QCOMPARE(w.form.currentNode(), level == -9 ? w.tree()->rootItem() : nullptr);
        if (level == -9)
            return;
        QTreeWidgetItem* added = node(w.tree(), u"새부재"_s);
        const DamElementData data = *FacilityTreeWidget::nodeData(added);
        QCOMPARE(w.calls.at(0).level, level);
        // A node that is not stored yet has id -1 and is marked new, not modified. On OK the
        // window has to insert it and give it an id.
        QCOMPARE(data.id, -1);
        QCOMPARE(data.level, level);
        QCOMPARE(data.index, index);
        QCOMPARE(data.isNew, quint8(1));
        QCOMPARE(data.isModified, quint8(0));
        QCOMPARE(data.manual, quint8(1));
        QCOMPARE(data.absoluteIndex, w.tree()->absolutePosition(added));
        QCOMPARE(added->data(0, FacilityTreeWidget::ImageRole).toInt(), level == 3 ? 2 : 0);
        QCOMPARE(added->data(0, FacilityTreeWidget::SelectedImageRole).toInt(), level == 3 ? 2 : 1);
        // The parent is opened so that the new node can be seen at once, even below a node that
        // had no children before.
        QVERIFY(added->parent()->isExpanded());
        // No node is current until the next click.
        press(&w.form, u"btnDelete"_s);
        QCOMPARE(messages.lastText(), u"\r\n삭제하실 부재를 선택하세요."_s);
    }

    void memberRefusals()
    {
        ScriptedMessages messages;
        const SampleFacility f = tavo::test::insertSampleFacility(db());
        InfoWindow w(db(), f.facilityId);
        const QStringList before = outline(w.tree());
        w.click(u"상류면"_s);
        // Each of the seven presses up to the comparison meets another refusal, and the messages
        // are compared in that order. None of them may open the dialog, which the empty calls list
        // confirms.
        press(&w.form, u"btnInput"_s); // no place chosen
        w.form.positionBox()->setCurrentIndex(TFacilityInfoForm::ChildFirst);
        press(&w.form, u"btnInput"_s);
        w.tree()->clearSelection();
        press(&w.form, u"btnInput"_s);
        press(&w.form, u"btnEdit"_s);
        w.click(u"시험댐"_s);
        press(&w.form, u"btnEdit"_s);
        press(&w.form, u"btnDelete"_s);
        w.click(u"댐체"_s);
        press(&w.form, u"btnDelete"_s);
        QCOMPARE(messages.texts(),
                 (QStringList{u"\r\n입력될 부재의 위치를 선택하세요."_s,
                              u"개별부재는 하위부재를 가질 수 없습니다."_s,
                              u"\r\n부재를 선택하세요."_s, u"\r\n수정하실 부재를 선택하세요."_s,
                              u"\r\n시설물명은 수정하실 수 없습니다."_s,
                              u"\r\n시설물은 삭제하실 수 없습니다."_s,
                              u"\r\n하위 부재가 있으므로 삭제하실 수 없습니다."_s}));
        QVERIFY(w.calls.isEmpty());

        // A cancelled dialog and a deletion answered No change nothing.
        w.answers << std::nullopt << std::nullopt;
        w.form.positionBox()->setCurrentIndex(TFacilityInfoForm::ChildLast);
        press(&w.form, u"btnInput"_s);
        press(&w.form, u"btnEdit"_s);
        QCOMPARE(w.calls.size(), 2);
        w.click(u"하류면"_s);
        messages.clear();
        messages.answer(false);
        press(&w.form, u"btnDelete"_s);
        QCOMPARE(messages.shown().at(0).title, u"부재 삭제"_s);
        QCOMPARE(messages.shown().at(0).text, u"부재를 삭제하시겠습니까?"_s);
        QCOMPARE(outline(w.tree()), before);
        QVERIFY(w.form.deletionList().isEmpty());
        // A cancelled edit must not mark the node as modified, or OK would write it back without
        // need.
        QCOMPARE(FacilityTreeWidget::nodeData(node(w.tree(), u"댐체"_s))->isModified, quint8(0));
    }

    void memberEditsAreStored()
    {
        ScriptedMessages messages;
        const SampleFacility f = tavo::test::insertSampleFacility(db());
        const int I0 = f.individualFacilities.at(0);
        const int M1 = f.individualMembers.at(1);
        InfoWindow w(db(), f.facilityId);

        // Edit through the real dialog, answered by a timer.
        w.form.setSectionDialogRunner({});
        QString caption, shownName;
        // The timer has to be set before the press, which does not return until the dialog closes.
        // It fires in the dialog's own event loop, where the dialog is the active modal widget. If
        // there is none, the run is ended.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<TSectionAddForm*>(QApplication::activeModalWidget());
            if (!dialog)
                qFatal("the member dialog is not open");
            caption = dialog->windowTitle();
            shownName = dialog->name();
            dialog->setName(u"중력댐"_s);
            dialog->setManual(true);
            dialog->okButton()->click();
        });
        w.click(u"콘크리트댐"_s);
        press(&w.form, u"btnEdit"_s);
        // From here on the scripted answers are used again.
        w.scriptDialogs();
        QCOMPARE(caption, u"부재수정"_s);
        QCOMPARE(shownName, u"콘크리트댐"_s);
        const DamElementData edited = *FacilityTreeWidget::nodeData(node(w.tree(), u"중력댐"_s));
        // The node had a stored row, so the edit marks it as modified and OK has to update that
        // row.
        QCOMPARE(edited.isModified, quint8(1));
        QCOMPARE(edited.manual, quint8(1));
        QCOMPARE(w.panel(), (QStringList{u"부재정보"_s, u"부재명=중력댐"_s,
                                         u"등록일="_s + emptyMask, u"수정일="_s + emptyMask}));

        // Delete an individual member: its parent becomes current.
        w.click(u"하류면"_s);
        messages.answer(true);
        press(&w.form, u"btnDelete"_s);
        QCOMPARE(w.form.currentNode(), node(w.tree(), u"댐체"_s));
        QCOMPARE(w.tree()->selectedItems(), QList<QTreeWidgetItem*>{node(w.tree(), u"댐체"_s)});
        QCOMPARE(w.panel().at(1), u"부재명=댐체"_s);

        // A new complex facility with an individual facility below it; a node
        // added and deleted again before OK.
        w.click(u"본댐"_s);
        w.input(TFacilityInfoForm::SiblingLast, u"여수로"_s);
        w.click(u"여수로"_s);
        w.input(TFacilityInfoForm::ChildLast, u"수문"_s);
        w.click(u"부대시설"_s);
        w.input(TFacilityInfoForm::ChildFirst, u"임시"_s);
        w.click(u"임시"_s);
        // The deletion is confirmed although 임시 was never stored; the question comes for new nodes
        // too.
        messages.answer(true);
        press(&w.form, u"btnDelete"_s);
        // Renaming a new node keeps it new.
        w.answers << std::make_pair(u"여수로2"_s, false);
        w.click(u"여수로"_s);
        press(&w.form, u"btnEdit"_s);
        QCOMPARE(FacilityTreeWidget::nodeData(node(w.tree(), u"여수로2"_s))->isModified, quint8(0));
        // An entry is the id, a caret and the level. The deleted member gives its id with level 3.
        // 임시, below a facility at level 0, gives -1^1, because it never got an id; storing has to
        // cope with such an entry without touching any row.
        QCOMPARE(w.form.deletionList(), (QStringList{u"%1^3"_s.arg(M1), u"-1^1"_s}));

        // Asked before OK, while the table is unchanged, so it is the id the new complex facility
        // should get.
        const int newComplex = tavo::nextIdentifier(db(), u"DAM_CMPX_FCLT"_s, u"CMPX_FCLT_ID"_s, 0);
        press(&w.form, u"btnOK"_s);
        QCOMPARE(w.form.result(), int(QDialog::Accepted));
        QCOMPARE(errorTexts(messages), QStringList());

        QCOMPARE(storedText(db(), u"SELECT * FROM DAM_INDV_FCLT WHERE INDV_FCLT_ID = %1"_s.arg(I0),
                            u"INDV_FCLT_NAME"_s),
                 u"중력댐"_s);
        // The edit set the manual mark, and the mark has to reach the evaluation rows too: none
        // with 0 may be left.
        QCOMPARE(tavo::test::rowsWhere(tavo::test::dumpTable(db(), u"DAM_EVAL_INDV_FCLT"_s),
                                       u"MANUAL_FLAG"_s, {0}),
                 QStringList());
        QCOMPARE(storedText(
                     db(), u"SELECT * FROM DAM_CMPX_FCLT WHERE CMPX_FCLT_ID = %1"_s.arg(newComplex),
                     u"CMPX_FCLT_NAME"_s),
                 u"여수로2"_s);
        // 수문 was added below a facility that had no id at that time. Its row must carry the id its
        // parent received in the same save, so parents have to be numbered before their children.
        QCOMPARE(storedText(db(), u"SELECT * FROM DAM_INDV_FCLT WHERE INDV_FCLT_NAME = '수문'"_s,
                            u"CMPX_FCLT_ID"_s)
                     .toInt(),
                 newComplex);
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_INDV_FCLT"_s), 4);
        QCOMPARE(tavo::test::rowsWhere(tavo::test::dumpTable(db(), u"DAM_INDV_SECTION"_s),
                                       u"INDV_SECTION_ID"_s, {M1}),
                 QStringList());
        // The defects recorded for the deleted member go with it; otherwise they would point to a
        // member that no longer exists.
        QCOMPARE(tavo::test::rowsWhere(tavo::test::dumpTable(db(), u"DEFECT_LIST"_s),
                                       u"DRAWING_ID"_s, {M1}),
                 QStringList());
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_INDV_SECTION"_s), 1);
    }

    void infoPageIsStored_data()
    {
        QTest::addColumn<QString>("typed");  // typed into the date editor
        QTest::addColumn<QString>("shown");  // what item 6 then shows
        QTest::addColumn<QString>("stored"); // COMPLETION_DATE afterwards
        QTest::addColumn<bool>("done");
        // Zero is also the mask's character for an empty position. This row makes sure that zeros
        // in the middle and at the end of a typed date are kept.
        QTest::newRow("date with zeros")
            << u"20000101000000"_s << u"2000-01-01 00:00:00"_s << u"20000101000000"_s << true;
        QTest::newRow("ordinary date")
            << u"19991231235958"_s << u"1999-12-31 23:59:58"_s << u"19991231235958"_s << true;
        // The mask accepts any digits, so month 13 can be typed and is shown as typed. It is only
        // refused when the page is stored.
        QTest::newRow("no such month")
            << u"19801302000000"_s << u"1980-13-02 00:00:00"_s << u"19731015000000"_s << false;
        QTest::newRow("cleared") << QString() << u"0000-00-00 00:00:00"_s << u"19731015000000"_s
                                 << false;
    }
    void infoPageIsStored()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(bool, done);
        ScriptedMessages messages;
        const SampleFacility f = tavo::test::insertSampleFacility(db());
        TFacilityInfoForm form(db(), f.facilityId, TFacilityInfoForm::Page::FacilityInfo);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        PropertyListWidget* list = form.infoList();
        list->setValue(TFacilityInfoForm::ItemName, u" 새이름 "_s);
        list->setValue(TFacilityInfoForm::ItemDamType, u"표면차수벽형\n석괴댐"_s);
        list->setValue(TFacilityInfoForm::ItemLocation, u"하류"_s);

        // An item's number is not its table row, since headings take rows as well; row 0 holds
        // one. rowOfItem() translates, and column 1 is the value.
        const QModelIndex dateCell =
            list->model()->index(list->rowOfItem(TFacilityInfoForm::ItemCompletionDate), 1);
        list->setCurrentIndex(dateCell); // opens the editor, as a click on the value does
        auto* editor = list->findChild<QLineEdit*>(u"propertyMaskEditor"_s);
        QVERIFY(editor);
        QCOMPARE(editor->displayText(), u"1973-10-15 00:00:00"_s);
        // Emptied first, so that the digits fill the mask from the left. The separators are
        // skipped while typing, so 14 digits make a full date and time.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the commit is queued
        QCOMPARE(list->value(TFacilityInfoForm::ItemCompletionDate), shown);

        // Called directly instead of through btnOK, so the window stays open and can be examined
        // after a refusal.
        QCOMPARE(form.storeResults(), done);
        if (done) {
            QCOMPARE(messages.shown().size(), 0);
        } else {
            // Named, and shown to be corrected; nothing else is stored either.
            QCOMPARE(messages.shown().size(), 1);
            QVERIFY2(messages.lastText().startsWith(u"준공년월이 올바른 날짜가 아닙니다."_s),
                     qPrintable(messages.lastText()));
            QCOMPARE(list->currentRow(), list->rowOfItem(TFacilityInfoForm::ItemCompletionDate));
        }
        // Either all four changed columns are new or none is: a bad date also holds back the name,
        // the type and the location. The name keeps its outer blanks when stored, and REG_DATE is
        // not touched in either case.
        QCOMPARE(tavo::test::dumpTable(db(), u"FCLT_INFO"_s),
                 QStringList{u"FCLT_ID=%1|FCLT_NAME=%2|FCLT_TYPE_NAME=다목적댐|"
                             "REG_DATE=20070315143000|DAM_TYPE=%3|CLASSIFICATION=1종|"
                             "MAIN_USE=용수공급|MANAGE_AUTHORITY=수자원관리단|"
                             "DAM_ADDRESS=강원도 춘천시|DAM_LOCATION=%4|COMPLETION_DATE=%5"_s
                                 .arg(f.facilityId)
                                 .arg(done ? u" 새이름 "_s : u"시험댐"_s,
                                      done ? u"표면차수벽형\n석괴댐"_s : u"중력식 콘크리트댐"_s,
                                      done ? u"하류"_s : u"북한강 상류"_s, stored)});
    }

    void storeFailureIsShown_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("dropped");
        // The dropped table chooses the step that fails: the facility page, the member tree or the
        // deletions.
        QTest::newRow("facility information") << int(Page::FacilityInfo) << u"FCLT_INFO"_s;
        QTest::newRow("member tree") << int(Page::SectionList) << u"DAM_CMPX_FCLT"_s;
        QTest::newRow("deletions") << int(Page::SectionList) << u"DEFECT_LIST"_s;
    }
    void storeFailureIsShown()
    {
        QFETCH(int, page);
        QFETCH(QString, dropped);
        ScriptedMessages messages;
        const SampleFacility f = tavo::test::insertSampleFacility(db());
        const int M1 = f.individualMembers.at(1);
        InfoWindow w(db(), f.facilityId, Page(page));
        // Leaves both a new node and a deletion waiting, so whichever step fails, the other one
        // has work that must not be kept.
        if (Page(page) == Page::SectionList) {
            w.click(u"본댐"_s);
            w.input(TFacilityInfoForm::SiblingLast, u"여수로"_s);
            w.click(u"하류면"_s);
            messages.answer(true);
            press(&w.form, u"btnDelete"_s);
        }
        // Dumped before the drop, as DAM_CMPX_FCLT itself is the dropped table in one row.
        const QStringList membersBefore = tavo::test::dumpTable(db(), u"DAM_INDV_SECTION"_s);
        const QStringList complexBefore = tavo::test::dumpTable(db(), u"DAM_CMPX_FCLT"_s);
        dropTable(db(), dropped);
        QVERIFY(!w.form.storeResults());
        const QStringList errors = errorTexts(messages);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.at(0).startsWith(u"데이터베이스 오류발생"_s) &&
                     errors.at(0).size() > u"데이터베이스 오류발생"_s.size(),
                 qPrintable(errors.at(0)));
        if (Page(page) == Page::FacilityInfo)
            return;
        // The tree and the deletions are stored together or not at all.
        QCOMPARE(tavo::test::dumpTable(db(), u"DAM_INDV_SECTION"_s), membersBefore);
        // Makes the comparison above meaningful: the member marked for deletion was in the table
        // before, so equal dumps mean that it is still there.
        QCOMPARE(tavo::test::rowsWhere(membersBefore, u"INDV_SECTION_ID"_s, {M1}).size(), 1);
        // Compared only where the table still exists. It shows that the new 여수로 was not kept when
        // the deletions failed.
        if (dropped != u"DAM_CMPX_FCLT"_s)
            QCOMPARE(tavo::test::dumpTable(db(), u"DAM_CMPX_FCLT"_s), complexBefore);
    }
};

// QTEST_MAIN sets up the application object that the widgets need. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestRegistryWindows)
#include "tst_registrywindows.moc"
