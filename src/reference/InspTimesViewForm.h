#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QPushButton;
class TInspectionTimesNewForm;

namespace tavo {
class GridWidget;
}

// The inspection times of one facility: lists them and creates, edits and
// deletes one at a time. Every change is stored as it is made, so OK and
// Cancel only tell how the window was closed.
class TInspectionTimesViewForm : public QDialog
{
    Q_OBJECT
public:
    enum Column
    {
        ColMark = 0,
        ColName,
        ColType,
        ColStart,
        ColEnd,
        ColId
    };

    // Runs the inspection time dialog and tells whether it ended with OK.
    using DialogRunner = std::function<bool(TInspectionTimesNewForm&)>;

    TInspectionTimesViewForm(const QSqlDatabase& db, int facilityId, QWidget* parent = nullptr);

    int facilityId() const { return m_facilityId; }
    tavo::GridWidget* grid() const { return m_grid; }

    // Replaces the modal run of the dialog (tests answer it here); an empty
    // runner restores exec().
    void setDialogRunner(DialogRunner runner);

public slots:
    // Reads the list again from the database.
    void reload();
    void newInspectionTime();
    // Edit and delete act on the marked row; without one they do nothing.
    void editInspectionTime();
    void deleteInspectionTime();

private:
    void runDialog(TInspectionTimesNewForm& dialog);
    int idOfRow(int row) const;

    QSqlDatabase m_db;
    int m_facilityId;
    DialogRunner m_runner;
    tavo::GridWidget* m_grid = nullptr;
};
