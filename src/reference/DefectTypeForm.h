#pragma once

#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class TDefectTypeNewForm;

namespace tavo {
class GridWidget;
}

// The catalogue of defect types shared by all facilities: lists them and
// creates, edits and deletes one at a time. Every change is stored as it is
// made, so OK and Cancel only tell how the window was closed.
class TDefectTypeForm : public QDialog
{
    Q_OBJECT
public:
    enum Column
    {
        ColMark = 0,
        ColName,
        ColUnit,
        ColEvalType,
        ColId
    };

    // Runs the defect type dialog and tells whether it ended with OK.
    using DialogRunner = std::function<bool(TDefectTypeNewForm&)>;

    explicit TDefectTypeForm(const QSqlDatabase& db, QWidget* parent = nullptr);

    tavo::GridWidget* grid() const { return m_grid; }

    // Replaces the modal run of the dialog (tests answer it here); an empty
    // runner restores exec().
    void setDialogRunner(DialogRunner runner);

public slots:
    // Reads the list again from the database.
    void reload();
    void newDefectType();
    // Edit and delete act on the marked row; without one they do nothing.
    void editDefectType();
    void deleteDefectType();

private:
    bool runDialog(TDefectTypeNewForm& dialog);
    void storeOnOk(TDefectTypeNewForm& dialog);
    int idOfRow(int row) const;

    QSqlDatabase m_db;
    DialogRunner m_runner;
    tavo::GridWidget* m_grid = nullptr;
};
