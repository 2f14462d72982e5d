#include "app/MainForm.h"

#include "db/MdbDataModule.h"

#include <QMessageBox>

using namespace Qt::StringLiterals;

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(u"BRANEK TAVO-댐 상태평가"_s);
    resize(1024, 768);
}

TMainForm::~TMainForm()
{
    shutDown();
}

bool TMainForm::start()
{
    m_store = tavo::openSettingsStore();
    m_settings = tavo::loadSettings(*m_store);
    m_dataModule = new TMdbDataModule(this);
    if (!m_dataModule->Connect(0)) {
        QMessageBox::information(this, windowTitle(), u"데이터베이스에 연결할 수 없습니다."_s);
        delete m_dataModule;
        m_dataModule = nullptr;
        shutDown();
        return false;
    }
    return true;
}

void TMainForm::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    if (m_dataModule && m_dataModule->connected()) {
        m_dataModule->Disconnect(0);
        m_dataModule->setConnected(false);
    }
    delete m_dataModule;
    m_dataModule = nullptr;
    if (m_store)
        tavo::saveSettings(*m_store, m_settings);
}
