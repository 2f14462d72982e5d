/*
 * Checks how stored facility records become a tree, first as a flat pre-order list of rows and
 * then as the item tree shown by the widget. The insert helpers fill one table per level, where
 * each record names its facility and, below the top level, its parent's id. Each test inserts
 * records into a scratch database created just for it, loads a facility by id and compares the
 * result. The last test renders the widget and inspects its pixels.
 */
#include "common/FacilityTree.h"
#include "common/FacilityTreeWidget.h"
#include "db/SqlStatement.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTest>

using namespace Qt::StringLiterals;
using tavo::SqlStatement;

namespace {

// Runs one insert with named placeholders. Values travel as QVariant so that text and numbers can
// share a list; whatever is not a QString is bound through toInt(), so pass only strings and
// integers.
void insertRow(const QSqlDatabase& db, const QString& sql, const QList<std::pair<QString, QVariant>>& values)
{
    SqlStatement s(db, sql);
    for (const auto& [name, value] : values) {
        if (value.typeId() == QMetaType::QString)
            s.bind(name, value.toString());
        else
            s.bind(name, value.toInt());
    }
    s.exec();
}

// The index column is fixed at 0 here and in the three helpers below, so siblings tie on it and it
// cannot determine their order.
void complexFacility(const QSqlDatabase& db, int id, int fclt, const QString& name, int manual)
{
    insertRow(db, u"INSERT INTO DAM_CMPX_FCLT (CMPX_FCLT_ID, FCLT_ID, CMPX_FCLT_NAME, CMPX_FCLT_INDEX, MANUAL_FLAG) VALUES (:A, :B, :C, :D, :E)"_s,
              {{u":A"_s, id}, {u":B"_s, fclt}, {u":C"_s, name}, {u":D"_s, 0}, {u":E"_s, manual}});
}
void individualFacility(const QSqlDatabase& db, int id, int fclt, int parent, const QString& name, int manual)
{
    insertRow(db, u"INSERT INTO DAM_INDV_FCLT (INDV_FCLT_ID, FCLT_ID, CMPX_FCLT_ID, INDV_FCLT_NAME, INDV_FCLT_INDEX, MANUAL_FLAG) VALUES (:A, :B, :C, :D, :E, :F)"_s,
              {{u":A"_s, id}, {u":B"_s, fclt}, {u":C"_s, parent}, {u":D"_s, name}, {u":E"_s, 0}, {u":F"_s, manual}});
}
void complexMember(const QSqlDatabase& db, int id, int fclt, int parent, const QString& name)
{
    insertRow(db, u"INSERT INTO DAM_CMPX_SECTION (CMPX_SECTION_ID, FCLT_ID, INDV_FCLT_ID, CMPX_SECTION_NAME, CMPX_SECTION_INDEX) VALUES (:A, :B, :C, :D, :E)"_s,
              {{u":A"_s, id}, {u":B"_s, fclt}, {u":C"_s, parent}, {u":D"_s, name}, {u":E"_s, 0}});
}
// The drawing name is stored with a blank on both sides, for example " 31.gab " for id 31, so that
// a test can see the padding removed on loading.
void individualMember(const QSqlDatabase& db, int id, int fclt, int parent, const QString& name)
{
    insertRow(db, u"INSERT INTO DAM_INDV_SECTION (INDV_SECTION_ID, FCLT_ID, CMPX_SECTION_ID, INDV_SECTION_NAME, INDV_SECTION_INDEX, DRAWING_FILE) VALUES (:A, :B, :C, :D, :E, :F)"_s,
              {{u":A"_s, id}, {u":B"_s, fclt}, {u":C"_s, parent}, {u":D"_s, name}, {u":E"_s, 0},
               {u":F"_s, u" %1.gab "_s.arg(id)}});
}

// "level:name" of every row in pre-order, indented by depth.
QStringList outline(const std::vector<tavo::FacilityTreeRow>& rows)
{
    // The root has level -1, so level + 1 gives it no indent, while a level 3 row gets four
    // spaces.
    QStringList lines;
    for (const auto& row : rows)
        lines << QString(row.data.level + 1, u' ') + row.data.name;
    return lines;
}

} // namespace

class TestFacilityTree : public QObject
{
    Q_OBJECT
    std::unique_ptr<tavo::test::ScratchDb> m_scratch;
    // Valid only between init() and cleanup(), while m_scratch holds a database.
    QSqlDatabase db() const { return m_scratch->db(); }

private slots:
    // Fills the global data table, so Qt Test repeats every test function for each engine row that
    // init() fetches.
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<tavo::test::ScratchDb>(engine);
    }
    void cleanup() { m_scratch.reset(); }

    void facilityWithoutMembersIsTheRootAlone()
    {
        // This record belongs to facility 9, so loading facility 3 must leave it out and return
        // only the root, named by the caller's argument.
        complexFacility(db(), 0, 9, u"다른 댐의 본댐"_s, 0);
        const auto rows = tavo::loadFacilityTree(db(), 3, u"소양강댐"_s);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].data.id, 3);
        QCOMPARE(rows[0].data.level, -1);
        QCOMPARE(rows[0].data.parent, -1);
        QCOMPARE(rows[0].data.name, u"소양강댐"_s);
        QCOMPARE(rows[0].parentRow, -1);
    }

    void hierarchyIsReadAsStored()
    {
        complexFacility(db(), 4, 1, u"  본댐 "_s, 0);
        complexFacility(db(), 5, 1, u"여수로"_s, 1);
        individualFacility(db(), 10, 1, 4, u"댐마루"_s, 0);
        individualFacility(db(), 11, 1, 4, u"수동 입력 시설"_s, 1);
        complexMember(db(), 20, 1, 10, u"상류부"_s);
        individualMember(db(), 33, 1, 20, u"블록 3"_s);
        // Ids 33, 31, 32 are inserted out of sequence, yet 31, 32, 33 is expected, so insertion
        // order must not show through. The leading blank in this name must be gone as well.
        individualMember(db(), 31, 1, 20, u" 블록 1"_s);
        individualMember(db(), 32, 1, 20, u"블록 2"_s);
        // Shares parent 20 with the blocks above but belongs to facility 2, so a matching parent
        // alone must not bring it into facility 1.
        individualMember(db(), 34, 2, 20, u"다른 시설물"_s);

        const auto rows = tavo::loadFacilityTree(db(), 1, u"댐"_s);
        QCOMPARE(outline(rows), (QStringList{u"댐"_s, u" 본댐"_s, u"  댐마루"_s, u"   상류부"_s,
                                             u"    블록 1"_s, u"    블록 2"_s, u"    블록 3"_s,
                                             u" 여수로"_s}));
        // Parent links, records and images.
        QCOMPARE(rows[1].data.parent, 1);
        QCOMPARE(rows[1].data.manual, quint8(0));
        QCOMPARE(rows[7].data.manual, quint8(1));
        QCOMPARE(rows[2].data.parent, 4);
        QCOMPARE(rows[3].data.parent, 10);
        QCOMPARE(rows[4].data.id, 31);
        // data.parent holds the parent's database id, whereas parentRow is its position in the
        // list: the block points to id 20, which sits at row 3.
        QCOMPARE(rows[4].data.parent, 20);
        QCOMPARE(rows[4].data.drawing, u"31.gab"_s);
        QCOMPARE(rows[4].parentRow, 3);
        QCOMPARE(rows[4].image, tavo::TreeImage::Member);
        QCOMPARE(rows[4].selectedImage, tavo::TreeImage::Member);
        QCOMPARE(rows[3].image, tavo::TreeImage::Upper);
        QCOMPARE(rows[3].selectedImage, tavo::TreeImage::UpperSelected);
        for (size_t i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i].data.absoluteIndex, int(i));
    }

    void widgetShowsEveryNodeExpandedWithItsRecord()
    {
        // Id 0 is used at all four levels, so 0 must count as a real id and equal ids on different
        // levels must not be confused.
        complexFacility(db(), 0, 1, u"본댐"_s, 1);
        individualFacility(db(), 0, 1, 0, u"댐마루"_s, 0);
        complexMember(db(), 0, 1, 0, u"상류부"_s);
        individualMember(db(), 0, 1, 0, u"블록 1"_s);

        FacilityTreeWidget tree;
        tree.loadFacility(db(), 1, u"댐"_s);
        QTreeWidgetItem* root = tree.rootItem();
        QVERIFY(root);
        QCOMPARE(tree.topLevelItemCount(), 1);
        QTreeWidgetItem* member = root->child(0)->child(0)->child(0)->child(0);
        QCOMPARE(member->text(0), u"블록 1"_s);
        // Starts at the parent because the leaf has nothing to expand, and ends after the root,
        // whose parent() is null.
        for (QTreeWidgetItem* item = member->parent(); item; item = item->parent())
            QVERIFY(item->isExpanded());
        QCOMPARE(FacilityTreeWidget::nodeData(member)->level, 3);
        QCOMPARE(FacilityTreeWidget::nodeData(root->child(0))->manual, quint8(1));

        // The plain tree begins one level below the facility root: plain[0] is the complex
        // facility, so three steps down reach the block that took four from the root item.
        const auto plain = tree.elementTree();
        QCOMPARE(plain.size(), size_t(1));
        QCOMPARE(plain[0].children[0].children[0].children[0].data.name, u"블록 1"_s);

        // Loading again replaces the tree.
        tree.loadFacility(db(), 7, u"빈 댐"_s);
        // Facility 7 has no records, so a single childless root proves that the earlier nodes are
        // gone.
        QCOMPARE(tree.topLevelItemCount(), 1);
        QCOMPARE(tree.rootItem()->childCount(), 0);
    }

    void selectedNodeIsDrawnRedWithoutFocus()
    {
        complexFacility(db(), 0, 1, u"본댐본댐본댐"_s, 0);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // Adding both widgets to the layout makes them children of window, which deletes them at
        // the end of the test.
        auto* tree_ = new FacilityTreeWidget;
        auto* other = new QLineEdit;
        layout->addWidget(tree_);
        layout->addWidget(other);
        FacilityTreeWidget& tree = *tree_;
        window.resize(300, 240);
        tree.loadFacility(db(), 1, u"댐"_s);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Focus goes to the line edit first, so any red found later cannot depend on the tree
        // having focus.
        other->setFocus();
        QVERIFY(!tree.hasFocus());

        auto redPixels = [&] {
            const QImage image = tree.viewport()->grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Adds 1 for each nearly pure red pixel; text edges blended with white exceed
                    // the green and blue limits and are not counted.
                    count += c.red() > 200 && c.green() < 60 && c.blue() < 60;
                }
            return count;
        };
        // The baseline of zero ties any red found afterwards to the selection.
        QCOMPARE(redPixels(), 0);
        tree.setCurrentItem(tree.rootItem()->child(0));
        QVERIFY(redPixels() > 0);
        // No highlight bar: the background of the selected row stays white.
        const QRect rect = tree.visualItemRect(tree.rootItem()->child(0));
        const QImage image = tree.viewport()->grab().toImage();
        // Samples near the right end of the row, past the short name, where a highlight bar would
        // show but text does not.
        QCOMPARE(image.pixelColor(rect.right() - 2, rect.center().y()), QColor(Qt::white));
    }
};

// QTEST_MAIN supplies the application object that the widget tests need. The moc include must
// follow because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestFacilityTree)
#include "tst_facilitytree.moc"
