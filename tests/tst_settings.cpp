/*
 * Runs tavo::loadSettings and tavo::saveSettings against an INI file in a temporary directory. The
 * tests seed the keys they need, load, and then check the returned struct, the stored text or
 * both. The file is the only state they share, and it is removed before each run, so the tests can
 * run in any order.
 */
#include "common/Settings.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The sixteen values with the text a first start stores for each.
const QList<std::pair<QString, QString>> defaults = {
    {u"Program/bgcolor"_s, u"16777215"_s}, {u"Program/gridcolor"_s, u"255"_s},
    {u"Program/griddist"_s, u"1"_s},       {u"Program/gridtype"_s, u"2"_s},
    {u"Program/mode"_s, u"2"_s},           {u"Program/zoomin"_s, u"2"_s},
    {u"Program/centercolor"_s, u"255"_s},  {u"Program/numbertype"_s, u"0"_s},
    {u"Program/font/name"_s, u"굴림체"_s},  {u"Program/font/size"_s, u"8"_s},
    {u"Program/font/red"_s, u"0"_s},       {u"Program/font/green"_s, u"0"_s},
    {u"Program/font/blue"_s, u"0"_s},      {u"Program/font/bold"_s, u"Y"_s},
    {u"Program/font/italic"_s, u"Y"_s},    {u"Program/font/align"_s, u"0"_s},
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString file() const { return m_dir.filePath(u"tavo.ini"_s); }

private slots:
    // Qt Test calls this before every test function and every data row. On the first call there is
    // no file yet, and the failed removal is ignored.
    void init() { QFile::remove(file()); }

    void firstStartWritesAllDefaults()
    {
        QSettings store(file(), QSettings::IniFormat);
        const TavoSettings s = tavo::loadSettings(store);
        store.sync();
        QSettings reread(file(), QSettings::IniFormat);
        // The loop below looks up only known keys, so this count is what catches an extra one.
        QCOMPARE(reread.allKeys().size(), defaults.size());
        for (const auto& [key, value] : defaults)
            QCOMPARE(reread.value(key).toString(), value);
        QCOMPARE(s.bgcolor, 16777215);
        QCOMPARE(s.griddist, 1.0);
        QCOMPARE(s.fontName, u"굴림체"_s);
        QVERIFY(s.fontBold);
        QVERIFY(s.fontItalic);
    }

    void deletedValueComesBackAlone()
    {
        {
            // These three differ from their defaults (mode 2, zoomin 2, bold Y), so a load that
            // reset everything would show. The inner scope ends before the file is opened again.
            QSettings store(file(), QSettings::IniFormat);
            store.setValue(u"Program/mode"_s, u"5"_s);
            store.setValue(u"Program/zoomin"_s, u"1.5"_s);
            store.setValue(u"Program/font/bold"_s, u"N"_s);
            // Called for what it writes: it fills in the keys not set above, so the removal leaves
            // gridtype as the one gap.
            tavo::loadSettings(store);
            store.remove(u"Program/gridtype"_s);
        }
        QSettings store(file(), QSettings::IniFormat);
        const TavoSettings s = tavo::loadSettings(store);
        QCOMPARE(s.gridtype, 2);
        QCOMPARE(store.value(u"Program/gridtype"_s).toString(), u"2"_s);
        QCOMPARE(s.mode, 5);
        QCOMPARE(s.zoomin, 1.5);
        QVERIFY(!s.fontBold);
        QCOMPARE(store.value(u"Program/mode"_s).toString(), u"5"_s);
    }

    void nonNumericValueFallsBack_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("integer colour") << u"Program/bgcolor"_s << u"white"_s;
        QTest::newRow("real") << u"Program/griddist"_s << u"1,5x"_s;
        QTest::newRow("font size") << u"Program/font/size"_s << u"big"_s;
        QTest::newRow("empty") << u"Program/numbertype"_s << QString();
    }
    void nonNumericValueFallsBack()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QSettings store(file(), QSettings::IniFormat);
        store.setValue(key, stored);
        const TavoSettings s = tavo::loadSettings(store);
        // A default-constructed struct supplies the expected values. Each row spoils one key, yet
        // all four fields are compared, so a bad value must not disturb its neighbours either.
        const TavoSettings d;
        QCOMPARE(s.bgcolor, d.bgcolor);
        QCOMPARE(s.griddist, d.griddist);
        QCOMPARE(s.fontSize, d.fontSize);
        QCOMPARE(s.numbertype, d.numbertype);
    }

    void saveWritesBackWhatLoadRead()
    {
        {
            QSettings store(file(), QSettings::IniFormat);
            store.setValue(u"Program/bgcolor"_s, u"12345"_s);
            store.setValue(u"Program/griddist"_s, u"0.25"_s);
            store.setValue(u"Program/font/name"_s, u"바탕"_s);
            store.setValue(u"Program/font/italic"_s, u"N"_s);
            store.setValue(u"Program/font/red"_s, 200);
        }
        QStringList before;
        {
            QSettings store(file(), QSettings::IniFormat);
            const TavoSettings s = tavo::loadSettings(store);
            store.sync();
            // Taken after the load, which adds the missing keys, and before the save, so any
            // difference later comes from saving.
            for (const QString& key : store.allKeys())
                before << key + u'=' + store.value(key).toString();
            tavo::saveSettings(store, s);
        }
        QSettings store(file(), QSettings::IniFormat);
        QStringList after;
        for (const QString& key : store.allKeys())
            after << key + u'=' + store.value(key).toString();
        QCOMPARE(after, before);
        // A value changed by the load itself would stand in both lists and pass the comparison
        // above; these two lines tie the result to the seeded text.
        QCOMPARE(store.value(u"Program/griddist"_s).toString(), u"0.25"_s);
        QCOMPARE(store.value(u"Program/font/italic"_s).toString(), u"N"_s);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
