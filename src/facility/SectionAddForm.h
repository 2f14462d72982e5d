#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The member dialog: asks for the name and the manual-entry mark of a member
// being added or edited. OK with an empty name refuses and stays open.
class TSectionAddForm : public QDialog
{
    Q_OBJECT
public:
    enum class Mode
    {
        Add,
        Edit
    };

    TSectionAddForm(Mode mode, int level, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    // The level of the node being added or edited.
    int level() const { return m_level; }

    QString name() const;
    void setName(const QString& name);
    bool manual() const;
    void setManual(bool manual);

    QLineEdit* nameEdit() const { return m_name; }
    QCheckBox* manualBox() const { return m_manual; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Mode m_mode;
    int m_level;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_manual = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
