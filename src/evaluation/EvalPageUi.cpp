/*
 * Builds the small widgets the evaluation pages share and gives each step page its frame for
 * loading and saving. load() and save() are fixed: they keep the session, deal with the case of no
 * current node, and leave the table itself to clearTable(), showTable() and storeTable() of the
 * derived page. buildHeader() has to run before setHeader(), which writes to the name and number
 * fields it creates.
 */
#include "evaluation/EvalPageUi.h"

#include "common/Messages.h"
#include "db/DbError.h"

#include <QEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QToolTip>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// A read-only field whose text may be longer than the field: it asks its
// layout for the room of its text, shows the text from its start, and the
// whole text as its tooltip when it is cut all the same.
class WholeTextField : public QLineEdit
{
public:
    explicit WholeTextField(QWidget* parent) : QLineEdit(parent)
    {
        // Setting a text leaves the cursor at its end, which would scroll a long text to its tail.
        // updateGeometry() makes the layout ask for sizeHint() again, since the wanted width
        // follows the text.
        connect(this, &QLineEdit::textChanged, this, [this] {
            setCursorPosition(0);
            updateGeometry();
        });
    }

    QSize sizeHint() const override
    {
        QSize hint = QLineEdit::sizeHint();
        hint.setWidth(std::max(hint.width(), fontMetrics().horizontalAdvance(text()) + Chrome));
        return hint;
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            // The same sum as in sizeHint(), so a field that got its full hint shows no tooltip. A
            // text 200 pixels wide needs 208: at a width of 150 the tooltip appears, at 208 it
            // does not.
            if (fontMetrics().horizontalAdvance(text()) + Chrome > width())
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QLineEdit::event(event);
    }

private:
    // What the field needs beside its text: text margins and the cursor's room.
    static constexpr int Chrome = 8;
};

} // namespace

QLineEdit* makeReadOnlyField(QWidget* parent, bool bold)
{
    auto* field = new WholeTextField(parent);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setFocusPolicy(Qt::NoFocus);
    if (bold) {
        QFont font = field->font();
        font.setBold(true);
        field->setFont(font);
        QPalette pal = field->palette();
        pal.setColor(QPalette::Text, pal.color(QPalette::Highlight));
        field->setPalette(pal);
    }
    return field;
}

QLineEdit* addCaptionField(QBoxLayout* layout, const QString& caption, int captionWidth, bool bold)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    auto* label = new QLabel(caption);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    label->setFixedWidth(captionWidth);
    label->setAlignment(Qt::AlignCenter);
    // Label and field start without a parent; adding the row to a layout that sits on a widget
    // hands both to that widget.
    auto* field = makeReadOnlyField(nullptr, bold);
    row->addWidget(label);
    row->addWidget(field, 1);
    layout->addLayout(row);
    return field;
}

QToolButton* makeToolButton(QWidget* parent, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setMinimumWidth(60);
    return button;
}

void EvalStepPage::load(EvalSession& session)
{
    // Only the address is kept, so the session must live as long as the page may ask for it
    // through session().
    m_session = &session;
    if (!session.node)
        return clearTable();
    showTable(session);
}

bool EvalStepPage::save(EvalSession& session)
{
    m_session = &session;
    // With no node there is nothing to store, which counts as success and lets the caller go on.
    if (!session.node)
        return true;
    try {
        // Only a DbError turns into false; another exception, such as an EvalRefusal, passes
        // through to the caller.
        storeTable(session);
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return false;
    }
    return true;
}

void EvalStepPage::setHeader(const QString& name, const QString& tableNo, const QString& sourceNo)
{
    m_name->setText(name);
    m_tableNo->setText(tableNo);
    // Null when buildHeader() got an empty source caption; sourceNo is then dropped.
    if (m_sourceNo)
        m_sourceNo->setText(sourceNo);
}

QWidget* EvalStepPage::buildHeader(const QString& nameCaption, const QString& sourceCaption)
{
    auto* header = new QWidget(this);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    m_name = addCaptionField(layout, nameCaption, 90, true);
    m_name->setObjectName(u"edtTableName"_s);
    m_tableNo = addCaptionField(layout, u"표  번  호"_s);
    m_tableNo->setObjectName(u"edtTableNo"_s);
    if (!sourceCaption.isEmpty()) {
        m_sourceNo = addCaptionField(layout, sourceCaption);
        m_sourceNo->setObjectName(u"edtSourceTableNo"_s);
    }
    return header;
}

} // namespace tavo
