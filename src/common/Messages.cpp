/*
 * Routes each message to a sink: the calling thread's own, else the installed one, else the log.
 * The message functions look the sink up through sink() at every call, so a change takes effect
 * with the next message. A DbError is first turned into a FailureText, whose detail decides
 * between show() and showDetailed().
 */
#include "common/Messages.h"

#include "db/DbError.h"
#include "db/FailureText.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace tavo::Messages {

namespace {

// Answers No without waiting, so a question does not block where no sink is installed.
class LogSink : public MessageSink
{
public:
    void show(MessageKind, const QString& title, const QString& text) override
    {
        qWarning().noquote() << title << text;
    }
    void showDetailed(MessageKind, const QString& title, const QString& text,
                      const QString& detail) override
    {
        qWarning().noquote() << title << text << detail;
    }
    bool ask(const QString& title, const QString& text) override
    {
        qWarning().noquote() << title << text << "-> No";
        return false;
    }
};

LogSink g_logSink;
MessageSink* g_sink = nullptr;
thread_local MessageSink* t_sink = nullptr;

} // namespace

// Returns null when the default was in use; handing that result back to setSink() restores the
// default.
MessageSink* setSink(MessageSink* sink)
{
    MessageSink* previous = g_sink;
    g_sink = sink;
    return previous;
}

MessageSink* sink()
{
    if (t_sink)
        return t_sink;
    return g_sink ? g_sink : &g_logSink;
}

// Remembers the thread's earlier sink, so scopes can nest. A null sink sends the thread's messages
// to the installed one meanwhile.
ThreadSinkScope::ThreadSinkScope(MessageSink* sink) : m_previous(t_sink)
{
    t_sink = sink;
}

ThreadSinkScope::~ThreadSinkScope()
{
    t_sink = m_previous;
}

QString defaultTitle()
{
    return u"TAVO"_s;
}

void error(const QString& text, const QString& title)
{
    sink()->show(MessageKind::Error, title, text);
}

void information(const QString& text, const QString& title)
{
    sink()->show(MessageKind::Information, title, text);
}

void warning(const QString& text, const QString& title)
{
    sink()->show(MessageKind::Warning, title, text);
}

void plain(const QString& text, const QString& title)
{
    sink()->show(MessageKind::Plain, title, text);
}

bool question(const QString& title, const QString& text)
{
    return sink()->ask(title, text);
}

void databaseError(const QString& errorText)
{
    error(u"데이터베이스 오류발생"_s + errorText);
}

void databaseError(const DbError& error, const QString& title)
{
    failure(describeDbFailure(error), title);
}

void failure(const FailureText& failure, const QString& title)
{
    // Qualified because the parameter named failure hides the functions of that name.
    Messages::failure(MessageKind::Error, failure, title);
}

void failure(MessageKind kind, const FailureText& failure, const QString& title)
{
    if (failure.detail.isEmpty())
        sink()->show(kind, title, failure.text);
    else
        sink()->showDetailed(kind, title, failure.text, failure.detail);
}

} // namespace tavo::Messages
