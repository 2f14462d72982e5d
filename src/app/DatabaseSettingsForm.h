#pragma once

#include "db/DatabaseChoice.h"
#include "db/ServerFailure.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QSettings;
class QSpinBox;
class TMdbDataModule;

// Chooses the database the program works on: the file or the server. OK
// opens the choice on the shared connection (keeping the old one when that
// fails) and stores it; "연결 시험" only tries it. It can also copy the
// current file's data onto the server.
class TDatabaseSettingsForm : public QDialog
{
    Q_OBJECT
public:
    TDatabaseSettingsForm(TMdbDataModule* module, QSettings& store, tavo::PasswordPrompt ask,
                          QWidget* parent = nullptr);

    // The choice as the fields show it.
    tavo::DatabaseChoice choice() const;
    void setChoice(const tavo::DatabaseChoice& choice);

public slots:
    void accept() override;
    void testConnection();
    void copyToServer();

private:
    void browse();
    void updateFields();
    ServerSettings serverFields() const;

    TMdbDataModule* m_module;
    QSettings& m_store;
    tavo::PasswordPrompt m_ask;
    // The server settings the user last reached, with the password typed for them.
    ServerSettings m_reached;

    QRadioButton* m_file = nullptr;
    QRadioButton* m_server = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_browse = nullptr;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_copy = nullptr;
};
