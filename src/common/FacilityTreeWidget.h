#pragma once

#include "common/ElementTree.h"
#include "common/FacilityTree.h"

#include <QPixmap>
#include <QTreeWidget>

// A node of a member tree; it owns its record.
class FacilityTreeItem : public QTreeWidgetItem
{
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1;
    explicit FacilityTreeItem(const DamElementData& data) : QTreeWidgetItem(Type), record(data) {}
    DamElementData record;
};

// A member tree: every node carries its DamElementData record. Captions are
// drawn black on white; the selected node in red bold, with or without focus.
class FacilityTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit FacilityTreeWidget(QWidget* parent = nullptr);

    // The pictures addressed by image numbers; the default list has the three
    // images of the member trees (see TreeImage). The wizard sets its own.
    void setImages(const QList<QPixmap>& images);
    static QList<QPixmap> defaultImages();

    // Clears the tree and fills it with the stored hierarchy of the facility,
    // every node expanded.
    void loadFacility(const QSqlDatabase& db, int facilityId, const QString& facilityName);
    void fill(const std::vector<tavo::FacilityTreeRow>& rows);

    // Adds a node under parent (nullptr: a top-level root) at position
    // (-1: after the last child).
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const DamElementData& data, int image,
                             int selectedImage, int position = -1);

    static DamElementData* nodeData(QTreeWidgetItem* item);
    static const DamElementData* nodeData(const QTreeWidgetItem* item);
    DamElementData* currentNodeData() const;
    QTreeWidgetItem* rootItem() const;

    // Sets a node's name and caption together.
    static void rename(QTreeWidgetItem* item, const QString& name);

    // The root's children as plain values, in tree order.
    std::vector<ElementNode> elementTree() const;
    static ElementNode elementNode(const QTreeWidgetItem* item);

    // The position of item in the whole tree, counted from 0 at the root.
    int absolutePosition(const QTreeWidgetItem* item) const;

    static constexpr int ImageRole = Qt::UserRole + 2;
    static constexpr int SelectedImageRole = Qt::UserRole + 3;

    QPixmap image(int index) const;

private:
    QList<QPixmap> m_images;
};
