#pragma once

#include "common/Messages.h"

namespace tavo {

// Shows the program's messages in modal boxes over the active window.
class MessageBoxSink : public MessageSink
{
public:
    void show(MessageKind kind, const QString& title, const QString& text) override;
    // The detail goes behind the box's details button, not into its text.
    void showDetailed(MessageKind kind, const QString& title, const QString& text,
                      const QString& detail) override;
    bool ask(const QString& title, const QString& text) override;
};

} // namespace tavo
