/*
 * Wraps a progress dialog for work that runs on the window's own thread. The work calls the
 * function from callback() after each step and should stop when it answers false; close() follows
 * before the outcome is shown.
 */
#include "common/CancellableProgressUi.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace tavo {

CancellableProgress::CancellableProgress(QWidget* parent, const QString& title,
                                         const QString& label, HelpChapter chapter)
    : m_dialog(label, u"취 소(&C)"_s, 0, 1, parent)
{
    declareHelpChapter(&m_dialog, chapter);
    m_dialog.setWindowTitle(title);
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(500);
    m_dialog.setAutoReset(false);
    m_dialog.setAutoClose(false);
}

std::function<bool(int, int)> CancellableProgress::callback()
{
    // Captures this, so the function must not outlive the object.
    return [this](int done, int total) {
        // The maximum goes first: it starts at 1, and a value beyond the range, such as 3, would
        // be ignored.
        m_dialog.setMaximum(total);
        m_dialog.setValue(done);
        QCoreApplication::processEvents();
        return !m_dialog.wasCanceled();
    };
}

void CancellableProgress::close()
{
    m_dialog.reset();
}

} // namespace tavo
