#pragma once

#include "db/MdbDataModule.h"

#include <QString>
#include <optional>

class QWidget;

namespace tavo {

// Asks for the password of a server login in a password field. What is typed
// is returned to the caller only; nothing keeps or shows it.
std::optional<QString> askServerPassword(QWidget* parent, const ServerSettings& server, bool refused);

} // namespace tavo
