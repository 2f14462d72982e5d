#include "evaluation/EvalPageUi.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavo {

QLineEdit* makeReadOnlyField(QWidget* parent, bool bold)
{
    auto* field = new QLineEdit(parent);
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

void EvalStepPage::setHeader(const QString& name, const QString& tableNo, const QString& sourceNo)
{
    m_name->setText(name);
    m_tableNo->setText(tableNo);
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
