#pragma once

#include "evaluation/EvalSession.h"

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;

namespace tavo {

// A read-only, borderless field as the evaluation pages show results in. It
// shows a text longer than itself from the start, and whole as its tooltip.
QLineEdit* makeReadOnlyField(QWidget* parent, bool bold = false);

// A caption panel and its read-only field on one line.
QLineEdit* addCaptionField(QBoxLayout* layout, const QString& caption, int captionWidth = 90,
                           bool bold = false);

// A flat tool button with a caption and a hint.
QToolButton* makeToolButton(QWidget* parent, const QString& caption, const QString& hint = {});

// One step table of the workspace: the header with name, table number and
// source table numbers, and the load and save the workspace runs on it.
class EvalStepPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Loads the current node's table for the selected inspection time, or
    // empties the page when no node is current.
    void load(EvalSession& session);
    // Saves the table as its "저장" would; a database error is shown and rolled
    // back, and the answer is false. The workspace shows the node again after
    // a save, and leaves the page as typed after a failed one.
    bool save(EvalSession& session);
    // Empties the table (no node is current).
    virtual void clearTable() = 0;

    void setHeader(const QString& name, const QString& tableNo, const QString& sourceNo);
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* tableNoField() const { return m_tableNo; }
    QLineEdit* sourceNoField() const { return m_sourceNo; }

signals:
    // The page's "저장" was pressed: the workspace saves and shows the node again.
    void saveRequested();
    // The page's "재계산" was pressed.
    void recalcRequested();

protected:
    // Fills the page with the current node's table and its results.
    virtual void showTable(EvalSession& session) = 0;
    // Stores the current node's table as the page holds it; a DbError it
    // throws is shown by save().
    virtual void storeTable(EvalSession& session) = 0;

    // The session of the last load or save, null before either.
    EvalSession* session() const { return m_session; }

    // Builds the header strip: the name caption, "표  번  호" and, when
    // sourceCaption is not empty, the source table numbers.
    QWidget* buildHeader(const QString& nameCaption, const QString& sourceCaption);

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_tableNo = nullptr;
    QLineEdit* m_sourceNo = nullptr;
    EvalSession* m_session = nullptr;
};

} // namespace tavo
