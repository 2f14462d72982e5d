#pragma once

#include <QIODevice>
#include <QString>
#include <functional>

namespace tavo {

// Writes a file whole or not at all. write() fills a temporary file in the
// folder of path; the temporary file replaces path only when write() returns
// true and every byte was written. On any failure, or when the program is
// stopped halfway, path keeps what it held before and no temporary file is
// left behind. Returns false with the reason in *error.
//
// What is not an output's to replace is refused before anything is written,
// with checkOutputPath's message: a folder, a pipe, device or socket, a
// database this process has open, and templatePath (the file the output is
// made from, when there is one). A link to a regular file is written through.
bool writeFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write,
                         QString* error = nullptr, const QString& templatePath = {});

} // namespace tavo
