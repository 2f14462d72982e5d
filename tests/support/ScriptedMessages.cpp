/*
 * Installs itself as the message sink and puts the earlier sink back on destruction, so nested
 * instances must end in reverse order. Boxes and questions share one list; answers are used first
 * in, first out.
 */
#include "support/ScriptedMessages.h"

#include <QTest>

namespace tavo::test {

ScriptedMessages::ScriptedMessages()
{
    m_previous = Messages::setSink(this);
}

ScriptedMessages::~ScriptedMessages()
{
    Messages::setSink(m_previous);
}

QStringList ScriptedMessages::texts() const
{
    QStringList list;
    for (const Shown& s : m_shown)
        list << s.text;
    return list;
}

void ScriptedMessages::show(MessageKind kind, const QString& title, const QString& text)
{
    m_shown.append({kind, title, text, false});
}

void ScriptedMessages::showDetailed(MessageKind kind, const QString& title, const QString& text,
                                    const QString& detail)
{
    m_shown.append({kind, title, text, false, detail});
}

bool ScriptedMessages::ask(const QString& title, const QString& text)
{
    m_shown.append({MessageKind::Plain, title, text, true});
    if (m_answers.isEmpty()) {
        // qFail records the failure but does not leave this function, and takeFirst needs a
        // non-empty list, hence the return.
        QTest::qFail(qPrintable(QStringLiteral("unexpected question: %1 / %2").arg(title, text)),
                     __FILE__, __LINE__);
        return false;
    }
    return m_answers.takeFirst();
}

} // namespace tavo::test
