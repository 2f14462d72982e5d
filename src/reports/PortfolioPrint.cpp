/*
 * Turns portfolio rows and facility forecasts into PDF files by composing one HTML string and
 * letting QTextDocument lay it out. Each of the two print functions adds a heading, a header row
 * and one table row per facility or node, then hands the finished HTML to writePdf, which sets up
 * the printer and decides success. Names, cell values and rate lines are escaped as they are
 * added, so a "<" in a name prints as itself instead of opening a tag.
 */
#include "reports/PortfolioPrint.h"

#include "common/Fonts.h"
#include "evaluation/Portfolio.h"

#include <QColor>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// The HTML on A4 landscape pages in a PDF file.
bool writePdf(const QString& html, const QString& title, const QString& path, QString* error)
{
    installKoreanFontSubstitutes();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    printer.setDocName(title);
    QTextDocument document;
    QFont font(u"굴림"_s);
    font.setPointSizeF(7);
    document.setDefaultFont(font);
    document.setHtml(html);
    document.print(&printer);
    // QTextDocument::print() returns nothing, so success is read off the disk: the path must hold
    // a regular file of at least one byte.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        if (error)
            *error = u"PDF 파일을 만들 수 없습니다: "_s + path;
        return false;
    }
    return true;
}

QString headerRow(const QStringList& headers)
{
    QString html = u"<tr>"_s;
    for (const QString& header : headers)
        html += u"<th>"_s + header.toHtmlEscaped() + u"</th>"_s;
    return html + u"</tr>"_s;
}

const QString tableStart =
    QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\">");

} // namespace

bool printPortfolioPdf(const std::vector<PortfolioRow>& rows, const QDate& today,
                       const QString& path, QString* error)
{
    QString html = u"<h3>시설물 현황</h3><p>기준일 %1 · 시설물 %2개</p>"_s.arg(
        today.toString(u"yyyy.MM.dd"_s), QString::number(rows.size()));
    html += tableStart + headerRow(portfolioHeaders());
    for (const PortfolioRow& row : rows) {
        html += u"<tr>"_s;
        // Headings and cells are matched by position alone, so column c here has to mean what
        // entry c of portfolioHeaders() names.
        for (int c = 0; c < PortfolioColumn::Count; ++c) {
            QString tint;
            // The state stays in scope for the else branch, so each cell is judged once; a state
            // other than these two leaves tint empty and the cell uncoloured.
            if (const DueState state = portfolioCellState(row, c); state == DueState::Overdue)
                tint = QColor(QRgb(overdueRgb)).name();
            else if (state == DueState::Soon)
                tint = QColor(QRgb(dueSoonRgb)).name();
            html += tint.isEmpty() ? u"<td>"_s : u"<td bgcolor=\"%1\">"_s.arg(tint);
            html += portfolioCell(row, c).toHtmlEscaped() + u"</td>"_s;
        }
        html += u"</tr>"_s;
    }
    html += u"</table>"_s;
    return writePdf(html, u"시설물 현황"_s, path, error);
}

bool printForecastPdf(const FacilityForecast& forecast, const QString& facilityName,
                      const QString& path, QString* error)
{
    const QDate origin = forecast.origin();
    // The two-argument arg() fills both places in one pass, so a facility name containing "%2" is
    // not expanded by the date.
    QString html = u"<h3>상태 예측 - %1</h3><p>기준 점검 시작일 %2</p>"_s.arg(
        facilityName.toHtmlEscaped(),
        origin.isValid() ? origin.toString(u"yyyy.MM.dd"_s) : u"없음"_s);
    html += tableStart + headerRow({u"이름"_s, u"평가지수"_s, u"등급"_s, u"1년 뒤"_s,
                                    u"5년 뒤"_s, u"10년 뒤"_s, u"5년 뒤 A"_s, u"B"_s, u"C"_s,
                                    u"D"_s, u"E"_s, u"D등급 도달 예상"_s});
    // The loop below takes its bound from in5 and uses the same i in all three, so at() has to
    // return equally long lists in the same node order for each year.
    const std::vector<ForecastNode> in1 = forecast.at(1);
    const std::vector<ForecastNode> in5 = forecast.at(5);
    const std::vector<ForecastNode> in10 = forecast.at(10);
    const auto number = [](double value) { return QString::number(value, 'f', 2); };
    for (std::size_t i = 0; i < in5.size(); ++i) {
        const ForecastNode& n = in5[i];
        // One wide space more than the level: level 0 is indented by one, level 2 by three.
        QStringList cells{QString(u"\u3000"_s).repeated(n.level + 1) + n.name};
        if (n.known) {
            cells << number(n.index) << n.grade << number(in1[i].expectedIndex)
                  << number(n.expectedIndex) << number(in10[i].expectedIndex);
            // Fractions become percentages with one decimal: 0.125 prints as "12.5 %".
            for (double p : n.probabilities)
                cells << QString::number(p * 100, 'f', 1) + u" %"_s;
        } else {
            // Ten blanks replace the five values and the five grade probabilities, so the row
            // keeps the twelve cells of the header: name, ten, year.
            for (int c = 0; c < 10; ++c)
                cells << QString();
        }
        cells << (n.yearD ? QString::number(*n.yearD) : QString());
        html += u"<tr>"_s;
        for (const QString& cell : cells)
            html += u"<td>"_s + cell.toHtmlEscaped() + u"</td>"_s;
        html += u"</tr>"_s;
    }
    html += u"</table><p>"_s;
    for (const QString& line : forecast.rates().describe())
        html += line.toHtmlEscaped() + u"<br>"_s;
    html += u"</p>"_s;
    return writePdf(html, u"상태 예측"_s, path, error);
}

} // namespace tavo
