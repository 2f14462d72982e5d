#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

class QWidget;

namespace tavo {

// Asks where to save a file, offering suggested (a full path); empty when the
// user cancels.
using SaveFileQuestion = std::function<QString(QWidget* parent, const QString& suggested)>;

// The save dialog of "평가보고서 출력", for PDF files.
QString askBookFile(QWidget* parent, const QString& suggested);

// "평가보고서 출력" on the workspace's facility and selected inspection time
// (inspTimeId < 0: none selected, which shows the workspace's
// no-inspection-time message). Asks for the file, default
// "<dam>_<inspection time>_평가보고서.pdf" in the user's documents, and draws
// the book with a progress dialog whose cancel leaves no file. Tells the
// user where the book went, or why there is none. Returns the path written,
// empty when nothing was written.
QString printEvaluationBook(QWidget* parent, const QSqlDatabase& db, int facilityId,
                            int inspTimeId, const QString& damName,
                            const QString& inspectionName, const SaveFileQuestion& askFile);

} // namespace tavo
