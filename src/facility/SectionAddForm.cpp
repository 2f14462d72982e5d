/*
 * Builds a small fixed-size dialog for a name and a check mark, and lets OK through only when the
 * name is not empty. The caller fills the fields with the setters before showing it and reads them
 * back after OK; nothing is stored here. The mode changes only the window title, and the level is
 * merely kept for the caller.
 */
#include "facility/SectionAddForm.h"

#include "common/Messages.h"
#include "common/TextLimits.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

TSectionAddForm::TSectionAddForm(Mode mode, int level, QWidget* parent)
    : QDialog(parent, Qt::Tool), m_mode(mode), m_level(level)
{
    setObjectName(u"SectionAddForm"_s);
    setWindowTitle(mode == Mode::Add ? u"새부재 입력"_s : u"부재수정"_s);
    setFixedSize(370, 108);

    auto* label = new QLabel(u"부    재   명 : "_s, this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(u"edtSectionName"_s);
    m_name->setMaxLength(tavo::TextLimits::Name);
    label->setBuddy(m_name);
    m_manual = new QCheckBox(u"수동입력"_s, this);
    m_manual->setObjectName(u"chkManual"_s);

    m_ok = new QPushButton(u"확 인(&O)"_s, this);
    m_ok->setObjectName(u"btnOK"_s);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"취 소(&C)"_s, this);
    m_cancel->setObjectName(u"btnCancel"_s);
    // Without this, Cancel would become the default button on getting the focus, and Enter would
    // cancel; now Enter keeps meaning OK.
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TSectionAddForm::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TSectionAddForm::reject);

    auto* fields = new QGridLayout;
    fields->addWidget(label, 0, 0);
    fields->addWidget(m_name, 0, 1);
    fields->addWidget(m_manual, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);
}

QString TSectionAddForm::name() const
{
    return m_name->text();
}

void TSectionAddForm::setName(const QString& name)
{
    m_name->setText(name);
}

bool TSectionAddForm::manual() const
{
    return m_manual->isChecked();
}

void TSectionAddForm::setManual(bool manual)
{
    m_manual->setChecked(manual);
}

// The text is tested as typed, without trimming. Returning before the base accept() keeps the
// dialog open, with the focus on the name.
void TSectionAddForm::accept()
{
    if (m_name->text().isEmpty()) {
        tavo::Messages::error(u"부재이름을 입력하세요."_s);
        m_name->setFocus();
        return;
    }
    QDialog::accept();
}

// Runs at each showing, so typing starts in the name even when the dialog is shown again.
void TSectionAddForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_name->setFocus();
}
