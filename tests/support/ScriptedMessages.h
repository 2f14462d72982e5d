#pragma once

#include "common/Messages.h"

#include <QList>
#include <QStringList>

namespace tavo::test {

// Replaces the message boxes while it lives. Every box shown is recorded;
// every question takes the next scripted answer, and a question nobody
// scripted fails the running test (answering No) instead of waiting.
class ScriptedMessages : public MessageSink
{
public:
    struct Shown
    {
        MessageKind kind;
        QString title;
        QString text;
        bool question = false;
        QString detail; // what the box keeps behind its details button
    };

    ScriptedMessages();
    ~ScriptedMessages() override;

    void answer(bool yes) { m_answers << yes; }
    const QList<Shown>& shown() const { return m_shown; }
    QStringList texts() const;
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    int unansweredCount() const { return int(m_answers.size()); }
    void clear() { m_shown.clear(); }

    void show(MessageKind kind, const QString& title, const QString& text) override;
    void showDetailed(MessageKind kind, const QString& title, const QString& text,
                      const QString& detail) override;
    bool ask(const QString& title, const QString& text) override;

private:
    MessageSink* m_previous = nullptr;
    QList<bool> m_answers;
    QList<Shown> m_shown;
};

} // namespace tavo::test
