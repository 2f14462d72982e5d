// Draws the pictures of the user manual from the program's own windows,
// offscreen, on the demonstration dam evaluated with the demonstration's
// inputs: manualshots OUTPUT_FOLDER
// Every window has a fixed size and the demonstration fixed dates, so the
// pictures stay the same from build to build. Ends with status 1, naming the
// window, when one it draws cannot be opened or comes out empty.
#include "app/DatabaseSettingsForm.h"
#include "app/MainForm.h"
#include "app/PathLabelUi.h"
#include "app/ProgramStyleUi.h"
#include "common/BackgroundWorkUi.h"
#include "common/CommonData.h"
#include "common/FacilityTreeWidget.h"
#include "common/GridWidget.h"
#include "common/Fonts.h"
#include "common/KoreanLocale.h"
#include "common/Messages.h"
#include "common/Settings.h"
#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "db/Schema.h"
#include "db/SqlStatement.h"
#include "evaluation/ConditionHistoryForm.h"
#include "evaluation/DefectPhotos.h"
#include "evaluation/DemoEvaluation.h"
#include "evaluation/EvalManageForm.h"
#include "evaluation/PhotoImport.h"
#include "evaluation/Step1PageWidget.h"
#include "facility/DamInfoNewForm.h"
#include "facility/FacilityInfoForm.h"
#include "facility/FacilityListForm.h"
#include "facility/PortfolioForm.h"
#include "reference/DefectTypeForm.h"
#include "reference/DemoDam.h"
#include "reference/InspTimesViewForm.h"
#include "reports/PrintPreviewUi.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The stream is created at the first call and kept until the program ends, so Shots and main write
// through the same one. Callers end their lines with Qt::endl, which flushes, so a message is out
// before an early return.
QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Any message box during the drawing is a fault of the pictures' set-up.
class FailingMessages : public tavo::MessageSink
{
public:
    // Collected here instead of displayed; main reads the list at the end and returns 1 if it
    // holds anything.
    QStringList shown;
    void show(tavo::MessageKind, const QString& title, const QString& text) override
    {
        shown << title + u": "_s + text;
    }
    bool ask(const QString& title, const QString& text) override
    {
        // Answering false at once keeps a question from waiting for a user who is not there. It is
        // recorded like a plain message, so it still fails the run.
        shown << title + u": "_s + text;
        return false;
    }
};

// Saves windows as PNG files in one folder and keeps the outcome of the run. A failure is reported
// and remembered but does not stop the drawing, so one run can name several faulty windows.
class Shots
{
public:
    explicit Shots(const QString& folder) : m_folder(folder) {}

    // Draws widget at size into NAME.png.
    void take(QWidget* widget, const QString& name, QSize size,
              const std::function<void(QWidget*)>& prepare = {})
    {
        // Lets a caller pass the result of a lookup unchecked; a null widget counts as a failed
        // picture.
        if (!widget) {
            fail(name, u"the window could not be opened"_s);
            return;
        }
        // The size is set before a hidden widget is first shown, so its first layout already uses
        // it. The main window and modal dialogs arrive visible and are only resized.
        widget->resize(size);
        if (!widget->isVisible())
            widget->show();
        settle();
        // prepare runs on the shown and laid-out widget, and what it changes needs a second round
        // of events before the grab.
        if (prepare) {
            prepare(widget);
            settle();
        }
        const QPixmap picture = widget->grab();
        // A side under 100 pixels counts as empty, so a size asked of take has to stay above that;
        // the progress windows, at 420 by 130, are the lowest ones drawn here.
        if (picture.isNull() || picture.width() < 100 || picture.height() < 100) {
            fail(name, u"the window came out empty"_s);
            return;
        }
        const QString path = QDir(m_folder).filePath(name + u".png"_s);
        // Only a picture that was written is counted, so the number main prints is the number of
        // successful saves.
        if (!picture.save(path, "PNG"))
            fail(name, u"cannot write "_s + path);
        else
            ++m_taken;
    }

    // Draws the modal dialog of type T that trigger opens, then closes it.
    template <typename T>
    void takeModal(const QString& name, QSize size, const std::function<void()>& trigger,
                   const std::function<void(QWidget*)>& prepare = {})
    {
        // trigger is expected to block in the dialog's own event loop, so the picture has to be
        // taken from inside that loop. The timer fires there every 50 ms until the active modal
        // widget is a T. The lambda may capture locals by reference because its connection ends
        // with poll, which is a local too.
        bool seen = false;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before take, because take processes events and a further tick would enter
            // this lambda again while the picture is being drawn.
            poll.stop();
            seen = true;
            take(dialog, name, size, prepare);
            // Ends the dialog's loop so that trigger returns; this happens even if take reported a
            // failure.
            dialog->reject();
        });
        poll.start();
        trigger();
        // Needed for the case where trigger came back without opening a T: the timer is still
        // running then, and seen is still false.
        poll.stop();
        if (!seen)
            fail(name, u"the dialog did not open"_s);
    }

    static void settle()
    {
        // Handling one event can post others, such as a layout request followed by a repaint, so a
        // single pass may leave the window half updated. Five passes are a fixed bound; nothing
        // here waits for time to pass.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    void fail(const QString& name, const QString& why)
    {
        // Writes the reason at once and sets a flag that is never cleared, so later successes
        // cannot hide it. main turns the flag into status 1 after the remaining pictures have been
        // tried.
        err() << "manualshots: " << name << ": " << why << Qt::endl;
        m_failed = true;
    }
    bool failed() const { return m_failed; }
    int taken() const { return m_taken; }

private:
    QString m_folder;
    bool m_failed = false;
    int m_taken = 0;
};

// A photo of a concrete surface with a crack, drawn here so that the
// pictures need no files: grey speckles, a dark jagged line and a scale.
QByteArray drawnDefectPhoto(int variant)
{
    // RGB32 has no alpha channel, so the fill gives every pixel an opaque ground colour.
    QImage image(1200, 900, QImage::Format_RGB32);
    image.fill(QColor(168, 166, 160));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The seed depends on variant alone, so no clock or system random source enters the picture.
    quint32 seed = 7u + quint32(variant);
    auto next = [&seed] {
        // The 32-bit unsigned arithmetic wraps by definition, which the generator relies on. The
        // lowest 8 bits are dropped because they repeat with short periods in this kind of
        // generator.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < 6000; ++i) {
        // Gives shades from 120 to 209, scattered around the fill colour; the blue part is 6 lower
        // for a slightly warm grey.
        const int shade = 120 + int(next() % 90);
        painter.setPen(QColor(shade, shade, shade - 6));
        painter.drawPoint(int(next() % 1200), int(next() % 900));
    }
    // The crack starts at height 180 for variant 0 and at 300 for variant 1, so the two photos can
    // be told apart.
    QPainterPath crack(QPointF(80, 180 + variant * 120));
    QPointF at = crack.currentPosition();
    while (at.x() < 1120) {
        // Each step goes 40 to 89 pixels to the right and between 35 up and 34 down. As x grows by
        // at least 40, the loop from 80 to 1120 ends after at most 26 steps. The cast to int comes
        // before the subtraction because an unsigned value below 35 would wrap to a huge number.
        at += QPointF(40 + next() % 50, int(next() % 70) - 35);
        crack.lineTo(at);
    }
    // The line is 6 wide for variant 0 and 4 for variant 1. Variant 3 would bring the width to 0,
    // so more variants need another rule here.
    painter.setPen(QPen(QColor(45, 42, 40), 6 - variant * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(crack);
    painter.setPen(QPen(Qt::white, 4));
    // The scale runs from 80 to 480, and the label's rectangle has the same left edge and width,
    // which centres the text over the line.
    painter.drawLine(80, 820, 480, 820);
    painter.setFont(QFont(u"굴림"_s, 28));
    painter.drawText(QRect(80, 760, 400, 50), Qt::AlignCenter, u"1 m"_s);
    // Painting has to be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QTreeWidgetItem* findNode(QTreeWidget* tree, const QString& name)
{
    // Searches all levels of the tree but compares whole labels only. If several nodes carry the
    // name, the first one found is used.
    const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// The first node of a level in the workspace's tree, by the stored hierarchy.
QString firstNodeName(const QSqlDatabase& db, const QString& sql, int facilityId)
{
    // The query must name its result column N and take :FCLT_ID. Only the first row is read, so
    // its ORDER BY decides which node is drawn. Without a row the name is empty, and the caller
    // reports the node as missing.
    tavo::SqlStatement q(db, sql);
    q.bind(u":FCLT_ID"_s, facilityId).exec();
    return q.next() ? q.textValue(u"N"_s).trimmed() : QString();
}

} // namespace

// Works in two stages: it first fills a scratch database with the evaluated demonstration dam and
// closes it, then starts the main window on that file and draws one window after another. Status 2
// means wrong arguments or an output folder that cannot be created; status 1 means that the
// set-up, a picture or an unexpected message failed the run.
int main(int argc, char* argv[])
{
    // Runs during the build, where there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before the application object exists, as Qt advises, so that the style is in place from
    // the start. QApplication takes ownership of it.
    QApplication::setStyle(new tavo::ProgramStyle);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"TAVO"_s);
    tavo::installKoreanFontSubstitutes();
    tavo::installKoreanLocale();

    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        err() << "usage: manualshots OUTPUT_FOLDER" << Qt::endl;
        return 2;
    }
    const QString folder = args.at(1);
    if (!QDir().mkpath(folder)) {
        err() << "manualshots: cannot create " << folder << Qt::endl;
        return 2;
    }

    // Installed before any database or window work, and declared outside the blocks below so that
    // it outlives the windows that may report to it.
    FailingMessages messages;
    tavo::Messages::setSink(&messages);
    // Holds the database and the settings file, and removes both when main returns, also on the
    // early returns. It is declared before the windows, so they are gone by then.
    QTemporaryDir scratch;
    const QString dbPath = scratch.filePath(u"TAVODB.db"_s);
    const QString iniPath = scratch.filePath(u"TAVO.ini"_s);
    int facilityId = -1;
    {
        // This block limits the life of the connection and its statements: Qt wants no handle or
        // query left in use when removeDatabase is called after it.
        QString error;
        QSqlDatabase db = TMdbDataModule::openSqlite(dbPath, u"manualshots-setup"_s, true, &error);
        if (!db.isOpen()) {
            err() << "manualshots: " << error << Qt::endl;
            return 1;
        }
        try {
            tavo::createSchema(db);
            facilityId = tavo::createDemoDam(db).facilityId;
            // The registration date is the day of the build otherwise.
            tavo::SqlStatement(db, u"UPDATE FCLT_INFO SET REG_DATE = '20250102090000'"_s).exec();
            // The ids are read to the end before any evaluation starts, so the query is finished
            // when the same connection is used for the evaluation. Ascending order makes
            // ids.back() the inspection with the highest id, which the photos below rely on.
            tavo::SqlStatement times(db, u"SELECT INSP_TIME_ID FROM INSP_TIMES WHERE FCLT_ID = :FCLT_ID "
                                         "ORDER BY INSP_TIME_ID"_s);
            times.bind(u":FCLT_ID"_s, facilityId).exec();
            std::vector<int> ids;
            while (times.next())
                ids.push_back(times.intValue(u"INSP_TIME_ID"_s));
            for (int id : ids) {
                if (!tavo::evaluateWithDemoInputs(db, facilityId, id)) {
                    err() << "manualshots: the demonstration dam could not be evaluated" << Qt::endl;
                    return 1;
                }
            }
            // Two photos of the first defect the step-1 picture shows.
            QString defectId;
            {
                // Must pick the defect the step1 picture will select: the first member by id that
                // has defects, at the last inspection, in the top row of the grid. A change to the
                // order here, to the step1 query or to the selected row has to be made in all
                // three places, or the photos no longer show.
                tavo::SqlStatement first(db, u"SELECT d.DEFECT_ID AS ID FROM DEFECT_LIST d JOIN "
                                             "DAM_INDV_SECTION s ON s.INDV_SECTION_ID = d.DRAWING_ID "
                                             "WHERE s.FCLT_ID = :FCLT_ID AND d.INSP_TIME_ID = :T "
                                             "ORDER BY s.INDV_SECTION_ID, d.DEFECT_ID DESC"_s);
                first.bind(u":FCLT_ID"_s, facilityId).bind(u":T"_s, ids.back()).exec();
                if (first.next())
                    defectId = first.textValue(u"ID"_s);
            }
            // Without a defect the photo panel would be drawn empty, so the run stops here.
            if (defectId.isEmpty()) {
                err() << "manualshots: the demonstration dam has no defect to photograph" << Qt::endl;
                return 1;
            }
            // The two variants become crack1.png and crack2.png, with captions for the distant and
            // the close view.
            for (int variant = 0; variant < 2; ++variant) {
                QString error;
                const auto photo = tavo::preparePhotoData(drawnDefectPhoto(variant),
                                                          u"crack%1.png"_s.arg(variant + 1), error);
                if (!photo) {
                    err() << "manualshots: " << error << Qt::endl;
                    return 1;
                }
                tavo::addDefectPhoto(db, defectId, *photo,
                                     variant == 0 ? u"전경"_s : u"근경"_s);
            }
        } catch (const tavo::DbError& e) {
            err() << "manualshots: " << e.text() << Qt::endl;
            return 1;
        }
        // Closed here and its name removed after the block, before the main window opens the same
        // file.
        db.close();
    }
    QSqlDatabase::removeDatabase(u"manualshots-setup"_s);

    Shots shots(folder);
    {
        // The environment keeps the run apart from the user's machine: settings come from the
        // scratch folder, and the two manual callbacks return false without starting a reader.
        // iniPath is captured by value, so the callback does not depend on the local variable.
        MainFormEnvironment env;
        env.openSettings = [iniPath] { return std::make_unique<QSettings>(iniPath, QSettings::IniFormat); };
        env.options.databaseKind = 0;
        env.options.databasePath = dbPath;
        env.manual.readerAvailable = [] { return false; };
        env.manual.open = [](const QUrl&) { return false; };
        TMainForm main(env);
        if (!main.start()) {
            err() << "manualshots: the main window did not start" << Qt::endl;
            return 1;
        }
        main.show();
        // The scratch database's path differs from build to build; the
        // pictures show where a user's own file lives.
        if (auto* path = main.findChild<tavo::PathLabel*>())
            path->setText(QDir::toNativeSeparators(u"/home/user/.local/share/TAVO/Dbase/TAVODB.db"_s));
        // The dialogs below read through the main window's own connection rather than opening
        // another one.
        const QSqlDatabase db = main.sharedConnection();
        const QSize dialogSize(900, 620);

        // Has to come before openFacility, while no workspace is open yet.
        shots.take(&main, u"main-empty"_s, QSize(1200, 780));

        {
            // The dialogs live on the stack with main as parent. Each is destroyed at the end of
            // its block, before main, and leaves its parent's child list then, so it is not
            // deleted twice.
            TDamInfoNewForm wizard(db, &main);
            const std::pair<QString, QString> typed[] = {
                {u"edtDamName"_s, u"새솔댐"_s},
                {u"edtFcltType"_s, u"다목적댐"_s},
                {u"edtDamType"_s, u"콘크리트 중력식"_s},
                {u"edtMainUse"_s, u"생활용수, 홍수조절"_s},
                {u"edtClassification"_s, u"1종"_s},
                {u"edtManageAuthority"_s, u"새솔지사"_s},
                {u"edtAddress"_s, u"새솔군 새솔면"_s},
            };
            // The keys are the object names of the input fields. A renamed field fails the run
            // instead of leaving a blank in the picture unnoticed.
            for (const auto& [field, text] : typed) {
                if (auto* edit = wizard.findChild<QLineEdit*>(field))
                    edit->setText(text);
                else
                    shots.fail(u"wizard-basic"_s, u"no field "_s + field);
            }
            if (auto* date = wizard.findChild<QDateEdit*>(u"dtpCompletionDate"_s))
                date->setDate(QDate(1998, 12, 1));
            shots.take(&wizard, u"wizard-basic"_s, QSize(720, 560));
            wizard.nextPage();
            // If the wizard stayed on its first page, the picture would show that page under the
            // name of the second.
            if (wizard.pageIndex() != 1)
                shots.fail(u"wizard-members"_s, u"the member page did not open"_s);
            else
                shots.take(&wizard, u"wizard-members"_s, QSize(720, 560));
        }
        {
            TFacilityListForm list(db, &main);
            shots.take(&list, u"facility-list"_s, QSize(640, 420));
        }
        {
            TFacilityInfoForm info(db, facilityId, TFacilityInfoForm::Page::FacilityInfo, &main);
            shots.take(&info, u"facility-info"_s, dialogSize);
        }
        {
            TFacilityInfoForm members(db, facilityId, TFacilityInfoForm::Page::SectionList, &main);
            shots.take(&members, u"member-list"_s, dialogSize);
        }
        {
            TInspectionTimesViewForm times(db, facilityId, &main);
            shots.take(&times, u"inspection-times"_s, QSize(720, 360));
        }
        {
            TDefectTypeForm types(db, &main);
            shots.take(&types, u"defect-types"_s, QSize(560, 520));
        }

        // The workspace inside the main window, one picture per step page.
        main.openFacility(facilityId);
        // Both the sub-window and the type of its content are checked, since everything in the
        // else branch uses the workspace.
        QMdiSubWindow* sub = main.workspace();
        auto* workspace = sub ? qobject_cast<TEvalManageForm*>(sub->widget()) : nullptr;
        if (!workspace) {
            shots.fail(u"workspace"_s, u"the workspace did not open"_s);
        } else {
            sub->showMaximized();
            QComboBox* inspections = workspace->inspectionBox();
            // Selects the last inspection in the box, for example index 1 of two; the photos were
            // attached to a defect of the inspection with the highest id.
            inspections->setCurrentIndex(inspections->count() - 1);
            Shots::settle();
            // tab is the page of the member tabs to open, and -1 leaves them alone. step1 and
            // step2 share one query so that both show the same member; its join passes over
            // members without defects. step6 must stay last, because the print preview and the
            // history below work on the node selected at the end.
            const struct
            {
                QString name;
                QString sql;
                int tab;
            } nodes[] = {
                {u"step1"_s,
                 u"SELECT s.INDV_SECTION_NAME AS N FROM DAM_INDV_SECTION s JOIN DEFECT_LIST d "
                 "ON d.DRAWING_ID = s.INDV_SECTION_ID WHERE s.FCLT_ID = :FCLT_ID "
                 "ORDER BY s.INDV_SECTION_ID"_s,
                 0},
                {u"step2"_s,
                 u"SELECT s.INDV_SECTION_NAME AS N FROM DAM_INDV_SECTION s JOIN DEFECT_LIST d "
                 "ON d.DRAWING_ID = s.INDV_SECTION_ID WHERE s.FCLT_ID = :FCLT_ID "
                 "ORDER BY s.INDV_SECTION_ID"_s,
                 1},
                {u"step3"_s,
                 u"SELECT CMPX_SECTION_NAME AS N FROM DAM_CMPX_SECTION WHERE FCLT_ID = :FCLT_ID "
                 "ORDER BY CMPX_SECTION_ID"_s,
                 -1},
                {u"step4"_s,
                 u"SELECT INDV_FCLT_NAME AS N FROM DAM_INDV_FCLT WHERE FCLT_ID = :FCLT_ID "
                 "ORDER BY INDV_FCLT_ID"_s,
                 -1},
                {u"step5"_s,
                 u"SELECT CMPX_FCLT_NAME AS N FROM DAM_CMPX_FCLT WHERE FCLT_ID = :FCLT_ID "
                 "ORDER BY CMPX_FCLT_ID"_s,
                 -1},
                {u"step6"_s, u"SELECT FCLT_NAME AS N FROM FCLT_INFO WHERE FCLT_ID = :FCLT_ID"_s, -1},
            };
            for (const auto& n : nodes) {
                const QString nodeName = firstNodeName(db, n.sql, facilityId);
                // The node is looked up by its label, so the tree has to show the stored name as
                // it is, without the blanks trimmed from it.
                QTreeWidgetItem* item = findNode(workspace->tree(), nodeName);
                if (!item) {
                    shots.fail(n.name, u"no node "_s + nodeName);
                    continue;
                }
                workspace->tree()->setCurrentItem(item);
                // setCurrentItem does not send itemClicked, so the signal is sent by hand for code
                // that reacts to a click.
                emit workspace->tree()->itemClicked(item, 0);
                if (n.tab >= 0)
                    workspace->memberTabs()->setCurrentIndex(n.tab);
                if (n.tab == 0) // the first defect, whose photos the panel shows
                    workspace->step1Page()->grid()->selectCell(0, 1);
                // Grabs the whole main window, so the tree and the page appear together.
                shots.take(&main, u"workspace-"_s + n.name, QSize(1280, 820));
            }

            // The print preview of the facility's table (step 6, shown last).
            shots.takeModal<QPrintPreviewDialog>(
                u"print-preview"_s, QSize(1000, 760), [&] { tavo::printReport(*workspace); },
                [](QWidget* dialog) {
                    // Runs after the dialog has its final size, so the page is fitted to the size
                    // that is drawn; take lets the change settle before the grab.
                    if (auto* pages = dialog->findChild<QPrintPreviewWidget*>())
                        pages->fitInView();
                });

            // The condition history of the facility, with both inspections.
            if (const auto* node = workspace->session().node ? &*workspace->session().node : nullptr) {
                TConditionHistoryForm history(db, facilityId, *node, &main);
                shots.take(&history, u"condition-history"_s, QSize(900, 640));
            } else {
                shots.fail(u"condition-history"_s, u"no node is selected"_s);
            }
        }

        // The batch's progress window as the user sees it while rows are
        // written.
        {
            // Equal limits of 0 and 0 make the bar a busy indicator without a percentage. take
            // shows the window itself, so the dialog's usual delay before appearing does not
            // matter.
            QProgressDialog progress(u"일괄 계산 중입니다... (1557)"_s, u"취 소(&C)"_s, 0, 0, &main);
            progress.setWindowTitle(u"일괄 계산"_s);
            shots.take(&progress, u"batch-progress"_s, QSize(420, 130));
        }
        // The report book's progress window, halfway through its pages.
        {
            QProgressDialog progress(u"평가보고서를 만들고 있습니다..."_s, u"취 소(&C)"_s, 0, 40, &main);
            progress.setWindowTitle(u"평가보고서 출력"_s);
            // 18 of 40 puts the bar at 45 percent. The value has to stay below the maximum, where
            // the dialog would by default reset and hide itself.
            progress.setValue(18);
            shots.take(&progress, u"book-progress"_s, QSize(420, 130));
        }
        {
            // Opens the same scratch file the main window uses. It is declared before the form
            // that receives it, so it is destroyed after it.
            QSettings store(iniPath, QSettings::IniFormat);
            TDatabaseSettingsForm settings(main.dataModule(), store, {}, &main);
            shots.take(&settings, u"database-settings"_s, QSize(640, 520));
        }
        {
            QSettings store(iniPath, QSettings::IniFormat);
            // A fixed day after the demonstration's last inspection, so that
            // the due dates and their colours stay the same from build to build.
            TPortfolioForm portfolio(db, store, QDate(2026, 11, 2), &main);
            shots.take(&portfolio, u"portfolio"_s, QSize(1180, 560));
        }
        // The workspace is closed while the main window and its connection still exist.
        main.closeActiveChild();
        main.hide();
    }
    // Taken out only after the main window is destroyed, so a message sent during closing is
    // recorded too.
    tavo::Messages::setSink(nullptr);
    if (!messages.shown.isEmpty()) {
        // Every recorded message is listed, and the run fails even if all pictures were saved.
        for (const QString& m : messages.shown)
            err() << "manualshots: a message was shown: " << m << Qt::endl;
        return 1;
    }
    if (shots.failed())
        return 1;
    // The summary goes to standard output and appears only on success; the faults above go to
    // standard error.
    QTextStream(stdout) << "manualshots: " << shots.taken() << " pictures in " << folder << Qt::endl;
    return 0;
}
