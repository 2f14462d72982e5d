#pragma once

#include <QString>

namespace tavo {

class DbError;

enum class MessageKind { Error, Information, Warning, Plain };

// Where message boxes go. The program installs one that shows real boxes;
// tests install one that answers from a script; tavo-cli prints to stderr.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void show(MessageKind kind, const QString& title, const QString& text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool ask(const QString& title, const QString& text) = 0;
};

// Every message box of the program goes through these functions.
namespace Messages {

// Installs sink (not owned) and returns the one it replaces; nullptr restores
// the default, which writes to the debug log and answers No.
MessageSink* setSink(MessageSink* sink);
MessageSink* sink();

// The caption of boxes whose title the caller does not name.
QString defaultTitle();

void error(const QString& text, const QString& title = defaultTitle());
void information(const QString& text, const QString& title = defaultTitle());
void warning(const QString& text, const QString& title = defaultTitle());
void plain(const QString& text, const QString& title = defaultTitle());
bool question(const QString& title, const QString& text);

// "데이터베이스 오류발생" immediately followed by the error's own text.
void databaseError(const QString& errorText);
// The same for a failed store; a lock another user kept past the wait is
// reported as the data being in use instead.
void databaseError(const DbError& error);

} // namespace Messages

} // namespace tavo
