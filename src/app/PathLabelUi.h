#pragma once

#include <QLabel>

class QFontMetrics;

namespace tavo {

// The text of a path shortened to width pixels: the folders give way in their
// middle ("…"), the last part (the file name) always stays whole.
QString elidePath(const QString& path, const QFontMetrics& metrics, int width);

// A label showing a path (a file, or a server's user@host:port/catalog). When
// narrower than its text it shows elidePath(); the whole text is its tooltip
// and what text() returns.
class PathLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    void setText(const QString& text);
    // What the label shows at its present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavo
