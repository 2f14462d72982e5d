#pragma once

#include "evaluation/Forecast.h"
#include "evaluation/Portfolio.h"

#include <QString>

namespace tavo {

// "시설물 현황" as a PDF: A4 landscape, one table of every facility with its
// latest evaluation and the inspections it is due for, overdue dates on red,
// those within 90 days on amber. Returns false with the reason in *error.
bool printPortfolioPdf(const std::vector<PortfolioRow>& rows, const QDate& today,
                       const QString& path, QString* error = nullptr);

// A facility's forecast as a PDF: every node in tree order with its evaluated
// index and grade, the expected index after 1, 5 and 10 years, the
// probability of each grade after 5 years and the year grade D is expected,
// then the rates the forecast used. Returns false with the reason in *error.
bool printForecastPdf(const FacilityForecast& forecast, const QString& facilityName,
                      const QString& path, QString* error = nullptr);

} // namespace tavo
