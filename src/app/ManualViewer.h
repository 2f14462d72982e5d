#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace tavo {

// How the program shows its manual. The defaults are the real ones; tests
// replace the reader check and the opener to see what would happen.
struct ManualViewer
{
    // The PDF file; empty means Help/Manual.pdf in the folder of the executable,
    // or the installed manual.
    QString path;
    std::function<bool()> readerAvailable; // empty: platform::pdfReaderInstalled
    std::function<bool(const QUrl&)> open; // empty: the desktop's default handler
};

QString defaultManualPath();

// Opens the manual with the desktop's handler for PDF files. Returns false,
// having opened nothing, when the file or a reader for it is missing.
bool showManual(const ManualViewer& viewer);

} // namespace tavo
