/*
 * Presents loaded portfolio rows to Qt views as a read-only table. setRows replaces the whole set
 * in one model reset, and data then answers each role straight from the stored row. Texts, due
 * states and sort dates come from the portfolio functions, while alignment and colours are chosen
 * here. Sorting needs its own role because the displayed texts would not compare as numbers or
 * dates.
 */
#include "evaluation/PortfolioTableUi.h"

#include <QColor>

using namespace Qt::StringLiterals;

namespace tavo {

PortfolioTableModel::PortfolioTableModel(QObject* parent)
    : QAbstractTableModel(parent), m_headers(portfolioHeaders())
{
}

void PortfolioTableModel::setRows(std::vector<PortfolioRow> rows)
{
    // The reset brackets the swap so that views drop their indexes into the old rows; a selection
    // does not survive it.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int PortfolioTableModel::rowCount(const QModelIndex& parent) const
{
    // Cells of a table have no children, so a valid parent reports zero rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PortfolioTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : PortfolioColumn::Count;
}

QVariant PortfolioTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const PortfolioRow& row = m_rows[std::size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return portfolioCell(row, column);
    case facilityRole:
        return row.facilityId;
    case sortRole:
        // A facility without an evaluation sorts as -1, which keeps it apart from a real index of
        // 0.
        if (column == PortfolioColumn::Index)
            return row.evaluated ? row.index : -1.0;
        if (column >= PortfolioColumn::LastRegular || column == PortfolioColumn::LastInspectionEnd) {
            const QDate date = portfolioSortDate(row, column);
            // A facility with nothing due comes after every date due.
            if (!date.isValid() && column >= PortfolioColumn::LastRegular &&
                (column - PortfolioColumn::LastRegular) % 2 == 1)
                return QDate(9999, 12, 31);
            // An empty last-done or end date stays invalid; only the next-due columns get the
            // far-future date.
            return date;
        }
        return portfolioCell(row, column);
    case Qt::BackgroundRole:
        switch (portfolioCellState(row, column)) {
        case DueState::Overdue:
            // QColor ignores the alpha byte of a QRgb and makes the colour opaque, so 0xRRGGBB is
            // enough.
            return QColor(QRgb(overdueRgb));
        case DueState::Soon:
            return QColor(QRgb(dueSoonRgb));
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        if (column == PortfolioColumn::Name || column == PortfolioColumn::ManagingBody ||
            column == PortfolioColumn::LastInspection)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    }
    return {};
}

QVariant PortfolioTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Everything else goes to the base class, which numbers the rows from 1.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace tavo
