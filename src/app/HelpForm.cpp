/*
 * Shows a Markdown manual beside a tree of its headings, with a text search. loadManual fills the
 * browser first and then has buildContents record each heading's character position in its tree
 * item; showHeading turns that position back into a place in the text. The browser's text cursor
 * is shared state: jumping to a heading moves it, and findNext continues from wherever it stands.
 */
#include "app/HelpForm.h"

#include "app/ManualPictures.h"

#include "common/HelpChapters.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Where a heading starts in the document; the contents' items carry it.
constexpr int PositionRole = Qt::UserRole + 1;

} // namespace

THelpForm::THelpForm(QWidget* parent) : QDialog(parent, Qt::Window)
{
    setObjectName(u"HelpForm"_s);
    setWindowTitle(u"도움말"_s);
    resize(960, 680);

    m_search = new QLineEdit(this);
    m_search->setObjectName(u"edtSearch"_s);
    m_search->setPlaceholderText(u"찾을 내용"_s);
    m_search->setClearButtonEnabled(true);
    auto* next = new QPushButton(u"찾기"_s, this);
    next->setObjectName(u"btnFind"_s);
    next->setAutoDefault(false);
    m_searchResult = new QLabel(this);
    m_searchResult->setObjectName(u"lblSearchResult"_s);

    m_contents = new QTreeWidget(this);
    m_contents->setObjectName(u"tvContents"_s);
    m_contents->setHeaderHidden(true);
    m_contents->setColumnCount(1);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(u"tbManual"_s);
    m_browser->setOpenExternalLinks(true);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(next);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(searchRow);
    leftLayout->addWidget(m_searchResult);
    leftLayout->addWidget(m_contents, 1);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 700});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    connect(m_search, &QLineEdit::returnPressed, this, &THelpForm::findNext);
    connect(next, &QPushButton::clicked, this, &THelpForm::findNext);
    // A "not found" message applies to the old text, so it goes as soon as the text is edited.
    connect(m_search, &QLineEdit::textChanged, m_searchResult, &QLabel::clear);
    // A click on the item that is already current does not emit currentItemChanged, and moving by
    // keyboard does not emit itemClicked, so both are connected. When a click emits both, the
    // second call just goes to the same heading again.
    connect(m_contents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { showHeading(item); });
    connect(m_contents, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { showHeading(item); });
}

bool THelpForm::loadManual(const QString& markdownPath)
{
    QFile file(markdownPath);
    if (!file.open(QIODevice::ReadOnly)) {
        // Text and tree are emptied together, so no item is left with a position in a manual that
        // is no longer shown.
        m_browser->clear();
        m_contents->clear();
        return false;
    }
    // Pictures are named relative to the manual.
    m_browser->setSearchPaths({QFileInfo(markdownPath).absolutePath()});
    m_browser->setMarkdown(QString::fromUtf8(file.readAll()));
    // The pictures come at their windows' sizes; the text stays readable
    // without scrolling sideways.
    tavo::fitManualPictures(*m_browser->document(), 720);
    // Has to come last, since the items store positions in the finished document.
    buildContents();
    return true;
}

void THelpForm::buildContents()
{
    m_contents->clear();
    // The innermost open heading of each level, to hang the next one below.
    QList<QTreeWidgetItem*> open;
    QList<int> levels;
    for (QTextBlock block = m_browser->document()->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level <= 0)
            continue;
        // Closes headings of the same or a deeper level. For levels 1, 2, 3, 2 the last one
        // removes the 3 and the first 2 and hangs below the 1. A skipped level does no harm: a 3
        // straight after a 1 hangs below the 1.
        while (!levels.isEmpty() && levels.last() >= level) {
            levels.removeLast();
            open.removeLast();
        }
        auto* item = open.isEmpty() ? new QTreeWidgetItem(m_contents) : new QTreeWidgetItem(open.last());
        item->setText(0, block.text().trimmed());
        item->setData(0, PositionRole, block.position());
        open << item;
        levels << level;
    }
    m_contents->expandAll();
}

void THelpForm::showHeading(QTreeWidgetItem* item)
{
    // The item is null when the tree loses its current item, as when showChapter finds no match.
    if (!item)
        return;
    QTextCursor cursor(m_browser->document());
    cursor.setPosition(item->data(0, PositionRole).toInt());
    m_browser->setTextCursor(cursor);
    // The heading at the top of the view, not just somewhere in it.
    m_browser->verticalScrollBar()->setValue(m_browser->verticalScrollBar()->maximum());
    // Coming from the very end, the view scrolls up only until the heading appears, which puts it
    // at the top edge. From above, it would stop at the bottom edge. Headings on the last page
    // stay where they are.
    m_browser->ensureCursorVisible();
}

// Goes to the first heading, in tree order, whose headingTitle equals title. If there is none, it
// clears the selection, returns to the start of the manual and reports false.
bool THelpForm::showChapter(const QString& title)
{
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it) {
        if (tavo::headingTitle((*it)->text(0)) == title) {
            m_contents->setCurrentItem(*it);
            showHeading(*it); // also when it was the current one already
            return true;
        }
    }
    m_contents->setCurrentItem(nullptr);
    m_browser->setTextCursor(QTextCursor(m_browser->document()));
    m_browser->verticalScrollBar()->setValue(0);
    return false;
}

// Each hit moves the text cursor, so calling this again finds the next one.
void THelpForm::findNext()
{
    const QString text = m_search->text().trimmed();
    m_searchResult->clear();
    if (text.isEmpty())
        return;
    if (m_browser->find(text))
        return;
    // Past the last one: from the top again.
    QTextCursor top(m_browser->document());
    // If this second search fails too, the cursor stays at the start of the manual.
    m_browser->setTextCursor(top);
    if (!m_browser->find(text))
        m_searchResult->setText(u"찾는 내용이 없습니다."_s);
}
