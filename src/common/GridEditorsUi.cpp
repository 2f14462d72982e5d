/*
 * Edits grid cells according to the kind of their column. The delegate makes the editor, fills it
 * from the model's edit value and writes it back through setData, so GridModel decides whether a
 * cell may change and tells the grid. Check columns have no editor: editorEvent turns clicks and
 * keys directly into a new check state. commitOpenEditor finishes a running edit on request.
 */
#include "common/GridEditorsUi.h"

#include "common/GridModelUi.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace tavo {

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const GridColumn& column = m_model->columns[std::size_t(index.column())];
    if (column.kind == ColumnKind::List) {
        auto* combo = new QComboBox(parent);
        combo->addItems(column.items);
        // createEditor is const but the signals are not, hence the cast.
        auto* self = const_cast<GridDelegate*>(this);
        // A choice ends the edit at once, as a drop-down cell does.
        QObject::connect(combo, &QComboBox::activated, combo, [self, combo] {
            // Committed before closing, since closing gives up the editor and with it the choice.
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (column.kind == ColumnKind::Number) {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // All parts are optional, so half-typed input such as "-" or "1e" passes, as does
            // "1,234.5e-3"; the text becomes a number only in the model.
            static const QRegularExpression number(u"[-+]?[0-9,]*\\.?[0-9]*([eE][-+]?[0-9]*)?"_s);
            line->setValidator(new QRegularExpressionValidator(number, line));
            line->setAlignment(effectiveAlignment(column) & Qt::AlignHorizontal_Mask);
        }
    }
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A text missing from the list gives index -1: the box shows no choice, and setModelData
        // then leaves the cell alone.
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Closing the list without a choice keeps the cell as it was.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                               const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (m_model->columns[std::size_t(index.column())].kind != ColumnKind::Check)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // Checked before the event type, so a locked box or the mark column ignores clicks and keys
    // alike.
    if (!m_model->userCanToggle(index))
        return false;
    bool toggle = false;
    switch (event->type()) {
    // The toggle comes with the release, not the press, which ends in the default branch.
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        toggle =
            mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
        break;
    }
    case QEvent::MouseButtonDblClick:
        return true; // the first click of the pair toggled already
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        break;
    }
    default:
        return false;
    }
    if (!toggle)
        return false;
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void GridView::commitOpenEditor()
{
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        // NoHint keeps the view from opening an editor in the next cell.
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

} // namespace tavo
