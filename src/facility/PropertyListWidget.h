#pragma once

#include <QString>
#include <QTableWidget>

// A two-column property list: a bold, read-only heading row above items of a
// caption and a value. Values are edited in place by kind: a one-line text, a
// multi-line text, or a text with an input mask. Items count from 0 below the
// heading.
class PropertyListWidget : public QTableWidget
{
    Q_OBJECT
public:
    enum class Kind
    {
        Text,
        MultiLineText,
        Masked
    };

    explicit PropertyListWidget(QWidget* parent = nullptr);

    // Removes the heading and every item.
    void clearItems();
    void setHeading(const QString& heading);
    QString heading() const;

    // Appends an item and returns its number. A Masked item keeps its value
    // as a line with that input mask shows it.
    int addItem(const QString& caption, Kind kind = Kind::Text, const QString& value = {},
                const QString& inputMask = {});
    int itemCount() const;
    QString caption(int item) const;
    Kind kind(int item) const;
    QString inputMask(int item) const;
    QString value(int item) const;
    void setValue(int item, const QString& value);

    // A read-only list only shows its values.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // The width of the caption column.
    void setSplitter(int width);

    // Gives the list the focus with the item's value current, as a click on
    // the value does: where a value the user must correct is shown.
    void focusItem(int item);

    // The table row of an item, for tests that open its editor.
    int rowOfItem(int item) const { return item + 1; }

    static constexpr int KindRole = Qt::UserRole + 1;
    static constexpr int MaskRole = Qt::UserRole + 2;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString normalised(int item, const QString& value) const;
    QTableWidgetItem* valueCell(int item) const;

    bool m_readOnly = false;
    int m_splitter = 180;
};
