/*
 * Collects the name, unit and evaluation type of a defect type and closes with OK only after they
 * pass validation and the opener's store function, if one was set, returns true. In edit mode the
 * stored values are loaded at the first showing, not in the constructor, so until then fields()
 * returns empty texts. Validation and storing both work on what fields() returns, the first here
 * and the second in the opener's function.
 */
#include "reference/DefectTypeNewForm.h"

#include "common/Messages.h"
#include "common/TextLimits.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TDefectTypeNewForm::TDefectTypeNewForm(const QSqlDatabase& db, Mode mode, int defectTypeId,
                                       QWidget* parent)
    : QDialog(parent, Qt::Tool), m_db(db), m_mode(mode), m_defectTypeId(defectTypeId)
{
    setObjectName(u"DefectTypeNewForm"_s);
    setWindowTitle(u"손상 타입"_s);
    setFixedSize(364, 149);

    m_name = new QLineEdit(this);
    m_name->setObjectName(u"edtDefectTypeName"_s);
    m_name->setMaxLength(tavo::TextLimits::Name);
    m_unit = new QLineEdit(this);
    m_unit->setObjectName(u"edtDefectTypeUnit"_s);
    m_unit->setMaxLength(tavo::TextLimits::Name);
    m_evalType = new QComboBox(this);
    m_evalType->setObjectName(u"cbEvalType"_s);
    m_evalType->addItems(tavo::defectEvalTypes());
    // Filling an empty combo box selects its first item; this undoes it, so that a type counts as
    // chosen only when the user or a loaded record sets it.
    m_evalType->setCurrentIndex(-1);

    auto* fields = new QGridLayout;
    const std::pair<QString, QWidget*> rows[] = {
        {u"손상타입   : "_s, m_name},
        {u"단        위   :"_s, m_unit},
        {u"평가유형   :  "_s, m_evalType},
    };
    int r = 0;
    // Each field becomes the buddy of its label and takes the grid row of its place in the array.
    for (const auto& [caption, field] : rows) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        fields->addWidget(label, r, 0);
        fields->addWidget(field, r, 1);
        ++r;
    }

    m_ok = new QPushButton(u"확 인(&O)"_s, this);
    m_ok->setObjectName(u"btnOK"_s);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"취 소(&C)"_s, this);
    m_cancel->setObjectName(u"btnCancel"_s);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TDefectTypeNewForm::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TDefectTypeNewForm::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);
}

tavo::DefectTypeFields TDefectTypeNewForm::fields() const
{
    return {m_name->text(), m_unit->text(),
            m_evalType->currentIndex() >= 0 ? m_evalType->currentText() : QString()};
}

// The order matters: the store function sees only validated fields, and the dialog closes only
// after it succeeds. A refusal puts the focus on the field it names. Without a store function,
// valid fields are enough to close.
void TDefectTypeNewForm::accept()
{
    if (const auto refused = tavo::validateDefectType(fields())) {
        tavo::Messages::error(refused->message, refused->title);
        switch (refused->field) {
        case tavo::DefectTypeField::Name:
            m_name->setFocus();
            break;
        case tavo::DefectTypeField::Unit:
            m_unit->setFocus();
            break;
        case tavo::DefectTypeField::EvalType:
            m_evalType->setFocus();
            break;
        }
        return;
    }
    if (m_store && !m_store())
        return;
    QDialog::accept();
}

// Loads once only, because loading again at a later showing would overwrite what was typed. If no
// record is found, the fields stay empty. The evaluation type has to match an item exactly,
// including case; otherwise findText() gives -1 and fields() returns an empty type.
void TDefectTypeNewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_prepared || !isEditMode())
        return;
    m_prepared = true;
    const auto stored = tavo::loadDefectType(m_db, m_defectTypeId);
    if (!stored)
        return;
    m_name->setText(stored->name);
    m_unit->setText(stored->unit);
    // A stored text that is none of the items leaves the list without a choice.
    m_evalType->setCurrentIndex(
        m_evalType->findText(stored->evalType, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}
