#include "app/PathLabelUi.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Where the last part of a path begins (after its last separator).
qsizetype lastPartStart(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? 0 : slash + 1;
}

} // namespace

QString elidePath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const qsizetype split = lastPartStart(path);
    const QString name = path.mid(split);
    const QString folders = path.left(split);
    const int room = width - metrics.horizontalAdvance(name);
    // The folders shortened in their middle; with no room for them, an
    // ellipsis alone before the name.
    QString shortened = metrics.elidedText(folders, Qt::ElideMiddle, std::max(room, 0));
    if (shortened.isEmpty() && !folders.isEmpty())
        shortened = u"…"_s;
    return shortened + name;
}

void PathLabel::setText(const QString& text)
{
    QLabel::setText(text);
    setToolTip(text);
}

QString PathLabel::shownText() const
{
    return elidePath(text(), fontMetrics(), contentsRect().width() - 2 * margin());
}

QSize PathLabel::minimumSizeHint() const
{
    // Room for an ellipsis and the file name.
    const QString name = text().mid(lastPartStart(text()));
    const QSize hint = QLabel::minimumSizeHint();
    const int frame = width() - contentsRect().width();
    return {fontMetrics().horizontalAdvance(u"…"_s + name) + frame + 2 * margin() + 4,
            hint.height()};
}

void PathLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shownText(), foregroundRole());
}

} // namespace tavo
