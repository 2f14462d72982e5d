#pragma once

#include <QString>

namespace tavo {

class DbError;
struct FailureText;

enum class MessageKind { Error, Information, Warning, Plain };

// Where message boxes go. The program installs one that shows real boxes;
// tests install one that answers from a script; tavo-cli prints to stderr.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void show(MessageKind kind, const QString& title, const QString& text) = 0;
    // A message with the driver's (or system's) own words behind it, shown on
    // request only; sinks that have no room for them show the text alone.
    virtual void showDetailed(MessageKind kind, const QString& title, const QString& text,
                              const QString& detail)
    {
        Q_UNUSED(detail);
        show(kind, title, text);
    }
    // A Yes/No question; true for Yes.
    virtual bool ask(const QString& title, const QString& text) = 0;
};

// Every message box of the program goes through these functions.
namespace Messages {

// Installs sink (not owned) and returns the one it replaces; nullptr restores
// the default, which writes to the debug log and answers No.
MessageSink* setSink(MessageSink* sink);
MessageSink* sink();

// While it lives, the messages of the calling thread go to sink instead of
// the installed one: work on a thread of its own keeps its messages for the
// window thread to show.
class ThreadSinkScope
{
public:
    explicit ThreadSinkScope(MessageSink* sink);
    ~ThreadSinkScope();
    ThreadSinkScope(const ThreadSinkScope&) = delete;
    ThreadSinkScope& operator=(const ThreadSinkScope&) = delete;

private:
    MessageSink* m_previous;
};

// The caption of boxes whose title the caller does not name.
QString defaultTitle();

void error(const QString& text, const QString& title = defaultTitle());
void information(const QString& text, const QString& title = defaultTitle());
void warning(const QString& text, const QString& title = defaultTitle());
void plain(const QString& text, const QString& title = defaultTitle());
bool question(const QString& title, const QString& text);

// "데이터베이스 오류발생" immediately followed by the error's own text.
void databaseError(const QString& errorText);
// A failed store or read: what it means for the user in Korean (a lock another
// user kept past the wait as the data being in use), the driver's own text
// under the box's details.
void databaseError(const DbError& error, const QString& title = defaultTitle());
// An error box whose detail holds the driver's or system's words.
void failure(const FailureText& failure, const QString& title = defaultTitle());
void failure(MessageKind kind, const FailureText& failure, const QString& title = defaultTitle());

} // namespace Messages

} // namespace tavo
