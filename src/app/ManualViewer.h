#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace tavo {

// How the program shows its manual. The defaults are the real ones; tests
// replace the reader check and the opener to see what would happen.
struct ManualViewer
{
    // The manual's text, shown in the program's help window; empty means
    // Help/Manual.md in the folder of the executable, or the installed one.
    QString markdownPath;
    // The PDF file, opened by the desktop when the text is missing; empty
    // means Help/Manual.pdf in the folder of the executable, or the installed
    // manual.
    QString path;
    std::function<bool()> readerAvailable; // empty: platform::pdfReaderInstalled
    std::function<bool(const QUrl&)> open; // empty: the desktop's default handler
};

QString defaultManualPath();
QString defaultManualMarkdownPath();
// The manual's text as viewer names it.
QString manualMarkdownPath(const ManualViewer& viewer);

// Opens the manual with the desktop's handler for PDF files. Returns false,
// having opened nothing, when the file or a reader for it is missing.
bool showManual(const ManualViewer& viewer);

} // namespace tavo
