/*
 * Shows a member tree in a QTreeWidget whose items carry their own records and two picture
 * numbers. fill builds the items from a flat row list and addNode adds single ones; both store the
 * numbers under the image roles, and the delegate looks them up in m_images when a row is painted.
 * elementTree copies the records back out as nested values. nodeData is the way from an item to
 * its record.
 */
#include "common/FacilityTreeWidget.h"

#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace {

// Paints without the selection highlight; the selected node is told apart by
// its red bold caption and its selected picture.
class NodeDelegate : public QStyledItemDelegate
{
public:
    explicit NodeDelegate(FacilityTreeWidget* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Read before the flag is cleared below, since it picks the colour, the weight and the
        // picture.
        const bool selected = option->state & QStyle::State_Selected;
        option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
        option->backgroundBrush = Qt::white;
        option->palette.setColor(QPalette::Text, selected ? Qt::red : Qt::black);
        option->font.setBold(selected);
        const int image = index.data(selected ? FacilityTreeWidget::SelectedImageRole
                                              : FacilityTreeWidget::ImageRole)
                              .toInt();
        option->icon = QIcon(m_tree->image(image));
        // The nodes carry image numbers, not decorations: without the flag
        // the style would draw no picture.
        if (!option->icon.isNull()) {
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = m_tree->image(image).size();
        }
    }

private:
    FacilityTreeWidget* m_tree;
};

// Draws 16 by 16 pixels on a transparent ground; a kind other than 1 and 2 gives the closed
// folder.
QPixmap drawNodeImage(int kind)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (kind == 2) {
        // An individual member: one block of concrete.
        p.setPen(QPen(QColor(70, 70, 70), 1));
        p.setBrush(QColor(170, 170, 160));
        // The half coordinates centre the one-pixel pen on whole pixels: a line at 2.5 covers 2 to
        // 3 and stays sharp under antialiasing.
        p.drawRect(QRectF(2.5, 4.5, 11, 8));
        p.drawLine(QPointF(2.5, 8.5), QPointF(13.5, 8.5));
        p.drawLine(QPointF(8, 4.5), QPointF(8, 8.5));
        return pixmap;
    }
    // An upper-level node: a folder, opened when selected.
    const QColor fill = kind == 1 ? QColor(255, 214, 102) : QColor(230, 180, 60);
    p.setPen(QPen(QColor(140, 100, 20), 1));
    p.setBrush(fill);
    QPainterPath path;
    path.moveTo(1.5, 3.5);
    path.lineTo(6.5, 3.5);
    path.lineTo(8, 5);
    path.lineTo(14.5, 5);
    path.lineTo(14.5, 13.5);
    path.lineTo(1.5, 13.5);
    path.closeSubpath();
    p.drawPath(path);
    if (kind == 1) {
        p.setBrush(QColor(255, 236, 160));
        QPolygonF flap{QPointF(3.5, 7), QPointF(15.5, 7), QPointF(14.5, 13.5), QPointF(1.5, 13.5)};
        p.drawPolygon(flap);
    }
    return pixmap;
}

// item must be a FacilityTreeItem, as the result of nodeData is dereferenced; the same holds for
// every item below it.
void collect(const QTreeWidgetItem* item, ElementNode& node)
{
    node.data = *FacilityTreeWidget::nodeData(item);
    node.children.reserve(item->childCount());
    for (int i = 0; i < item->childCount(); ++i) {
        // The child is created in place and filled through a reference, which holds because the
        // recursion grows only the child's own list.
        node.children.emplace_back();
        collect(item->child(i), node.children.back());
    }
}

} // namespace

FacilityTreeWidget::FacilityTreeWidget(QWidget* parent)
    : QTreeWidget(parent), m_images(defaultImages())
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    // A view does not own its delegate; the parent passed here deletes it with the tree.
    setItemDelegate(new NodeDelegate(this));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    // The branch area left of a selected node would otherwise be highlighted.
    pal.setColor(QPalette::Highlight, Qt::white);
    setPalette(pal);
}

QList<QPixmap> FacilityTreeWidget::defaultImages()
{
    return {drawNodeImage(0), drawNodeImage(1), drawNodeImage(2)};
}

void FacilityTreeWidget::setImages(const QList<QPixmap>& images)
{
    m_images = images;
    viewport()->update();
}

QPixmap FacilityTreeWidget::image(int index) const
{
    return index >= 0 && index < m_images.size() ? m_images.at(index) : QPixmap();
}

void FacilityTreeWidget::loadFacility(const QSqlDatabase& db, int facilityId,
                                      const QString& facilityName)
{
    fill(tavo::loadFacilityTree(db, facilityId, facilityName));
}

// Each parent must come before its children: items holds the item of row i at index i, and at()
// throws when parentRow points to a row not yet made. The old items are deleted by clear, so
// pointers to them or their records end here.
void FacilityTreeWidget::fill(const std::vector<tavo::FacilityTreeRow>& rows)
{
    setUpdatesEnabled(false);
    clear();
    std::vector<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    QList<QTreeWidgetItem*> top;
    for (const tavo::FacilityTreeRow& row : rows) {
        QTreeWidgetItem* parent = row.parentRow >= 0 ? items.at(row.parentRow) : nullptr;
        auto* item = new FacilityTreeItem(row.data);
        if (parent)
            parent->addChild(item);
        item->setText(0, row.data.name);
        item->setData(0, ImageRole, row.image);
        item->setData(0, SelectedImageRole, row.selectedImage);
        items.push_back(item);
        if (!parent)
            top << item;
    }
    // Added with their subtrees complete, and before expandAll, which reaches only items already
    // in the tree.
    addTopLevelItems(top);
    expandAll();
    setUpdatesEnabled(true);
}

// The record is stored as given; its index, parent and absoluteIndex are not adapted to the new
// place. With three children, position -1 inserts at 3, the end.
QTreeWidgetItem* FacilityTreeWidget::addNode(QTreeWidgetItem* parent, const DamElementData& data,
                                             int image, int selectedImage, int position)
{
    auto* item = new FacilityTreeItem(data);
    item->setText(0, data.name);
    item->setData(0, ImageRole, image);
    item->setData(0, SelectedImageRole, selectedImage);
    if (parent) {
        parent->insertChild(position < 0 ? parent->childCount() : position, item);
    } else {
        insertTopLevelItem(position < 0 ? topLevelItemCount() : position, item);
    }
    return item;
}

// The type check guards the static_cast: null or an item of another type gives nullptr. The
// pointer leads into the item and ends with it.
DamElementData* FacilityTreeWidget::nodeData(QTreeWidgetItem* item)
{
    if (!item || item->type() != FacilityTreeItem::Type)
        return nullptr;
    return &static_cast<FacilityTreeItem*>(item)->record;
}

const DamElementData* FacilityTreeWidget::nodeData(const QTreeWidgetItem* item)
{
    return nodeData(const_cast<QTreeWidgetItem*>(item));
}

DamElementData* FacilityTreeWidget::currentNodeData() const
{
    return nodeData(currentItem());
}

QTreeWidgetItem* FacilityTreeWidget::rootItem() const
{
    return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr;
}

// item must not be null; an item without a record gets only the new caption.
void FacilityTreeWidget::rename(QTreeWidgetItem* item, const QString& name)
{
    item->setText(0, name);
    if (DamElementData* data = nodeData(item))
        data->name = name;
}

std::vector<ElementNode> FacilityTreeWidget::elementTree() const
{
    std::vector<ElementNode> nodes;
    if (QTreeWidgetItem* root = rootItem()) {
        nodes.reserve(root->childCount());
        for (int i = 0; i < root->childCount(); ++i)
            nodes.push_back(elementNode(root->child(i)));
    }
    return nodes;
}

ElementNode FacilityTreeWidget::elementNode(const QTreeWidgetItem* item)
{
    ElementNode node;
    collect(item, node);
    return node;
}

// Walks the tree in pre-order, collapsed branches included. For a root with children A and B, and
// C below A, B is at 3; an item not found gives -1.
int FacilityTreeWidget::absolutePosition(const QTreeWidgetItem* target) const
{
    int position = 0;
    for (QTreeWidgetItemIterator it(const_cast<FacilityTreeWidget*>(this)); *it; ++it, ++position) {
        if (*it == target)
            return position;
    }
    return -1;
}
