/*
 * Shows the photos of one defect as a grid of thumbnails, where they can be added, captioned,
 * deleted and enlarged. The panel holds the buttons and the view, while the model holds the photo
 * rows and fetches thumbnails as the view draws them. Setting a defect on the panel passes it to
 * the model, whose reset signal then refreshes the buttons. After adding or deleting, the model is
 * loaded again from the database instead of being patched, so the grid follows what is stored.
 */
#include "evaluation/DefectPhotoPanelWidget.h"

#include "common/CommonUtils.h"
#include "common/Messages.h"
#include "db/DbError.h"
#include "evaluation/PhotoImport.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavo {

DefectPhotoModel::DefectPhotoModel(QObject* parent) : QAbstractListModel(parent) {}

void DefectPhotoModel::setDefect(const QSqlDatabase& db, const QString& defectId)
{
    m_db = db;
    m_defectId = defectId;
    reload();
}

void DefectPhotoModel::reload()
{
    // The reset makes the view drop its old indexes, and its end signal is what updates the
    // panel's buttons. Every change to the number of rows goes through here.
    beginResetModel();
    // Emptied before loading, so that a failed read or an empty identifier cannot leave the
    // previous defect's photos on screen.
    m_photos.clear();
    m_thumbnails.clear();
    if (!m_defectId.isEmpty() && m_db.isValid()) {
        try {
            m_photos = defectPhotos(m_db, m_defectId);
        } catch (const DbError&) {
            // Shown empty, as every list that fails to load.
        }
    }
    endResetModel();
}

int DefectPhotoModel::rowCount(const QModelIndex& parent) const
{
    // The rows of a list have no children, so a valid parent has none to report.
    return parent.isValid() ? 0 : int(m_photos.size());
}

QVariant DefectPhotoModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_photos.size()))
        return {};
    const DefectPhotoData& p = m_photos[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    // The editor starts from the same text that is displayed.
    case Qt::EditRole:
        return p.caption;
    case Qt::ToolTipRole:
        return p.takenDate.isEmpty() ? p.caption : p.caption + u"\n촬영: "_s + dateDisplay(p.takenDate);
    // Reached when the view draws a row. The database is read only if the thumbnail is not in the
    // cache, either because it was never drawn or because newer ones pushed it out.
    case Qt::DecorationRole: {
        if (QPixmap* cached = m_thumbnails.object(p.photoId))
            return *cached;
        QPixmap thumbnail;
        try {
            ++m_reads;
            thumbnail.loadFromData(photoThumbnail(m_db, p.photoId), "JPEG");
        } catch (const DbError&) {
        }
        // An empty pixmap is cached too, so a thumbnail that failed to load is not queried again
        // at every repaint; a reload gives it another try. The cache owns the pointer it is given
        // and deletes it when evicting, which is why it gets its own copy.
        m_thumbnails.insert(p.photoId, new QPixmap(thumbnail));
        return thumbnail;
    }
    default:
        return {};
    }
}

bool DefectPhotoModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    DefectPhotoData& p = m_photos[size_t(index.row())];
    // Trimmed here as well as in setPhotoCaption, so that the caption in memory equals the stored
    // one.
    const QString caption = value.toString().trimmed();
    // The database is written first. If that fails, the row keeps its old caption and the view is
    // told that the edit did not take.
    try {
        setPhotoCaption(m_db, p.photoId, caption);
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return false;
    }
    p.caption = caption;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags DefectPhotoModel::flags(const QModelIndex& index) const
{
    // Without the editable flag the view would open no editor, whatever its edit triggers are.
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
}

DefectPhotoPanelWidget::DefectPhotoPanelWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"pnl_PHOTO_1"_s);
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    m_add = new QToolButton(this);
    m_add->setObjectName(u"btn_PhotoAdd_1"_s);
    m_add->setText(u"사진 추가"_s);
    m_delete = new QToolButton(this);
    m_delete->setObjectName(u"btn_PhotoDelete_1"_s);
    m_delete->setText(u"사진 삭제"_s);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_model = new DefectPhotoModel(this);
    m_view = new QListView(this);
    m_view->setObjectName(u"lv_PHOTO_1"_s);
    m_view->setViewMode(QListView::IconMode);
    m_view->setIconSize(QSize(ThumbnailSide / 2, ThumbnailSide / 2));
    m_view->setResizeMode(QListView::Adjust);
    // Lets the view take one item's size for all instead of measuring each, which would ask for
    // the thumbnails of rows that are not shown.
    m_view->setUniformItemSizes(true);
    m_view->setWordWrap(true);
    // Double-click is left out of the edit triggers because it opens the large photo. A caption is
    // edited with the edit key or by clicking a photo that is already selected.
    m_view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_view->setModel(m_model);
    layout->addWidget(m_view, 1);

    connect(m_add, &QToolButton::clicked, this, &DefectPhotoPanelWidget::chooseFiles);
    connect(m_delete, &QToolButton::clicked, this, &DefectPhotoPanelWidget::deleteSelected);
    connect(m_view, &QListView::doubleClicked, this, [this](const QModelIndex& index) { showLarge(index.row()); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &DefectPhotoPanelWidget::updateButtons);
    // No reset has happened yet, so the first state is set by hand: both buttons start disabled.
    updateButtons();
}

void DefectPhotoPanelWidget::setDefect(const QSqlDatabase& db, const QString& defectId, bool stored)
{
    m_db = db;
    // Must be set before the model gets the defect, because the reset that follows runs
    // updateButtons, which reads m_stored.
    m_stored = stored && !defectId.isEmpty();
    m_model->setDefect(db, m_stored ? defectId : QString());
}

void DefectPhotoPanelWidget::updateButtons()
{
    m_add->setEnabled(m_stored);
    m_delete->setEnabled(m_model->rowCount() > 0);
}

int DefectPhotoPanelWidget::addFiles(const QStringList& paths)
{
    // Checked here too, although the button is disabled in this state, since the method can also
    // be called directly.
    if (!m_stored) {
        Messages::information(u"결함 목록을 저장한 뒤 사진을 넣으세요."_s);
        return 0;
    }
    QStringList refused;
    int added = 0;
    for (const QString& path : paths) {
        QString error;
        const std::optional<PreparedPhoto> photo = preparePhoto(path, error);
        if (!photo) {
            refused << error;
            continue;
        }
        // Each photo is committed on its own, so a database error ends the loop but keeps those
        // already added. Of five files where the second is refused and the fourth hits a database
        // error, the first and third are stored, the fifth is not tried and 2 is returned.
        try {
            addDefectPhoto(m_db, m_model->defectId(), *photo, {});
            ++added;
        } catch (const DbError& e) {
            Messages::databaseError(e);
            break;
        }
    }
    // Done before the refusals are shown, so that the new photos are already visible behind the
    // message.
    m_model->reload();
    if (!refused.isEmpty())
        Messages::error(refused.join(u"\n\n"_s));
    return added;
}

void DefectPhotoPanelWidget::chooseFiles()
{
    const QStringList paths = QFileDialog::getOpenFileNames(this, u"사진 추가"_s, QString(),
                                                            u"사진 (*.jpg *.jpeg *.png *.heic *.heif)"_s);
    if (!paths.isEmpty())
        addFiles(paths);
}

void DefectPhotoPanelWidget::deleteSelected()
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid()) {
        Messages::information(u"삭제할 사진을 선택하세요."_s);
        return;
    }
    if (!Messages::question(Messages::defaultTitle(), u"선택된 사진을 삭제하시겠습니까?"_s))
        return;
    try {
        deleteDefectPhoto(m_db, m_model->photo(current.row()).photoId);
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    // Also runs after an error, and when the photo had already been deleted elsewhere; its row
    // then simply disappears.
    m_model->reload();
}

void DefectPhotoPanelWidget::showLarge(int row)
{
    // An invalid index has row -1, and photo() would throw for a row out of range.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const DefectPhotoData& p = m_model->photo(row);
    QPixmap image;
    try {
        image.loadFromData(photoImage(m_db, p.photoId), "JPEG");
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return;
    }
    auto* dialog = new QDialog(this);
    dialog->setObjectName(u"dlg_Photo"_s);
    // The window is not modal and show() returns at once, so it has to delete itself on closing;
    // otherwise each one would stay in memory until the panel is destroyed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(p.caption.isEmpty() ? u"사진"_s : p.caption);
    auto* layout = new QVBoxLayout(dialog);
    auto* scroll = new QScrollArea(dialog);
    auto* label = new QLabel(scroll);
    label->setPixmap(image);
    scroll->setWidget(label);
    layout->addWidget(scroll);
    // Leaves 40 pixels around the image and caps the window, beyond which the scroll area takes
    // over: an 800 x 600 photo opens at 840 x 640, a 4000 x 3000 one at 1200 x 900.
    dialog->resize(qMin(image.width() + 40, 1200), qMin(image.height() + 40, 900));
    dialog->show();
}

void DefectPhotoPanelWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only where the drag was accepted, so refusing it here keeps files off a
    // defect that is not stored.
    if (m_stored && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void DefectPhotoPanelWidget::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // A URL dragged from a browser may have no local path to read from and is passed over.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    if (!paths.isEmpty()) {
        event->acceptProposedAction();
        addFiles(paths);
    }
}

} // namespace tavo
