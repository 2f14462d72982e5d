/*
 * Draws the program's icons and its about picture with QPainter alone. An icon is a function that
 * paints on the shared grid; makeIcon wraps it in an engine that calls render for a size on first
 * request and keeps the pixmap. The small helpers for dam, badge, page and folder are shared
 * between icons and leave their pen and brush set on the painter, so a caller sets its own before
 * it goes on. Shapes are painted back to front. The about picture stands apart: it works in plain
 * pixels and is painted afresh at each call.
 */
#include "app/Artwork.h"

#include <QFont>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Every icon is drawn on a 32 by 32 grid and scaled to the size asked for.
constexpr qreal Grid = 32.0;

using Drawing = std::function<void(QPainter&)>;

// Runs a drawing on a square pixmap of size pixels. The scale lets the drawing keep to grid units:
// at size 16 it is 0.5, so a pen 1.2 wide becomes 0.6 pixels. Size must be above zero, since
// nothing can be painted on a null pixmap.
QPixmap render(int size, const Drawing& draw)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so it is cleared before shapes that leave part of it
    // uncovered.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size / Grid, size / Grid);
    draw(p);
    return pixmap;
}

// Draws its picture when a size is first asked for, not when the icon is
// made: the main window's icons cost nothing before the window shows, and
// each size is drawn exactly rather than scaled from another.
class DrawnIconEngine : public QIconEngine
{
public:
    explicit DrawnIconEngine(Drawing draw) : m_draw(std::move(draw)) {}

    // The copy takes the drawing and the pixmaps rendered so far, then fills its own list.
    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }
    QString key() const override { return u"tavo-drawn"_s; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    // Serves a request from the pixmaps already drawn, or draws and keeps a new one. The drawing
    // is square, so the shorter side counts: a request for 24 by 16 gives a 16 by 16 pixmap. Only
    // the plain drawing is kept; the pictures for other modes are derived from it at each call.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const int side = std::min(size.width(), size.height());
        // An empty size gets a null pixmap, and nothing is drawn or stored.
        if (side <= 0)
            return {};
        // The width identifies an entry, because render makes width and height equal.
        auto drawn = std::find_if(m_drawn.begin(), m_drawn.end(),
                                  [side](const QPixmap& p) { return p.width() == side; });
        if (drawn == m_drawn.end())
            drawn = m_drawn.insert(m_drawn.end(), render(side, m_draw));
        // Disabled and selected pictures as the style makes them from the drawing.
        return mode == QIcon::Normal || mode == QIcon::Active
                   ? *drawn
                   : QIcon(*drawn).pixmap(drawn->size(), mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // These are only the sizes reported to a caller that asks; pixmap() draws other sizes as
        // well.
        return {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    }

private:
    Drawing m_draw;
    QList<QPixmap> m_drawn;
};

QIcon makeIcon(const Drawing& draw)
{
    // The QIcon owns the engine and deletes it with its last copy.
    return QIcon(new DrawnIconEngine(draw));
}

QFont symbolFont(qreal pixelSize, bool bold = true)
{
    QFont font(u"굴림"_s);
    // Pixel sizes are whole numbers, here counted in grid units because the painter is already
    // scaled. A badge of radius 7 asks for 10.5 and gets 11.
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    return font;
}

const QColor outline(60, 60, 60);

// A gravity dam in cross-section with its reservoir, fitted into rect.
void drawDam(QPainter& p, const QRectF& r)
{
    const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(52, 120, 200));
    // The water reaches 42% of the width while the dam starts at 40%, so the dam, painted
    // afterwards, hides the seam. For a rect at x 2 and 24 wide, the water ends at 12.08 and the
    // dam begins at 11.6.
    p.drawRect(QRectF(x, y + h * 0.3, w * 0.42, h * 0.7));
    QPolygonF dam;
    dam << QPointF(x + w * 0.4, y) << QPointF(x + w * 0.58, y) << QPointF(x + w, y + h)
        << QPointF(x + w * 0.4, y + h);
    QLinearGradient concrete(x, y, x + w, y + h);
    concrete.setColorAt(0, QColor(225, 225, 220));
    concrete.setColorAt(1, QColor(150, 150, 145));
    p.setBrush(concrete);
    p.setPen(QPen(outline, 1.2));
    p.drawPolygon(dam);
}

void drawBadge(QPainter& p, const QPointF& centre, qreal radius, const QColor& colour)
{
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
}

void drawPage(QPainter& p, const QRectF& r)
{
    QPainterPath page;
    // The cut corner is 30% of the width on both sides, 5.4 for a page 18 wide. The outline leaves
    // the corner out, and the two lines at the end draw the flap folded inwards.
    const qreal fold = r.width() * 0.3;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(QPen(outline, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

void drawFolder(QPainter& p)
{
    p.setPen(QPen(QColor(150, 110, 20), 1.2));
    p.setBrush(QColor(230, 180, 60));
    QPainterPath back;
    back.moveTo(3, 8);
    back.lineTo(12, 8);
    back.lineTo(14, 11);
    back.lineTo(27, 11);
    back.lineTo(27, 26);
    back.lineTo(3, 26);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(250, 210, 90));
    QPolygonF front;
    // The front shares its bottom corners with the back but has its top edge shifted 4 to the
    // right, which makes the folder look open. It is painted second to cover the back.
    front << QPointF(3, 26) << QPointF(7, 15) << QPointF(31, 15) << QPointF(27, 26);
    p.drawPolygon(front);
}

void newFacility(QPainter& p)
{
    drawDam(p, QRectF(2, 10, 24, 19));
    // The badge reaches from 17 to 31 across and from 1 to 15 down, so even with half its ring's
    // width added it stays inside the 32 unit grid. Moving or enlarging it would clip it at the
    // edge.
    drawBadge(p, QPointF(24, 8), 7, QColor(40, 160, 60));
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 4.5), QPointF(24, 11.5));
    p.drawLine(QPointF(20.5, 8), QPointF(27.5, 8));
}

void open(QPainter& p)
{
    drawFolder(p);
}

void close(QPainter& p)
{
    drawPage(p, QRectF(5, 3, 18, 24));
    drawBadge(p, QPointF(23, 23), 7, QColor(205, 45, 45));
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20.5, 20.5), QPointF(25.5, 25.5));
    p.drawLine(QPointF(25.5, 20.5), QPointF(20.5, 25.5));
}

void excelExport(QPainter& p)
{
    const QRectF sheet(3, 4, 20, 24);
    p.setPen(QPen(QColor(25, 110, 55), 1.4));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.setBrush(QColor(25, 130, 65));
    // The header band ends at y 9. The row lines follow at steps of 5 from there, and the column
    // lines at 9.7 and 16.3 split the 20 wide sheet into thirds.
    p.drawRect(QRectF(3, 4, 20, 5));
    p.setPen(QPen(QColor(25, 130, 65), 1));
    for (qreal y : {14.0, 19.0, 24.0})
        p.drawLine(QPointF(3, y), QPointF(23, y));
    for (qreal x : {9.7, 16.3})
        p.drawLine(QPointF(x, 9), QPointF(x, 28));
    QPolygonF arrow;
    // The shaft lies between y 13 and 19 and the head between 9 and 23, both centred on the tip at
    // 16. The white pen sets the arrow off from the sheet beneath it.
    arrow << QPointF(17, 13) << QPointF(24, 13) << QPointF(24, 9) << QPointF(31, 16)
          << QPointF(24, 23) << QPointF(24, 19) << QPointF(17, 19);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(QColor(230, 120, 20));
    p.drawPolygon(arrow);
}

void exitProgram(QPainter& p)
{
    p.setPen(QPen(outline, 1.2));
    p.setBrush(QColor(120, 80, 45));
    p.drawRect(QRectF(4, 3, 16, 26));
    QPolygonF door;
    // The leaf hangs on the frame's left edge at x 4, and its free edge at 13 sits lower, from 6
    // to 31, so that it seems to swing towards the viewer. The frame is painted first and remains
    // visible on the right.
    door << QPointF(4, 3) << QPointF(13, 6) << QPointF(13, 31) << QPointF(4, 29);
    p.setBrush(QColor(175, 120, 70));
    p.drawPolygon(door);
    p.setBrush(QColor(240, 210, 80));
    p.drawEllipse(QPointF(11, 17), 1.2, 1.2);
    QPolygonF arrow;
    arrow << QPointF(17, 14) << QPointF(23, 14) << QPointF(23, 10) << QPointF(30, 16.5)
          << QPointF(23, 23) << QPointF(23, 19) << QPointF(17, 19);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(QColor(205, 45, 45));
    p.drawPolygon(arrow);
}

void drawLetterBadge(QPainter& p, const QPointF& centre, qreal radius, const QColor& colour,
                     const QString& letter)
{
    drawBadge(p, centre, radius, colour);
    p.setPen(Qt::white);
    p.setFont(symbolFont(radius * 1.5));
    // The letter is centred in the square around the circle, so only centre and radius place it.
    p.drawText(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
               Qt::AlignCenter, letter);
}

void facilityInfo(QPainter& p)
{
    drawDam(p, QRectF(2, 10, 24, 19));
    drawLetterBadge(p, QPointF(24, 8), 7, QColor(40, 100, 190), u"i"_s);
}

void memberList(QPainter& p)
{
    // A small member tree: one root, two branches, leaves below them.
    struct Row
    {
        int depth;
        qreal y;
    };
    // Depth sets the left edge of a row's box, 3 + depth * 7: 3, 10 or 17. The y is the middle of
    // the row.
    const Row rows[] = {{0, 5}, {1, 12}, {2, 19}, {1, 26}};
    p.setPen(QPen(QColor(110, 110, 110), 1));
    // The two upright lines are fixed by hand to fit the rows: the one at x 6 ends at the last row
    // of depth 1, y 26, and the one at x 13 at the row of depth 2, y 19. A change to the rows
    // needs these changed too.
    p.drawLine(QPointF(6, 8), QPointF(6, 26));
    p.drawLine(QPointF(13, 15), QPointF(13, 19));
    for (const Row& row : rows) {
        const qreal x = 3 + row.depth * 7;
        if (row.depth > 0) {
            p.setPen(QPen(QColor(110, 110, 110), 1));
            // The branch starts 4 left of the box, which is exactly on the parent's upright line:
            // 10 - 4 = 6 for depth 1 and 17 - 4 = 13 for depth 2.
            p.drawLine(QPointF(x - 4, row.y), QPointF(x, row.y));
        }
        p.setPen(QPen(outline, 1));
        p.setBrush(row.depth == 0 ? QColor(40, 100, 190) : QColor(150, 190, 235));
        p.drawRect(QRectF(x, row.y - 2.5, 5, 5));
        p.setPen(QPen(QColor(70, 70, 70), 1.6));
        p.drawLine(QPointF(x + 8, row.y), QPointF(30, row.y));
    }
}

void inspectionTimes(QPainter& p)
{
    p.setPen(QPen(outline, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 5, 24, 23));
    p.setBrush(QColor(205, 45, 45));
    p.drawRect(QRectF(3, 5, 24, 6));
    p.setPen(QPen(outline, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 2), QPointF(9, 7));
    p.drawLine(QPointF(21, 2), QPointF(21, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(130, 130, 130));
    // The cells stay inside the sheet: the last column runs from 21.6 to 24.2, short of the right
    // edge at 27, and the last row from 23 to 25.6, short of the bottom at 28.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(6 + col * 5.2, 14 + row * 4.5, 2.6, 2.6));
    p.setPen(QPen(QColor(40, 160, 60), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPolygonF check;
    check << QPointF(16, 22) << QPointF(21, 27) << QPointF(30, 15);
    p.drawPolyline(check);
}

void defectTypes(QPainter& p)
{
    QLinearGradient concrete(0, 4, 32, 28);
    concrete.setColorAt(0, QColor(225, 225, 220));
    concrete.setColorAt(1, QColor(160, 160, 155));
    p.setPen(QPen(outline, 1.2));
    p.setBrush(concrete);
    p.drawRect(QRectF(2, 5, 28, 22));
    QPolygonF crack;
    // The crack begins on the slab's top edge, y 5, and ends on its bottom edge, y 27, so it runs
    // right through.
    crack << QPointF(9, 5) << QPointF(12, 11) << QPointF(9, 15) << QPointF(15, 20)
          << QPointF(13, 27);
    p.setPen(QPen(QColor(30, 30, 30), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(crack);
    p.drawLine(QPointF(12, 11), QPointF(17, 10));
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawLine(QPointF(20, 12), QPointF(27, 12));
    p.drawLine(QPointF(20, 17), QPointF(27, 17));
    p.drawLine(QPointF(20, 22), QPointF(27, 22));
}

// Two stacked pages with a grade badge: the whole evaluation as one book.
void reportBook(QPainter& p)
{
    // The rear page comes first; the front one, 4 to the left and 4 lower, then covers most of it.
    drawPage(p, QRectF(9, 2, 18, 23));
    drawPage(p, QRectF(5, 6, 18, 23));
    p.setPen(QPen(outline, 1.2));
    for (const qreal y : {14.0, 18.0, 22.0})
        p.drawLine(QPointF(8, y), QPointF(17, y));
    drawLetterBadge(p, QPointF(23, 24), 6, QColor(46, 140, 67), u"A"_s);
}

void help(QPainter& p)
{
    drawLetterBadge(p, QPointF(16, 16), 13.5, QColor(40, 100, 190), u"?"_s);
}

void programTile(QPainter& p)
{
    p.setPen(Qt::NoPen);
    QLinearGradient sky(0, 0, 0, 32);
    sky.setColorAt(0, QColor(30, 80, 140));
    sky.setColorAt(1, QColor(90, 150, 210));
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    drawDam(p, QRectF(3, 9, 26, 20));
}

} // namespace

QIcon actionIcon(ActionIcon which)
{
    // There is no default case, so a compiler that checks enum switches can report an enumerator
    // without a picture. A value outside the list falls through to the null icon at the end.
    switch (which) {
    case ActionIcon::NewFacility:
        return makeIcon(newFacility);
    case ActionIcon::Open:
        return makeIcon(open);
    case ActionIcon::Close:
        return makeIcon(close);
    case ActionIcon::ExcelExport:
        return makeIcon(excelExport);
    case ActionIcon::Exit:
        return makeIcon(exitProgram);
    case ActionIcon::FacilityInfo:
        return makeIcon(facilityInfo);
    case ActionIcon::MemberList:
        return makeIcon(memberList);
    case ActionIcon::InspectionTimes:
        return makeIcon(inspectionTimes);
    case ActionIcon::DefectTypes:
        return makeIcon(defectTypes);
    case ActionIcon::Help:
        return makeIcon(help);
    case ActionIcon::About:
        return makeIcon(programTile);
    case ActionIcon::ReportBook:
        return makeIcon(reportBook);
    }
    return {};
}

QIcon extensionIcon(Qt::Orientation orientation)
{
    return makeIcon([orientation](QPainter& p) {
        if (orientation == Qt::Vertical) {
            // Together these map (x, y) to (32 - y, x), so an arrow tip at (14, 16) moves to (16,
            // 14) and points down. Without the shift the turned drawing would lie left of the
            // grid, at negative x.
            p.translate(Grid, 0);
            p.rotate(90);
        }
        QPen pen(QColor(64, 64, 64), 3.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        for (const qreal x : {5.0, 18.0})
            p.drawPolyline(QPolygonF({QPointF(x, 7), QPointF(x + 9, 16), QPointF(x, 25)}));
    });
}

QIcon programIcon()
{
    return makeIcon(programTile);
}

QImage programIconImage(int size)
{
    // Draws directly at the requested size, without an icon or its stored pixmaps in between.
    return render(size, programTile).toImage();
}

QImage aboutPicture()
{
    // The image starts uninitialised; the sky fill below covers all of it, so no separate clearing
    // is needed.
    QImage image(412, 208, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, 0, 208);
    sky.setColorAt(0, QColor(22, 60, 110));
    // The last stop is at 0.7, which is y 145.6; below that the gradient keeps the same colour.
    sky.setColorAt(0.7, QColor(120, 170, 220));
    p.fillRect(image.rect(), sky);

    p.setPen(Qt::NoPen);
    QPolygonF farHills;
    // The hill shapes run down to the bottom edge, so the nearer hills and the water can simply be
    // painted over them.
    farHills << QPointF(0, 128) << QPointF(70, 96) << QPointF(130, 118) << QPointF(200, 84)
             << QPointF(270, 112) << QPointF(340, 80) << QPointF(412, 106) << QPointF(412, 208)
             << QPointF(0, 208);
    p.setBrush(QColor(62, 104, 78));
    p.drawPolygon(farHills);
    QPolygonF nearHills;
    nearHills << QPointF(0, 150) << QPointF(90, 128) << QPointF(180, 146) << QPointF(250, 122)
              << QPointF(330, 140) << QPointF(412, 124) << QPointF(412, 208) << QPointF(0, 208);
    p.setBrush(QColor(44, 84, 58));
    p.drawPolygon(nearHills);

    // The reservoir stands against the upstream face.
    QLinearGradient water(0, 140, 0, 208);
    water.setColorAt(0, QColor(60, 130, 200));
    water.setColorAt(1, QColor(20, 70, 130));
    p.setBrush(water);
    // The right edge at 262 is also the x of the dam's upstream face further down; the two must
    // move together.
    p.drawRect(QRectF(0, 142, 262, 66));
    p.setPen(QPen(QColor(150, 200, 240, 160), 1.2));
    for (int i = 0; i < 6; ++i) {
        const qreal y = 152 + i * 9;
        // The start cycles through 18, 88 and 158. From 158 the second stroke runs from 268 to
        // 298, beyond the water's edge, and is covered by the dam, which therefore has to be
        // painted later.
        const qreal x = 18 + (i % 3) * 70;
        p.drawLine(QPointF(x, y), QPointF(x + 36, y));
        p.drawLine(QPointF(x + 110, y + 4), QPointF(x + 140, y + 4));
    }

    // Downstream river leaving the toe of the dam.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 140, 205));
    QPolygonF river;
    // The river reaches under the toe at x 376; the dam painted next trims it to the sloping face.
    river << QPointF(360, 200) << QPointF(412, 192) << QPointF(412, 208) << QPointF(350, 208);
    p.drawPolygon(river);

    QPolygonF dam;
    dam << QPointF(262, 112) << QPointF(286, 112) << QPointF(376, 208) << QPointF(262, 208);
    QLinearGradient concrete(262, 112, 376, 208);
    concrete.setColorAt(0, QColor(236, 236, 230));
    concrete.setColorAt(1, QColor(150, 150, 144));
    p.setBrush(concrete);
    p.setPen(QPen(QColor(90, 90, 90), 1.2));
    p.drawPolygon(dam);
    // Construction lifts across the dam body.
    p.setPen(QPen(QColor(120, 120, 115, 140), 1));
    for (qreal y = 130; y < 208; y += 16) {
        // Follows the downstream face, which moves 90 to the right over 96 down from (286, 112).
        // At y 130 that gives 286 + 18 * 90 / 96 = 302.875. A change to the dam's corners must be
        // repeated here.
        const qreal right = 286 + (y - 112) * 90.0 / 96.0;
        p.drawLine(QPointF(263, y), QPointF(right, y));
    }
    // Gate house and railing on the crest.
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(200, 200, 194));
    // The house is 12 high from y 100, so it stands on the crest at 112; the roof overhangs it by
    // 2 on both sides.
    p.drawRect(QRectF(265, 100, 16, 12));
    p.setBrush(QColor(160, 60, 50));
    QPolygonF roof;
    roof << QPointF(263, 100) << QPointF(273, 94) << QPointF(283, 100);
    p.drawPolygon(roof);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.drawLine(QPointF(262, 109), QPointF(286, 109));

    // The program's name.
    p.setPen(QColor(0, 0, 0, 90));
    QFont title(u"굴림"_s);
    title.setPixelSize(46);
    title.setBold(true);
    p.setFont(title);
    // A translucent black copy, 2 pixels right and down, is the shadow of the white text that
    // follows. The points give the baseline, not the top of the letters.
    p.drawText(QPointF(24, 66), u"TAVO"_s);
    p.setPen(Qt::white);
    p.drawText(QPointF(22, 64), u"TAVO"_s);

    QFont subtitle(u"굴림"_s);
    subtitle.setPixelSize(19);
    subtitle.setBold(true);
    p.setFont(subtitle);
    p.drawText(QPointF(24, 96), u"댐 상태평가"_s);

    QFont maker(u"굴림"_s);
    maker.setPixelSize(12);
    p.setFont(maker);
    p.setPen(QColor(230, 240, 250));
    p.drawText(QRectF(0, 8, 400, 16), Qt::AlignRight | Qt::AlignVCenter, u"BRANEK"_s);
    // Ends painting explicitly, so that no painter is still active on the image when it is
    // returned.
    p.end();
    return image;
}

} // namespace tavo
