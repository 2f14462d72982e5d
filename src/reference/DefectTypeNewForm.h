#pragma once

#include "reference/DefectTypes.h"

#include <QDialog>
#include <functional>
#include <QSqlDatabase>

class QComboBox;
class QLineEdit;
class QPushButton;

// The defect type dialog: the fields of one defect type, for a new one or for
// editing a stored one. It does not store: its opener stores fields() after OK.
class TDefectTypeNewForm : public QDialog
{
    Q_OBJECT
public:
    enum class Mode
    {
        New,
        Edit
    };

    // defectTypeId names the defect type to edit; it is ignored in new mode.
    TDefectTypeNewForm(const QSqlDatabase& db, Mode mode = Mode::New, int defectTypeId = -1,
                       QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    int defectTypeId() const { return m_defectTypeId; }
    // Edit mode needs an identifier; without one the dialog works as new.
    bool isEditMode() const { return m_mode == Mode::Edit && m_defectTypeId >= 0; }

    // evalType is empty while no evaluation type is selected.
    tavo::DefectTypeFields fields() const;

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* unitEdit() const { return m_unit; }
    QComboBox* evalTypeBox() const { return m_evalType; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Stores the fields when OK has validated them; false (having said why)
    // keeps the dialog open with everything typed, to try again or cancel.
    void setStore(std::function<bool()> store) { m_store = std::move(store); }

public slots:
    // Validates and stores; closes with OK only when both succeed.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSqlDatabase m_db;
    Mode m_mode;
    int m_defectTypeId;
    bool m_prepared = false;
    std::function<bool()> m_store;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_unit = nullptr;
    QComboBox* m_evalType = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
