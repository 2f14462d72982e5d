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

bool printPortfolioPdf(const std::vector<PortfolioRow>& rows, const QDate& today,
                       const QString& path, QString* error)
{
    installKoreanFontSubstitutes();
    QString html = u"<h3>시설물 현황</h3><p>기준일 %1 · 시설물 %2개</p>"_s.arg(
        today.toString(u"yyyy.MM.dd"_s), QString::number(rows.size()));
    html += u"<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>"_s;
    for (const QString& header : portfolioHeaders())
        html += u"<th>"_s + header.toHtmlEscaped() + u"</th>"_s;
    html += u"</tr>"_s;
    for (const PortfolioRow& row : rows) {
        html += u"<tr>"_s;
        for (int c = 0; c < PortfolioColumn::Count; ++c) {
            QString tint;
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

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    printer.setDocName(u"시설물 현황"_s);
    QTextDocument document;
    QFont font(u"굴림"_s);
    font.setPointSizeF(7);
    document.setDefaultFont(font);
    document.setHtml(html);
    document.print(&printer);
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        if (error)
            *error = u"PDF 파일을 만들 수 없습니다: "_s + path;
        return false;
    }
    return true;
}

} // namespace tavo
