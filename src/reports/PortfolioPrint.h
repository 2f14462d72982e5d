#pragma once

#include "evaluation/Portfolio.h"

#include <QString>

namespace tavo {

// "시설물 현황" as a PDF: A4 landscape, one table of every facility with its
// latest evaluation and the inspections it is due for, overdue dates on red,
// those within 90 days on amber. Returns false with the reason in *error.
bool printPortfolioPdf(const std::vector<PortfolioRow>& rows, const QDate& today,
                       const QString& path, QString* error = nullptr);

} // namespace tavo
