/*
 * Shows the name of the current facility in large bold type, as window title and as centred label,
 * and shuts the facility down through the main form on closing. The form is held by reference, so
 * it has to outlive this widget.
 */
#include "app/WorkspacePlaceholderWidget.h"

#include "app/MainForm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TWorkspacePlaceholderWidget::TWorkspacePlaceholderWidget(TMainForm& mainForm, QWidget* parent)
    : QWidget(parent), m_mainForm(mainForm)
{
    setObjectName(u"WorkspacePlaceholder"_s);
    // The name below is read from the record that this call loads.
    m_mainForm.loadCurrentFacilityRecord();
    const QString name = m_mainForm.currentFacilityRecord().name;
    setWindowTitle(name);

    auto* label = new QLabel(name, this);
    label->setObjectName(u"lblFacilityName"_s);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(font.pointSize() * 2);
    font.setBold(true);
    label->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

void TWorkspacePlaceholderWidget::closeEvent(QCloseEvent* event)
{
    m_mainForm.closeFacilityData();
    m_mainForm.setActionState(false);
    event->accept();
}
