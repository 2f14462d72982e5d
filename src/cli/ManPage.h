#pragma once

#include <QString>
#include <QStringList>

namespace tavo::cli {

// The roff source of tavo-cli's manual page, built into the program so that
// `tavo-cli help COMMAND` needs no installed page.
QString manPageSource();

// The lines of ".SH title" up to the next ".SH", or, with subsection, of
// ".SS subsection" within it up to the next ".SS" or ".SH". Empty when the
// page has no such part.
QStringList manSection(const QString& roff, const QString& title, const QString& subsection = {});

// Roff lines as plain text: requests dropped, text filled into paragraphs
// of at most width characters, ".TP"/".IP" as indented items, ".nf" lines
// kept as they are, font changes removed, "\-" as "-".
QString roffToText(const QStringList& lines, int indent = 0, int width = 78);

// One command's part of the page as plain text: its subsection of COMMANDS,
// then the entries of OPTIONS for those of options (names without "--")
// that its own part does not describe. Empty when the page has no part for
// the command.
QString commandManual(const QString& roff, const QString& command, const QStringList& options);

} // namespace tavo::cli
