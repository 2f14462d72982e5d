#pragma once

#include <QWidget>

class TMainForm;

// Stands in the main window's child frame for the evaluation workspace until
// that window exists: it names the open facility and, like the workspace,
// closes the facility when it is closed.
class TWorkspacePlaceholderWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TWorkspacePlaceholderWidget(TMainForm& mainForm, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TMainForm& m_mainForm;
};
