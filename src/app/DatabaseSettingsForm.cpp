/*
 * Lets the user pick a file or a server database, try it, switch to it and copy the file's data to
 * the server. The fields are read through choice() and serverFields(), which testing, accepting
 * and copying all start from. Passwords have no field: m_reached keeps the last login that worked
 * in a test or a copy, and serverFields() adds its password only while the login is unchanged.
 * Testing and copying use connections of their own, so only accept() switches the shared module.
 */
#include "app/DatabaseSettingsForm.h"

#include "common/Messages.h"
#include "common/Settings.h"
#include "db/DataTransfer.h"
#include "db/DbError.h"
#include "db/FailureText.h"
#include "db/MdbDataModule.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace Messages = tavo::Messages;

namespace {

const QString settingsTitle = u"데이터베이스 설정"_s;
const QString testTitle = u"연결 시험"_s;
const QString copyTitle = u"현재 데이터를 서버로 복사"_s;

} // namespace

// The form keeps the module as a plain pointer and the store as a reference, so both must outlive
// it.
TDatabaseSettingsForm::TDatabaseSettingsForm(TMdbDataModule* module, QSettings& store,
                                             tavo::PasswordPrompt ask, QWidget* parent)
    : QDialog(parent), m_module(module), m_store(store), m_ask(std::move(ask))
{
    setObjectName(u"DatabaseSettingsForm"_s);
    setWindowTitle(settingsTitle);

    m_file = new QRadioButton(u"파일"_s, this);
    m_file->setObjectName(u"rbFile"_s);
    m_server = new QRadioButton(u"서버"_s, this);
    m_server->setObjectName(u"rbServer"_s);

    m_path = new QLineEdit(this);
    m_path->setObjectName(u"edtFilePath"_s);
    m_path->setMinimumWidth(320);
    m_browse = new QPushButton(u"찾아보기..."_s, this);
    m_browse->setObjectName(u"btnBrowse"_s);
    // Buttons in a dialog are auto-default unless told otherwise, and Enter could then press this
    // one; the form's other buttons are set the same way, which leaves Enter to OK.
    m_browse->setAutoDefault(false);
    connect(m_browse, &QPushButton::clicked, this, &TDatabaseSettingsForm::browse);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_browse);

    m_host = new QLineEdit(this);
    m_host->setObjectName(u"edtHost"_s);
    m_port = new QSpinBox(this);
    m_port->setObjectName(u"spnPort"_s);
    m_port->setRange(1, 65535);
    m_port->setGroupSeparatorShown(false);
    m_user = new QLineEdit(this);
    m_user->setObjectName(u"edtUser"_s);
    m_user->setPlaceholderText(u"비워 두면 시스템 로그인 이름"_s);

    auto* fileBox = new QFormLayout;
    fileBox->addRow(u"파일 경로:"_s, pathRow);
    auto* serverBox = new QFormLayout;
    serverBox->addRow(u"호스트:"_s, m_host);
    serverBox->addRow(u"포트:"_s, m_port);
    serverBox->addRow(u"로그인 이름:"_s, m_user);

    auto* group = new QGroupBox(u"사용할 데이터베이스"_s, this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_file);
    auto* fileIndent = new QHBoxLayout;
    fileIndent->addSpacing(20);
    fileIndent->addLayout(fileBox);
    groupLayout->addLayout(fileIndent);
    groupLayout->addWidget(m_server);
    auto* serverIndent = new QHBoxLayout;
    serverIndent->addSpacing(20);
    serverIndent->addLayout(serverBox);
    groupLayout->addLayout(serverIndent);

    m_test = new QPushButton(testTitle, this);
    m_test->setObjectName(u"btnTest"_s);
    m_test->setAutoDefault(false);
    connect(m_test, &QPushButton::clicked, this, &TDatabaseSettingsForm::testConnection);
    m_copy = new QPushButton(u"현재 데이터를 서버로 복사..."_s, this);
    m_copy->setObjectName(u"btnCopyToServer"_s);
    m_copy->setAutoDefault(false);
    // Only the file's data is copied; the server's is already there.
    m_copy->setEnabled(m_module->sharedKind() == 0);
    connect(m_copy, &QPushButton::clicked, this, &TDatabaseSettingsForm::copyToServer);
    auto* tools = new QHBoxLayout;
    tools->addWidget(m_test);
    tools->addWidget(m_copy);
    tools->addStretch();

    auto* ok = new QPushButton(u"확 인(&O)"_s, this);
    ok->setObjectName(u"btnOK"_s);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"취 소(&C)"_s, this);
    cancel->setObjectName(u"btnCancel"_s);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TDatabaseSettingsForm::accept);
    connect(cancel, &QPushButton::clicked, this, &TDatabaseSettingsForm::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(tools);
    layout->addStretch();
    layout->addLayout(buttons);

    // One connection is enough: the radio buttons exclude each other, so choosing either one
    // toggles the file button.
    connect(m_file, &QRadioButton::toggled, this, &TDatabaseSettingsForm::updateFields);

    // The database in use, as it was opened.
    tavo::DatabaseChoice current;
    // Any kind other than 1 is shown as the file.
    current.kind = m_module->sharedKind() == 1 ? 1 : 0;
    current.filePath = m_module->databasePath();
    current.server = m_module->serverSettings();
    // Starting from the settings in use lets their password be used again as long as the login
    // fields stay as they are.
    m_reached = current.server;
    setChoice(current);
}

void TDatabaseSettingsForm::setChoice(const tavo::DatabaseChoice& choice)
{
    (choice.kind == 1 ? m_server : m_file)->setChecked(true);
    m_path->setText(QDir::toNativeSeparators(choice.filePath));
    m_host->setText(choice.server.host);
    m_port->setValue(choice.server.port);
    m_user->setText(choice.server.user);
    // Called directly because toggled is not emitted when the file button's state stays the same,
    // as when the server is chosen on a new form where neither button was checked.
    updateFields();
}

// Starts from the module's settings so that whatever has no field here is carried along, then
// overwrites host, port and user. The password is emptied first and restored only if sameLogin
// matches m_reached, so one typed for an earlier login is not sent along with a changed one.
ServerSettings TDatabaseSettingsForm::serverFields() const
{
    ServerSettings server = m_module->serverSettings();
    server.host = m_host->text().trimmed();
    server.port = m_port->value();
    server.user = m_user->text().trimmed();
    server.password.clear();
    if (tavo::sameLogin(server, m_reached))
        server.password = m_reached.password;
    return server;
}

// Returns both the file path and the server settings, whichever button is checked, so the side not
// in use is kept in the choice too. An empty path field leaves filePath as DatabaseChoice
// initialises it. The path is shown with the platform's separators and converted back here.
tavo::DatabaseChoice TDatabaseSettingsForm::choice() const
{
    tavo::DatabaseChoice choice;
    choice.kind = m_server->isChecked() ? 1 : 0;
    const QString path = m_path->text().trimmed();
    if (!path.isEmpty())
        choice.filePath = QDir::fromNativeSeparators(path);
    choice.server = serverFields();
    return choice;
}

// Disabled fields keep their text, so switching back and forth loses nothing.
void TDatabaseSettingsForm::updateFields()
{
    const bool file = m_file->isChecked();
    m_path->setEnabled(file);
    m_browse->setEnabled(file);
    m_host->setEnabled(!file);
    m_port->setEnabled(!file);
    m_user->setEnabled(!file);
}

void TDatabaseSettingsForm::browse()
{
    const QString path = QFileDialog::getOpenFileName(this, u"데이터베이스 파일"_s, m_path->text(),
                                                      u"데이터베이스 파일 (*.db);;모든 파일 (*)"_s);
    // The path is empty when the file dialog was cancelled; the field then keeps its text.
    if (!path.isEmpty())
        m_path->setText(QDir::toNativeSeparators(path));
}

void TDatabaseSettingsForm::testConnection()
{
    const tavo::DatabaseChoice tried = choice();
    // A module of its own makes the attempt, so the shared connection is not involved; it is gone
    // when the method returns.
    TMdbDataModule probe;
    probe.setServerSettings(m_reached);
    if (!probe.switchTo(tried, m_ask)) {
        Messages::failure({tavo::connectionFailedText(probe.lastError()), probe.lastErrorDetail()},
                          testTitle);
        return;
    }
    // Taken from the probe rather than from tried, which was fixed before any password was asked
    // for. A later OK or copy with the same login can then use it again.
    if (tried.kind == 1)
        m_reached = probe.serverSettings();
    Messages::information(u"연결되었습니다: %1"_s.arg(probe.description()), testTitle);
}

void TDatabaseSettingsForm::accept()
{
    const tavo::DatabaseChoice chosen = choice();
    // Switching comes before saving, so a choice that could not be opened is not stored, and the
    // dialog closes only after both steps.
    if (!m_module->switchTo(chosen, m_ask)) {
        // The connection in use stays open; the user may correct the fields.
        Messages::failure(
            {tavo::connectionFailedText(m_module->lastError()), m_module->lastErrorDetail()},
            settingsTitle);
        return;
    }
    tavo::saveDatabaseChoice(m_store, chosen);
    QDialog::accept();
}

// Opens a separate connection to the server in the fields, looks at what is there, asks for
// consent, and only then transfers the data. A failure or a refusal at any step ends the method
// with the form still open.
void TDatabaseSettingsForm::copyToServer()
{
    ServerSettings server = serverFields();
    tavo::TransferTarget target;
    QString error;
    QString detail;
    if (!target.openServer(server, m_ask, error, &detail)) {
        Messages::failure({tavo::connectionFailedText(error), detail}, copyTitle);
        return;
    }
    // Set only after the server was reached, and before the question, so the login is remembered
    // even if the user then declines to copy.
    m_reached = server;
    const QString source = m_module->description();
    const QString where = tavo::describeDatabase(1, {}, server);
    tavo::DatabaseContents present;
    try {
        present = tavo::databaseContents(target.db());
    } catch (const tavo::DbError& e) {
        Messages::databaseError(e, copyTitle);
        return;
    }
    // The wording depends on present.isEmpty(), and so does the flag given to transferData below.
    // Replacing is therefore requested only after the user has been shown how much would be
    // deleted; keep the two in step.
    const QString question =
        present.isEmpty()
            ? u"현재 데이터(%1)를 서버 %2에 복사합니다.\n계속하시겠습니까?"_s.arg(source, where)
            : u"서버 %1에 있는 시설물 %2개와 그 밖의 모든 자료(모두 %3행)를 지우고\n"
              "현재 데이터(%4)로 바꿉니다.\n계속하시겠습니까?"_s.arg(where)
                  .arg(present.facilities)
                  .arg(present.rows)
                  .arg(source);
    if (!Messages::question(copyTitle, question))
        return;

    QProgressDialog progress(u"데이터를 복사하고 있습니다..."_s, u"취소"_s, 0, 1, this);
    progress.setObjectName(u"dlgCopyProgress"_s);
    progress.setWindowTitle(copyTitle);
    progress.setWindowModality(Qt::WindowModal);
    // Shows the dialog at once instead of after Qt's default delay.
    progress.setMinimumDuration(0);
    // By default the dialog would reset and hide itself on reaching its maximum; with both
    // settings off it stays until close() is called.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    std::vector<tavo::TableCount> counts;
    try {
        counts = tavo::transferData(m_module->sharedConnection(), target.db(), !present.isEmpty(),
                                    [&progress](const QString& table, qint64 done, qint64 total) {
                                        // A total of 0 becomes 1, because a range from 0 to 0
                                        // would turn the bar into a busy indicator.
                                        progress.setMaximum(int(std::max<qint64>(total, 1)));
                                        if (!table.isEmpty())
                                            progress.setLabelText(u"%1 복사 중..."_s.arg(table));
                                        // On a modal progress dialog setValue also processes
                                        // events, which is how a click on the cancel button gets
                                        // noticed before wasCanceled() is read. The returned false
                                        // tells transferData that the user has cancelled.
                                        progress.setValue(int(done));
                                        return !progress.wasCanceled();
                                    });
    } catch (const tavo::TransferRefused& refused) {
        progress.close();
        Messages::error(refused.text() + u"\n서버의 자료는 바뀌지 않았습니다."_s, copyTitle);
        return;
    } catch (const tavo::DbError& e) {
        // Closed before the message appears, so the two modal windows are not open together.
        progress.close();
        const tavo::FailureText cause = tavo::describeDbFailure(e);
        Messages::failure({u"복사하지 못했습니다. 서버의 자료는 바뀌지 않았습니다.\n"_s + cause.text,
                           cause.detail},
                          copyTitle);
        return;
    }
    progress.close();
    qint64 rows = 0;
    for (const tavo::TableCount& count : counts)
        rows += count.rows;
    Messages::information(u"현재 데이터를 서버 %1에 복사했습니다: 테이블 %2개, 모두 %3행.\n"
                          "서버를 쓰려면 '서버'를 고르고 확인을 누르십시오."_s.arg(where)
                              .arg(counts.size())
                              .arg(rows),
                          copyTitle);
    // Only preselects the server in the form; the program goes on using the file until the user
    // presses OK.
    m_server->setChecked(true);
}
