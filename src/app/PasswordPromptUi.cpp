/*
 * Asks for a password in a modal dialog labelled with the login that describeDatabase builds, with
 * a line about the refusal put first when the last attempt failed.
 */
#include "app/PasswordPromptUi.h"

#include "db/DatabaseChoice.h"

#include <QInputDialog>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace tavo {

std::optional<QString> askServerPassword(QWidget* parent, const ServerSettings& server, bool refused)
{
    const QString login = describeDatabase(1, {}, server);
    QString label = u"%1의 암호:"_s.arg(login);
    if (refused)
        label = u"암호가 맞지 않습니다.\n"_s + label;
    bool ok = false;
    const QString password =
        QInputDialog::getText(parent, u"서버 암호"_s, label, QLineEdit::Password, QString(), &ok);
    // An empty text comes back both from Cancel and from an empty password, so only ok tells them
    // apart.
    if (!ok)
        return std::nullopt;
    return password;
}

} // namespace tavo
