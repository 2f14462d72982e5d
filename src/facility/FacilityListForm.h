#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QPushButton;

namespace tavo {
class GridWidget;
}

// The list of registered facilities: picks the facility to open and deletes
// a facility with everything stored for it.
class TFacilityListForm : public QDialog
{
    Q_OBJECT
public:
    // The grid's columns.
    enum Column
    {
        ColMark = 0,
        ColName,
        ColType,
        ColRegDate,
        ColId
    };

    explicit TFacilityListForm(const QSqlDatabase& db, QWidget* parent = nullptr);

    // The FCLT_ID of the marked row, the one open and delete act on; -1 when
    // no row is marked.
    int selectedFacilityId() const;

    tavo::GridWidget* grid() const { return m_grid; }

public slots:
    // Reads the list again from the database.
    void reload();
    // Open, OK and a double-click: end with OK when a row is marked.
    void openSelected();
    void deleteSelected();

private:
    bool refuseWithoutMark() const;

    QSqlDatabase m_db;
    tavo::GridWidget* m_grid = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
