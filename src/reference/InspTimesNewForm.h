#pragma once

#include "reference/InspTimes.h"

#include <QDialog>
#include <functional>
#include <QSqlDatabase>

class QDateTimeEdit;
class QLineEdit;
class QPushButton;

// The inspection time dialog: the fields of one inspection time of a
// facility, for a new one or for editing a stored one. It does not store:
// its opener stores fields() after OK.
class TInspectionTimesNewForm : public QDialog
{
    Q_OBJECT
public:
    enum class Mode
    {
        New,
        Edit
    };

    // inspTimeId names the inspection time to edit; it is ignored in new mode.
    TInspectionTimesNewForm(const QSqlDatabase& db, int facilityId, Mode mode = Mode::New,
                            int inspTimeId = -1, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    int inspTimeId() const { return m_inspTimeId; }
    // Edit mode needs an identifier; without one the dialog works as new.
    bool isEditMode() const { return m_mode == Mode::Edit && m_inspTimeId >= 0; }

    tavo::InspectionTimeFields fields() const;

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* typeEdit() const { return m_type; }
    QDateTimeEdit* startEdit() const { return m_start; }
    QDateTimeEdit* endEdit() const { return m_end; }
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
    void prepare();

    QSqlDatabase m_db;
    int m_facilityId;
    Mode m_mode;
    int m_inspTimeId;
    bool m_prepared = false;
    std::function<bool()> m_store;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_type = nullptr;
    QDateTimeEdit* m_start = nullptr;
    QDateTimeEdit* m_end = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
