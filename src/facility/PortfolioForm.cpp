/*
 * Shows the facility portfolio in a table that can be searched and sorted, and ends with the
 * double-clicked facility as its result. Rows pass from loadPortfolio into the table model and
 * through a filter proxy to the view, while the PDF and CSV outputs read the model directly. The
 * words that classify inspection kinds are edited below the table and kept in the settings, from
 * which each reload takes them. Applying new words therefore means saving first and loading again.
 */
#include "facility/PortfolioForm.h"

#include "common/CommonUtils.h"
#include "common/Messages.h"
#include "db/DbError.h"
#include "evaluation/Forecast.h"
#include "reports/PortfolioPrint.h"

#include <QColor>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace tavo;

namespace {

// Rows whose name or managing body holds the filter text.
class PortfolioFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Called on every change of the search field. The proxy does not notice a change of m_text by
    // itself, so the rows have to be tested again explicitly.
    void setText(const QString& text)
    {
        m_text = text.trimmed();
        invalidateRowsFilter();
    }

protected:
    // The row number belongs to the source model, so the texts are read there and not through the
    // proxy. One match in either column is enough, and letter case is ignored.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        if (m_text.isEmpty())
            return true;
        for (int column : {PortfolioColumn::Name, PortfolioColumn::ManagingBody}) {
            if (sourceModel()->index(row, column, parent).data().toString().contains(
                    m_text, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

private:
    // Kept trimmed; when empty, including after input of blanks alone, every row passes.
    QString m_text;
};

// The default for m_askFile. QFileDialog::getSaveFileName has further parameters with defaults,
// which do not carry over to a function pointer, so this wrapper offers the four-argument form. It
// returns an empty string when the user cancels.
QString askSaveFile(QWidget* parent, const QString& title, const QString& suggested,
                    const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

} // namespace

TPortfolioForm::TPortfolioForm(const QSqlDatabase& db, QSettings& store, const QDate& today,
                               QWidget* parent)
    : QDialog(parent), m_db(db), m_store(store), m_today(today), m_askFile(askSaveFile)
{
    setObjectName(u"PortfolioForm"_s);
    setWindowTitle(u"시설물 현황"_s);
    resize(1180, 560);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(u"edtFilter"_s);
    m_filter->setPlaceholderText(u"시설물명 또는 관리주체로 찾기"_s);
    m_filter->setClearButtonEnabled(true);

    m_model = new PortfolioTableModel(this);
    auto* filter = new PortfolioFilter(this);
    m_proxy = filter;
    m_proxy->setSourceModel(m_model);
    // Sorts by the values under this role instead of the displayed texts.
    m_proxy->setSortRole(PortfolioTableModel::sortRole);
    m_proxy->setSortLocaleAware(true);
    m_table = new QTableView(this);
    m_table->setObjectName(u"tblPortfolio"_s);
    m_table->setModel(m_proxy);
    // Switching sorting on makes Qt sort at once by the header's current section, so the reset to
    // column -1 has to follow it.
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(-1, Qt::AscendingOrder); // registration order until a header is clicked
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    connect(m_table, &QTableView::doubleClicked, this, &TPortfolioForm::openRow);
    // Connected through the concrete type because setText belongs to PortfolioFilter, not to
    // QSortFilterProxyModel.
    connect(m_filter, &QLineEdit::textChanged, filter, &PortfolioFilter::setText);

    auto* words = new QGroupBox(u"점검종류 구분 (점검종류에 들어 있는 낱말, 쉼표로 구분)"_s, this);
    auto* form = new QFormLayout(words);
    m_diagnosisWords = new QLineEdit(words);
    m_diagnosisWords->setObjectName(u"edtDiagnosisWords"_s);
    m_preciseWords = new QLineEdit(words);
    m_preciseWords->setObjectName(u"edtPreciseWords"_s);
    m_regularWords = new QLineEdit(words);
    m_regularWords->setObjectName(u"edtRegularWords"_s);
    form->addRow(u"정밀안전진단:"_s, m_diagnosisWords);
    form->addRow(u"정밀안전점검:"_s, m_preciseWords);
    form->addRow(u"정기안전점검:"_s, m_regularWords);
    auto* apply = new QPushButton(u"적용"_s, words);
    apply->setObjectName(u"btnApplyWords"_s);
    form->addRow(QString(), apply);
    connect(apply, &QPushButton::clicked, this, &TPortfolioForm::applyWords);

    auto* print = new QPushButton(u"인쇄(PDF)"_s, this);
    print->setObjectName(u"btnPrint"_s);
    auto* forecast = new QPushButton(u"상태 예측 인쇄(PDF)"_s, this);
    forecast->setObjectName(u"btnPrintForecast"_s);
    forecast->setToolTip(u"고른 시설물의 1·5·10년 뒤 상태 예측을 PDF로 만듭니다"_s);
    connect(forecast, &QPushButton::clicked, this, &TPortfolioForm::printForecastPdf);
    auto* csv = new QPushButton(u"CSV 저장"_s, this);
    csv->setObjectName(u"btnExportCsv"_s);
    auto* close = new QPushButton(u"닫 기(&C)"_s, this);
    close->setObjectName(u"btnClose"_s);
    connect(print, &QPushButton::clicked, this, &TPortfolioForm::printPdf);
    connect(csv, &QPushButton::clicked, this, &TPortfolioForm::exportCsv);
    // Leaves without touching m_selected, in contrast to openRow.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The colours come from the named constants overdueRgb and dueSoonRgb, converted to the
    // #rrggbb form that the label's HTML expects.
    auto* legend = new QLabel(
        u"<span style=\"background:%1\">&nbsp;기한 지남&nbsp;</span> "
        "<span style=\"background:%2\">&nbsp;90일 이내&nbsp;</span> "
        "(최초): 한 번도 하지 않은 점검, 준공년월부터 셈 · 기준일 %3"_s.arg(
            QColor(QRgb(overdueRgb)).name(), QColor(QRgb(dueSoonRgb)).name(),
            m_today.toString(u"yyyy.MM.dd"_s)),
        this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(u"찾기:"_s, this));
    top->addWidget(m_filter, 1);
    top->addWidget(legend);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(forecast);
    buttons->addWidget(print);
    buttons->addWidget(csv);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addWidget(words);
    layout->addLayout(buttons);

    const InspectionKindWords stored = loadInspectionKindWords(m_store);
    for (InspectionKind kind : lawInspectionKinds)
        wordsEdit(kind)->setText(wordsText(stored.of(kind)));
    // Has to come after the model, the table and the window title are set, since reload uses the
    // first two and shows the title if loading fails.
    reload();
}

// Links a kind to its input field for the loops over lawInspectionKinds. Any kind other than the
// two named cases gets the regular field.
QLineEdit* TPortfolioForm::wordsEdit(InspectionKind kind) const
{
    switch (kind) {
    case InspectionKind::Diagnosis:
        return m_diagnosisWords;
    case InspectionKind::Precise:
        return m_preciseWords;
    default:
        return m_regularWords;
    }
}

// The words come from the settings, not from the input fields, so unsaved typing has no effect. If
// loading throws, setRows is not reached and the table keeps the rows it had.
void TPortfolioForm::reload()
{
    try {
        m_model->setRows(loadPortfolio(m_db, loadInspectionKindWords(m_store), m_today));
    } catch (const DbError& e) {
        Messages::databaseError(e, windowTitle());
    }
    m_table->resizeColumnsToContents();
}

void TPortfolioForm::applyWords()
{
    InspectionKindWords words;
    // The parsed words are written back into the field, so the user sees the list as it was
    // understood.
    for (InspectionKind kind : lawInspectionKinds) {
        words.of(kind) = wordsFromText(wordsEdit(kind)->text());
        wordsEdit(kind)->setText(wordsText(words.of(kind)));
    }
    // Must precede reload, which would otherwise classify with the old words.
    saveInspectionKindWords(m_store, words);
    reload();
}

// The index comes from the proxy, and the identifier is read through it, so it belongs to the row
// clicked even when the table is sorted or filtered. m_selected is set before accept ends the
// dialog.
void TPortfolioForm::openRow(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    m_selected = index.data(PortfolioTableModel::facilityRole).toInt();
    accept();
}

// Suggests the file name in the user's documents folder. An empty result means cancelled, and the
// callers then return without a message.
QString TPortfolioForm::askOutput(const QString& title, const QString& fileName, const QString& filter)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return m_askFile(this, title, QDir(documents).filePath(fileName), filter);
}

void TPortfolioForm::printPdf()
{
    const QString path = askOutput(u"시설물 현황 인쇄"_s,
                                   u"시설물현황_%1.pdf"_s.arg(m_today.toString(u"yyyyMMdd"_s)),
                                   u"PDF 파일 (*.pdf)"_s);
    if (path.isEmpty())
        return;
    QString error;
    // Takes the rows from the model, not the proxy: the search text and the sort order on screen
    // do not affect the PDF.
    if (!printPortfolioPdf(m_model->rows(), m_today, path, &error))
        Messages::error(error, windowTitle());
}

void TPortfolioForm::exportCsv()
{
    const QString path = askOutput(u"시설물 현황 CSV 저장"_s,
                                   u"시설물현황_%1.csv"_s.arg(m_today.toString(u"yyyyMMdd"_s)),
                                   u"CSV 파일 (*.csv)"_s);
    if (path.isEmpty())
        return;
    QString error;
    // As with the PDF, the complete list is written even while a filter hides some rows.
    if (!writePortfolioCsv(path, m_model->rows(), &error))
        Messages::error(error, windowTitle());
}

void TPortfolioForm::printForecastPdf()
{
    // Works on the table's current row, unlike the other two outputs, which cover the whole list.
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid()) {
        Messages::information(u"시설물을 선택하세요."_s, u"시설물 선택"_s);
        return;
    }
    const int facilityId = current.data(PortfolioTableModel::facilityRole).toInt();
    // The current cell may be in any column, so the name is fetched from its own column in the
    // same row. It goes through fileNameSafe for the file name but is printed unchanged.
    const QString name = current.siblingAtColumn(PortfolioColumn::Name).data().toString();
    const QString path = askOutput(u"상태 예측 인쇄"_s, u"%1_상태예측.pdf"_s.arg(fileNameSafe(name)),
                                   u"PDF 파일 (*.pdf)"_s);
    if (path.isEmpty())
        return;
    try {
        QString error;
        // The tavo:: prefix is required: inside this method the plain name finds the member
        // function and hides the one in the namespace. The forecast is loaded before the print
        // function starts, so a database error is caught below without any printing; a failed
        // print is reported through error instead.
        if (!tavo::printForecastPdf(FacilityForecast::load(m_db, facilityId), name, path, &error))
            Messages::error(error, windowTitle());
    } catch (const DbError& e) {
        Messages::databaseError(e, windowTitle());
    }
}
