#pragma once

#include "common/HelpChapters.h"

#include <QProgressDialog>
#include <QString>

#include <functional>

class QWidget;

namespace tavo {

// The window-modal progress of a long piece of work the user may cancel with
// "취 소(&C)": it appears only when the work takes longer than half a second
// and stays open until close(), whatever the values reported.
class CancellableProgress
{
public:
    // F1 in the window opens the help at chapter.
    CancellableProgress(QWidget* parent, const QString& title, const QString& label,
                        HelpChapter chapter);

    // What the work calls after each step: shows done of total, lets the
    // window's events run and answers false once the user cancelled.
    std::function<bool(int done, int total)> callback();
    // Closes the window, before the outcome is shown.
    void close();

private:
    QProgressDialog m_dialog;
};

} // namespace tavo
