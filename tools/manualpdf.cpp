// Renders the user manual (Markdown) into the PDF that the program's help
// action opens: manualpdf SOURCE.md OUTPUT.pdf
#include "app/ManualPictures.h"
#include "common/Fonts.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextStream>
#include <QTextTable>

using namespace Qt::StringLiterals;

namespace {

// Markdown tables come out cramped and without rules; give them padding,
// thin borders and a shaded header row.
void styleTables(QTextDocument& document)
{
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        format.setCellPadding(4);
        format.setCellSpacing(0);
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setBorderBrush(QColor(120, 120, 120));
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setHeaderRowCount(1);
        table->setFormat(format);
        for (int column = 0; column < table->columns(); ++column) {
            QTextTableCell cell = table->cellAt(0, column);
            QTextCharFormat header = cell.format();
            header.setBackground(QColor(225, 232, 242));
            header.setFontWeight(QFont::Bold);
            cell.setFormat(header);
            QTextCursor cursor = cell.firstCursorPosition();
            cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(header);
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // Runs during the build, where there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);

    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        err << "usage: manualpdf SOURCE.md OUTPUT.pdf\n";
        return 2;
    }
    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        err << "cannot read " << args.at(1) << '\n';
        return 2;
    }
    const QString markdown = QString::fromUtf8(source.readAll());

    tavo::installKoreanFontSubstitutes();
    QTextDocument document;
    QFont font(u"굴림"_s);
    font.setPointSizeF(10.5);
    document.setDefaultFont(font);
    // Pictures are named relative to the manual's own folder.
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(args.at(1)).absolutePath() + u'/'));
    document.setMarkdown(markdown);
    styleTables(document);
    // A picture the text names and the build did not draw fails the manual.
    const QStringList missing = tavo::fitManualPictures(document, 560);
    if (!missing.isEmpty()) {
        err << "the manual names pictures that cannot be read: " << missing.join(u", "_s) << '\n';
        return 2;
    }

    QSaveFile output(args.at(2));
    if (!output.open(QIODevice::WriteOnly)) {
        err << "cannot write " << args.at(2) << '\n';
        return 2;
    }
    {
        QPdfWriter writer(&output);
        writer.setTitle(u"TAVO 댐 상태평가 사용 설명서"_s);
        writer.setCreator(u"BRANEK TAVO"_s);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
        document.print(&writer);
    }
    if (!output.commit()) {
        err << "cannot write " << args.at(2) << '\n';
        return 2;
    }
    return 0;
}
