#pragma once

#include <QString>
#include <stdexcept>

namespace tavo {

// A generator or save that refuses to run for a reason the user must be told
// (the text is the program's message). The caller rolls back and shows it.
class EvalRefusal : public std::runtime_error
{
public:
    explicit EvalRefusal(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tavo
