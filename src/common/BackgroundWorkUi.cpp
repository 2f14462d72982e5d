/*
 * Runs database work while a progress window stays responsive, either on a second thread with its
 * own connection or, when the database allows no second one, on the calling thread. Both ways
 * share a Progress, through which the work reports rows and learns of a cancel, and a KeptMessages
 * that holds its messages. Once the work has ended, run() closes the window, shows those messages
 * and returns the outcome or rethrows the work's exception.
 */
#include "common/BackgroundWorkUi.h"

#include "common/Messages.h"
#include "db/FailureText.h"
#include "db/WorkerConnection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// One hook for the whole process, created on first use. It is read on the work's thread without a
// lock, so set it only while no work is running.
std::function<void(int)>& rowsHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// The work's messages, kept on its thread and shown on the window's.
class KeptMessages : public MessageSink
{
public:
    void show(MessageKind kind, const QString& title, const QString& text) override
    {
        // The empty detail marks a plain message; showAll() chooses between show() and
        // showDetailed() by it.
        m_kept.push_back({kind, title, text, {}});
    }
    void showDetailed(MessageKind kind, const QString& title, const QString& text,
                      const QString& detail) override
    {
        m_kept.push_back({kind, title, text, detail});
    }
    // Nobody can answer on the work's thread; the work asks nothing.
    bool ask(const QString&, const QString&) override { return false; }

    void showAll() const
    {
        for (const Kept& m : m_kept) {
            if (m.detail.isEmpty())
                Messages::sink()->show(m.kind, m.title, m.text);
            else
                Messages::sink()->showDetailed(m.kind, m.title, m.text, m.detail);
        }
    }

private:
    struct Kept
    {
        MessageKind kind;
        QString title;
        QString text;
        QString detail;
    };
    std::vector<Kept> m_kept;
};

} // namespace

// The cancel is looked at last because m_poll may itself deliver the click: a cancel pressed
// during row 40 then stops the work at row 40, not at the next report.
void BackgroundWork::Progress::rowsWritten(int rows)
{
    m_rows = rows;
    if (const auto& hook = rowsHook())
        hook(rows);
    if (m_poll)
        m_poll();
    if (m_cancel)
        throw WorkCancelled{};
}

void BackgroundWork::setRowsHook(std::function<void(int)> hook)
{
    rowsHook() = std::move(hook);
}

BackgroundWork::Outcome BackgroundWork::run(QWidget* parent, const QSqlDatabase& shared,
                                            const QString& title, const QString& label,
                                            const Work& work)
{
    // A range of 0 to 0 shows a busy bar, as the number of rows is not known beforehand.
    QProgressDialog dialog(label, u"취 소(&C)"_s, 0, 0, parent);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);

    Progress progress;
    // Only raises the flag; the work goes on until its next rowsWritten(), which throws.
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        progress.m_cancel = true;
        dialog.setLabelText(u"취소하는 중입니다..."_s);
    });
    // m_rows starts at -1, so the plain label stays until the first report; after 5 rows it reads
    // "label (5)". Once cancelled, the text set by the cancel is left alone.
    auto showRows = [&] {
        const int rows = progress.m_rows.load();
        if (rows >= 0 && !progress.m_cancel)
            dialog.setLabelText(u"%1 (%2)"_s.arg(label).arg(rows));
    };

    KeptMessages kept;
    bool cancelled = false;
    bool noConnection = false;
    QString connectionError;
    std::exception_ptr failure;

    if (!WorkerConnection::possible(shared)) {
        // Set only on this path, where the work occupies the window's thread and events run only
        // when it reports. On a second thread it stays empty, since widgets may be touched only
        // from the window's thread.
        progress.m_poll = [&] {
            showRows();
            QCoreApplication::processEvents();
        };
        Messages::ThreadSinkScope scope(&kept);
        try {
            work(shared, progress);
        } catch (const WorkCancelled&) {
            cancelled = true;
        }
    } else {
        const QSqlDatabase source = shared;
        // The locals are captured by reference, which holds because run() does not leave this
        // block before the thread has ended.
        QThread* thread = QThread::create([&, source] {
            Messages::ThreadSinkScope scope(&kept);
            // Opened inside the thread because Qt allows a database connection to be used only on
            // the thread that created it.
            WorkerConnection connection(source);
            if (!connection.isOpen()) {
                noConnection = true;
                connectionError = connection.error();
                return;
            }
            try {
                work(connection.db(), progress);
            } catch (const WorkCancelled&) {
                cancelled = true;
            } catch (...) {
                // An exception must not leave the thread's function, so it is carried over and
                // rethrown by run() on the caller's thread.
                failure = std::current_exception();
            }
        });
        QEventLoop loop;
        // Connected before start(), so that even work that ends at once still quits the loop.
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &dialog, showRows);
        ticker.start(100);
        thread->start();
        loop.exec();
        // finished is emitted shortly before the thread really ends; wait() makes deleting it and
        // reading the results valid.
        thread->wait();
        delete thread;
    }
    // With auto-close off, reset() does not hide the window, so hide() follows.
    dialog.reset();
    dialog.hide();

    if (noConnection) {
        Messages::failure(FailureText{u"작업에 쓸 데이터베이스 연결을 열 수 없습니다. 데이터베이스 파일이나 "
                                      "서버를 확인하고 다시 시도하세요."_s,
                                      connectionError},
                          title);
        return Outcome::NoConnection;
    }
    // Shown before the rethrow, so messages given ahead of a failure are not lost.
    kept.showAll();
    if (failure)
        std::rethrow_exception(failure);
    return cancelled ? Outcome::Cancelled : Outcome::Finished;
}

} // namespace tavo
