/*
 * Shows items as table rows below a heading, and edits their values through a delegate chosen by
 * the kind of each value. The kind and the input mask live in the value cell under KindRole and
 * MaskRole, so the delegate reads them from the model index and the widget through its accessors.
 * Item n is table row n + 1, because row 0 is the heading. Values set by code pass through
 * normalised(), while edited ones are written to the model by the delegate; for a masked item both
 * ways keep the text as the masked line displays it.
 */
#include "facility/PropertyListWidget.h"

#include "common/TextLimits.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace {

constexpr int RowHeight = 20;
constexpr int MultiLineEditorHeight = 4 * RowHeight;

// The text a line with this input mask shows for text.
QString maskedDisplay(const QString& mask, const QString& text)
{
    // A temporary line edit does the formatting, so the result has the same separators and blanks
    // as the editor: with the mask 0000-00-00;_ the text 2024 becomes 2024-__-__. The mask has to
    // be set before the text for this.
    QLineEdit line;
    line.setInputMask(mask);
    line.setText(text);
    return line.displayText();
}

class ValueDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // The editor class chosen here also steers setEditorData() and setModelData(), which test
        // for QPlainTextEdit and QLineEdit instead of asking for the kind again.
        switch (kindOf(index)) {
        case PropertyListWidget::Kind::MultiLineText: {
            auto* editor = new QPlainTextEdit(parent);
            editor->setObjectName(u"propertyMultiLineEditor"_s);
            return editor;
        }
        case PropertyListWidget::Kind::Masked: {
            auto* editor = new QLineEdit(parent);
            editor->setObjectName(u"propertyMaskEditor"_s);
            editor->setInputMask(index.data(PropertyListWidget::MaskRole).toString());
            return editor;
        }
        case PropertyListWidget::Kind::Text:
            break;
        }
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setObjectName(u"propertyTextEditor"_s);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(tavo::TextLimits::Name);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString value = index.data(Qt::EditRole).toString();
        if (auto* text = qobject_cast<QPlainTextEdit*>(editor))
            text->setPlainText(value);
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(value);
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    // Writes to the model directly, without setValue(). The masked branch therefore has to yield
    // the same form as normalised(), or a typed value would differ from the same value set by
    // code.
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
            // A text box has no length limit of its own: what is kept is cut.
            model->setData(index, text->toPlainText().left(tavo::TextLimits::Description));
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // With a mask whose blank is itself a digit, text() would drop the
            // typed zeros; what the line shows is the value.
            model->setData(index, line->inputMask().isEmpty() ? line->text() : line->displayText());
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        // A row 20 pixels high gives a multi-line editor of max(20, 80) = 80 pixels; a row already
        // taller than that keeps its own height.
        QRect rect = option.rect;
        // A text of several lines needs more room than its row; the editor
        // lies over the rows below while it is open.
        if (kindOf(index) == PropertyListWidget::Kind::MultiLineText)
            rect.setHeight(qMax(rect.height(), MultiLineEditorHeight));
        editor->setGeometry(rect);
    }

private:
    // A cell without a stored kind yields 0, which is Kind::Text, so it gets the plain one-line
    // editor.
    static PropertyListWidget::Kind kindOf(const QModelIndex& index)
    {
        return PropertyListWidget::Kind(index.data(PropertyListWidget::KindRole).toInt());
    }
};

} // namespace

PropertyListWidget::PropertyListWidget(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(2);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    horizontalHeader()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // CurrentChanged opens the editor as soon as a value becomes current, by mouse, keyboard or
    // setCurrentCell(); focusItem() depends on it.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The view does not own its delegates, so the parent given here is what deletes it. Captions
    // keep the default delegate.
    setItemDelegateForColumn(1, new ValueDelegate(this));
    setSplitter(m_splitter);
}

// The heading's span belongs to the table, not to a cell, so it is removed explicitly. The
// read-only state and the caption width stay and apply to the items added next.
void PropertyListWidget::clearItems()
{
    clearSpans();
    setRowCount(0);
}

// Creates row 0 only in an empty table; otherwise it replaces the heading cell, whose old item
// setItem() deletes, and leaves the items below alone.
void PropertyListWidget::setHeading(const QString& heading)
{
    if (rowCount() == 0)
        setRowCount(1);
    auto* cell = new QTableWidgetItem(heading);
    QFont font = cell->font();
    font.setBold(true);
    cell->setFont(font);
    cell->setFlags(Qt::ItemIsEnabled);
    cell->setBackground(palette().button());
    setItem(0, 0, cell);
    setSpan(0, 0, 1, 2);
}

QString PropertyListWidget::heading() const
{
    const QTableWidgetItem* cell = rowCount() > 0 ? item(0, 0) : nullptr;
    return cell ? cell->text() : QString();
}

// An empty table first gets a blank heading, so that row 0 is never an item. The first item then
// goes to row 1 and the method returns 0.
int PropertyListWidget::addItem(const QString& caption, Kind kind, const QString& value,
                                const QString& inputMask)
{
    if (rowCount() == 0)
        setHeading(QString());
    const int row = rowCount();
    setRowCount(row + 1);

    auto* captionCell = new QTableWidgetItem(caption);
    captionCell->setFlags(Qt::ItemIsEnabled);
    setItem(row, 0, captionCell);

    auto* valueCell = new QTableWidgetItem();
    valueCell->setData(KindRole, int(kind));
    valueCell->setData(MaskRole, inputMask);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_readOnly)
        flags |= Qt::ItemIsEditable;
    valueCell->setFlags(flags);
    setItem(row, 1, valueCell);
    // Has to come after the kind and mask are stored and the cell is in the table, since
    // setValue() finds the cell by item number and normalised() reads both from it.
    setValue(row - 1, value);
    return row - 1;
}

int PropertyListWidget::itemCount() const
{
    return qMax(0, rowCount() - 1);
}

// valueCell() serves as the range check here, so a number outside the list gives an empty caption
// and never the heading.
QString PropertyListWidget::caption(int item) const
{
    const QTableWidgetItem* cell = valueCell(item) ? this->item(item + 1, 0) : nullptr;
    return cell ? cell->text() : QString();
}

PropertyListWidget::Kind PropertyListWidget::kind(int item) const
{
    const QTableWidgetItem* cell = valueCell(item);
    return cell ? Kind(cell->data(KindRole).toInt()) : Kind::Text;
}

QString PropertyListWidget::inputMask(int item) const
{
    const QTableWidgetItem* cell = valueCell(item);
    return cell ? cell->data(MaskRole).toString() : QString();
}

QString PropertyListWidget::value(int item) const
{
    const QTableWidgetItem* cell = valueCell(item);
    return cell ? cell->text() : QString();
}

// A number outside the list is ignored.
void PropertyListWidget::setValue(int item, const QString& value)
{
    if (QTableWidgetItem* cell = valueCell(item))
        cell->setText(normalised(item, value));
}

// The flag is kept for items added later, while the loop changes those already there. Only the
// editable bit changes, so values stay selectable in a read-only list.
void PropertyListWidget::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (int i = 0; i < itemCount(); ++i) {
        QTableWidgetItem* cell = valueCell(i);
        cell->setFlags(readOnly ? cell->flags() & ~Qt::ItemIsEditable
                                : cell->flags() | Qt::ItemIsEditable);
    }
}

void PropertyListWidget::setSplitter(int width)
{
    m_splitter = width;
    setColumnWidth(0, width);
}

// Puts the caption column back to its set width after the base class has laid out the table, which
// leaves any change in width to the stretched value column.
void PropertyListWidget::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    setColumnWidth(0, m_splitter);
}

// A Masked item with an empty mask keeps its text unchanged, as the other kinds do.
QString PropertyListWidget::normalised(int item, const QString& value) const
{
    if (kind(item) == Kind::Masked && !inputMask(item).isEmpty())
        return maskedDisplay(inputMask(item), value);
    return value;
}

// The one place that checks item numbers. With three table rows there are two items: 0 and 1 map
// to rows 1 and 2, while -1 and 2 give null.
QTableWidgetItem* PropertyListWidget::valueCell(int item) const
{
    return item >= 0 && item < itemCount() ? this->item(item + 1, 1) : nullptr;
}

// The focus goes to the list first, because making the cell current can open its editor; focusing
// the list afterwards would take the focus from that editor and close it.
void PropertyListWidget::focusItem(int item)
{
    setFocus(Qt::OtherFocusReason);
    setCurrentCell(rowOfItem(item), 1);
}
