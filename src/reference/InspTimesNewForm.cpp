/*
 * Lets the user enter the two texts and two dates of one inspection time. The constructor builds
 * the widgets without touching the database; stored values are read on the first show, in edit
 * mode. OK runs accept(), which validates the texts, calls the store callback where one is set and
 * closes the dialog last, so a refusal at either step leaves the input on screen. fields() reads
 * the widgets at the moment of the call, which lets the callback fetch the values while the dialog
 * is still open.
 */
#include "reference/InspTimesNewForm.h"

#include "common/Messages.h"
#include "common/TextLimits.h"
#include "db/DbError.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Copying the QSqlDatabase copies a handle: m_db works on the caller's connection, transactions
// included.
TInspectionTimesNewForm::TInspectionTimesNewForm(const QSqlDatabase& db, int facilityId, Mode mode,
                                                 int inspTimeId, QWidget* parent)
    : QDialog(parent, Qt::Tool), m_db(db), m_facilityId(facilityId), m_mode(mode),
      m_inspTimeId(inspTimeId)
{
    setObjectName(u"InspectionTimesNewForm"_s);
    setWindowTitle(u"점검차수 등록"_s);
    setFixedSize(316, 171);

    m_name = new QLineEdit(this);
    m_name->setObjectName(u"edtInspTimeName"_s);
    m_name->setMaxLength(tavo::TextLimits::Name);
    m_type = new QLineEdit(this);
    m_type->setObjectName(u"edtInspTypeName"_s);
    m_type->setMaxLength(tavo::TextLimits::Name);
    // Both pickers start at the same initial date; in edit mode prepare() replaces it on the first
    // show.
    auto picker = [this](const QString& name) {
        auto* edit = new QDateTimeEdit(tavo::initialInspectionDate(), this);
        edit->setObjectName(name);
        edit->setDisplayFormat(u"yyyy-MM-dd HH:mm:ss"_s);
        edit->setCalendarPopup(true);
        return edit;
    };
    m_start = picker(u"dtpStartDate"_s);
    m_end = picker(u"dtpEndDate"_s);

    auto* fields = new QGridLayout;
    const std::pair<QString, QWidget*> rows[] = {
        {u"점 검 차 수 명    : "_s, m_name},
        {u"점  검  종  류      :"_s, m_type},
        {u"시  작  일            :  "_s, m_start},
        {u"종  료  일            : "_s, m_end},
    };
    int r = 0;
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
    // Without auto-default, Enter on a focused Cancel still goes to the default button, OK.
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TInspectionTimesNewForm::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TInspectionTimesNewForm::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);
}

tavo::InspectionTimeFields TInspectionTimesNewForm::fields() const
{
    return {m_name->text(), m_type->text(), m_start->dateTime(), m_end->dateTime()};
}

void TInspectionTimesNewForm::accept()
{
    // The check returns the first refusal, so one message appears per click and the focus goes to
    // the box it names.
    if (const auto refused = tavo::validateInspectionTime(m_name->text(), m_type->text())) {
        tavo::Messages::error(refused->message, refused->title);
        (refused->field == tavo::InspectionTimeField::Name ? m_name : m_type)->setFocus();
        return;
    }
    // Storing comes before QDialog::accept(), because the dialog could not be kept open once that
    // has run. With no callback set, OK closes at once and the opener reads fields() itself.
    if (m_store && !m_store())
        return;
    QDialog::accept();
}

void TInspectionTimesNewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it reappears; loading again then would overwrite what
    // the user has typed since.
    if (!m_prepared) {
        m_prepared = true;
        prepare();
    }
    m_name->setFocus();
}

void TInspectionTimesNewForm::prepare()
{
    // A new inspection time gets its identifier when it is stored.
    if (!isEditMode())
        return;
    const auto stored = tavo::loadInspectionTime(m_db, m_facilityId, m_inspTimeId);
    // With no row to show, the texts stay blank and the pickers keep their initial date.
    if (!stored)
        return;
    m_name->setText(stored->name);
    m_type->setText(stored->typeName);
    // An unreadable stored date leaves its picker where it was.
    const QDateTime start = tavo::inspectionDateFromText(stored->startDate);
    if (start.isValid())
        m_start->setDateTime(start);
    const QDateTime end = tavo::inspectionDateFromText(stored->endDate);
    if (end.isValid())
        m_end->setDateTime(end);
}
