#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

// The user manual inside the program: the Markdown text rendered on the
// right, the contents (its headings) as a tree on the left, and a search
// field above it. Pictures next to the manual are found by their relative
// paths. The PDF beside it stays the form for printing.
class THelpForm : public QDialog
{
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);

    // Reads the manual; false, with the window left empty, when the file
    // cannot be read.
    bool loadManual(const QString& markdownPath);

    QTreeWidget* contents() const { return m_contents; }
    QTextBrowser* browser() const { return m_browser; }
    QLineEdit* searchField() const { return m_search; }

    // Shows the chapter whose heading, without its number, is title, and
    // marks it in the contents; the manual's start when there is none.
    // Returns whether it was found.
    bool showChapter(const QString& title);

public slots:
    // Moves to the next place holding the search field's text, from the top
    // again after the last one; says so below the field when there is none.
    void findNext();

private:
    void buildContents();
    void showHeading(QTreeWidgetItem* item);

    QTreeWidget* m_contents = nullptr;
    QTextBrowser* m_browser = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_searchResult = nullptr;
};
