#pragma once

#include <QString>
#include <QStringList>

namespace tavo::test {

// The pages of a PDF file as pdftotext reads them, each line with its blanks
// collapsed and empty lines dropped; empty when the file cannot be read.
QStringList pdfPages(const QString& path);

} // namespace tavo::test
