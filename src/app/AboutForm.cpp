/*
 * Builds a margin-free box around one label and ends it with accept() on a mouse press. The
 * constructor draws the picture once, and showEvent places the box over its owner. A press on the
 * label is caught by eventFilter; one delivered to the box itself reaches mousePressEvent.
 */
#include "app/AboutForm.h"

#include "app/Artwork.h"
#include "app/ProgramVersion.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"AboutForm"_s);
    setWindowTitle(u"TAVO는..."_s);
    // Matches the 412 by 208 image of aboutPicture(), so with zero margins the scaled label shows
    // it undistorted.
    setFixedSize(412, 208);

    m_picture = new QLabel(this);
    m_picture->setObjectName(u"imgAbout"_s);
    m_picture->setPixmap(QPixmap::fromImage(tavo::aboutPicture()));
    m_picture->setScaledContents(true);
    m_picture->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture);

    // The version under the program's name; clicks go through it to the
    // picture, which closes the box.
    auto* version = new QLabel(u"버전 %1"_s.arg(tavo::programVersion()), m_picture);
    version->setObjectName(u"lblVersion"_s);
    version->setAttribute(Qt::WA_TransparentForMouseEvents);
    version->setStyleSheet(u"color: white; background: transparent; font-size: 12px;"_s);
    version->setGeometry(24, 102, 200, 18);
}

void TAboutForm::showEvent(QShowEvent* event)
{
    // Centred on the window that opened it rather than where the window manager likes.
    if (QWidget* owner = parentWidget()) {
        const QRect ownerFrame = owner->window()->frameGeometry();
        // Over a 1000 by 700 frame at (0, 0) the box lands at (294, 246).
        setGeometry(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, size(), ownerFrame));
    }
    QDialog::showEvent(event);
}

void TAboutForm::mousePressEvent(QMouseEvent* event)
{
    QDialog::mousePressEvent(event);
    accept();
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_picture && event->type() == QEvent::MouseButtonPress) {
        accept();
        // Returning true stops the press here, before the label handles it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
