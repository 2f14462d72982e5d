#pragma once

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>

class QWidget;

namespace tavo {

// Thrown by BackgroundWork::Progress once the user cancelled: the work's
// transaction rolls back as it unwinds, so nothing of it is stored.
struct WorkCancelled
{};

// Long database work on a thread and a connection of its own, behind a
// window-modal progress window with "취 소(&C)": the window thread keeps
// drawing and answering while the work waits for a lock or the server. The
// messages the work shows are kept and shown once the progress has closed.
// A database only one connection can see (in memory) is worked on here.
class BackgroundWork
{
public:
    class Progress
    {
    public:
        // The rows written so far; throws WorkCancelled after a cancel.
        void rowsWritten(int rows);
        bool cancelled() const { return m_cancel.load(); }

    private:
        friend class BackgroundWork;
        std::atomic<bool> m_cancel{false};
        std::atomic<int> m_rows{-1};
        std::function<void()> m_poll; // lets the window run when working here
    };

    enum class Outcome {
        Finished,   // the work returned (its own messages said how it went)
        Cancelled,  // the user cancelled; the work threw WorkCancelled
        NoConnection // the second connection could not be opened (said)
    };
    using Work = std::function<void(const QSqlDatabase& db, Progress& progress)>;

    // label is the progress text; "(n)" with the rows written is added to it.
    static Outcome run(QWidget* parent, const QSqlDatabase& shared, const QString& title,
                       const QString& label, const Work& work);

    // For tests: called on the work's thread with each row count reported,
    // before the cancel is looked at.
    static void setRowsHook(std::function<void(int rows)> hook);
};

} // namespace tavo
