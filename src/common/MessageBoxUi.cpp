/*
 * Maps a message kind to a box icon and blocks in exec() until the user answers. show() is
 * showDetailed() with an empty detail, so both build their box in one place.
 */
#include "common/MessageBoxUi.h"

#include <QApplication>
#include <QMessageBox>

namespace tavo {

void MessageBoxSink::show(MessageKind kind, const QString& title, const QString& text)
{
    showDetailed(kind, title, text, {});
}

void MessageBoxSink::showDetailed(MessageKind kind, const QString& title, const QString& text,
                                  const QString& detail)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        break;
    case MessageKind::Information:
        icon = QMessageBox::Information;
        break;
    case MessageKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case MessageKind::Plain:
        break;
    }
    // With no active window the parent is null and the box stands on its own.
    QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    box.exec();
}

bool MessageBoxSink::ask(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    // Enter therefore answers Yes, while Escape counts as the No button and gives false.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

} // namespace tavo
