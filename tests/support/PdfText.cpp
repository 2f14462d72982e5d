/*
 * Runs pdftotext, cuts its output into pages at the form feeds and tidies the lines of each page.
 */
#include "support/PdfText.h"

#include <QProcess>

using namespace Qt::StringLiterals;

namespace tavo::test {

QStringList pdfPages(const QString& path)
{
    QProcess process;
    process.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    // pdftotext ends every page with a form feed, so "a\f\f" splits into three parts; only the
    // last is dropped and the blank second page keeps its place.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString& page : pages) {
        QStringList lines;
        for (const QString& line : page.split(u'\n')) {
            const QString simplified = line.simplified();
            if (!simplified.isEmpty())
                lines << simplified;
        }
        page = lines.join(u'\n');
    }
    return pages;
}

} // namespace tavo::test
