#pragma once

#include "evaluation/DefectPhotos.h"

#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>
#include <QSqlDatabase>
#include <QWidget>

class QListView;
class QToolButton;

namespace tavo {

// The photos of one defect for a list view: captions editable, thumbnails
// read from the database only when a row is drawn and kept for a bounded
// number of rows, so that memory stays flat however many photos there are.
class DefectPhotoModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int CachedThumbnails = 200;

    explicit DefectPhotoModel(QObject* parent = nullptr);

    void setDefect(const QSqlDatabase& db, const QString& defectId);
    void reload();
    const QString& defectId() const { return m_defectId; }
    const DefectPhotoData& photo(int row) const { return m_photos.at(size_t(row)); }
    // How many thumbnails have been read from the database so far.
    int thumbnailReads() const { return m_reads; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QSqlDatabase m_db;
    QString m_defectId;
    std::vector<DefectPhotoData> m_photos;
    mutable QCache<int, QPixmap> m_thumbnails{CachedThumbnails};
    mutable int m_reads = 0;
};

// The side panel of the step-1 page: the current defect's photos with add
// (several files, or dropped on the panel), delete, caption editing in place
// and the photo at full size on a double-click.
class DefectPhotoPanelWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DefectPhotoPanelWidget(QWidget* parent = nullptr);

    // The defect whose photos are shown; an empty identifier or one not yet
    // stored shows none and offers no adding.
    void setDefect(const QSqlDatabase& db, const QString& defectId, bool stored);

    // Adds the files in order; those refused are named in one message.
    // Returns how many were added.
    int addFiles(const QStringList& paths);
    // Deletes the selected photo after asking.
    void deleteSelected();
    // The photo of the row at full size, in a window of its own.
    void showLarge(int row);

    DefectPhotoModel* model() const { return m_model; }
    QListView* view() const { return m_view; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void chooseFiles();
    void updateButtons();

    QSqlDatabase m_db;
    bool m_stored = false;
    DefectPhotoModel* m_model = nullptr;
    QListView* m_view = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_delete = nullptr;
};

} // namespace tavo
