#pragma once

#include "evaluation/Portfolio.h"

#include <QAbstractTableModel>

namespace tavo {

// The portfolio as a table: one row per facility, the columns of
// PortfolioColumn. Sorting goes by sortRole (dates as dates, the index as a
// number); a due date that has passed is tinted red, one within 90 days amber.
class PortfolioTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int sortRole = Qt::UserRole;
    static constexpr int facilityRole = Qt::UserRole + 1;

    explicit PortfolioTableModel(QObject* parent = nullptr);

    void setRows(std::vector<PortfolioRow> rows);
    const std::vector<PortfolioRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<PortfolioRow> m_rows;
    QStringList m_headers;
};

} // namespace tavo
