#pragma once

#include "common/Settings.h"

#include <QMainWindow>
#include <memory>

class TMdbDataModule;

class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Loads the settings and opens the database; false when the program must end.
    bool start();

private:
    void shutDown();

    std::unique_ptr<QSettings> m_store;
    TavoSettings m_settings;
    TMdbDataModule* m_dataModule = nullptr;
    bool m_shutDown = false;
};
