#pragma once

#include "evaluation/PortfolioTableUi.h"

#include <QDate>
#include <QDialog>
#include <QSettings>
#include <QSqlDatabase>
#include <functional>

class QLineEdit;
class QSortFilterProxyModel;
class QTableView;

// "시설물 현황": every facility of the database with its latest evaluation and
// the inspections the law requires of it, sortable and filtered by name or
// managing body. A double-click ends the window with OK on that facility.
// The words that tell the inspection kinds apart are edited here and kept in
// the settings; the table can be printed to PDF and saved as CSV, and the
// selected facility's forecast printed to PDF.
class TPortfolioForm : public QDialog
{
    Q_OBJECT
public:
    // Asks where a file goes (title, suggested path, file filter); empty
    // when the user cancels. Tests answer it.
    using AskFile =
        std::function<QString(QWidget* parent, const QString& title, const QString& suggested,
                              const QString& filter)>;

    TPortfolioForm(const QSqlDatabase& db, QSettings& store, const QDate& today,
                   QWidget* parent = nullptr);

    // The facility double-clicked; -1 before.
    int selectedFacilityId() const { return m_selected; }

    QTableView* table() const { return m_table; }
    QLineEdit* filterEdit() const { return m_filter; }
    QLineEdit* wordsEdit(tavo::InspectionKind kind) const;
    tavo::PortfolioTableModel* model() const { return m_model; }
    void setAskFile(AskFile ask) { m_askFile = std::move(ask); }

public slots:
    // Reads every facility again with the words in the settings.
    void reload();
    // Stores the three word lists as typed and reads the table again.
    void applyWords();
    void printPdf();
    void exportCsv();
    // The forecast of the facility of the selected row, as a PDF.
    void printForecastPdf();

private:
    void openRow(const QModelIndex& index);
    // Where an output goes: asked with the suggested file name in the user's
    // documents; empty when the user cancels.
    QString askOutput(const QString& title, const QString& fileName, const QString& filter);

    QSqlDatabase m_db;
    QSettings& m_store;
    QDate m_today;
    int m_selected = -1;
    AskFile m_askFile;
    tavo::PortfolioTableModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QTableView* m_table = nullptr;
    QLineEdit* m_filter = nullptr;
    QLineEdit* m_diagnosisWords = nullptr;
    QLineEdit* m_preciseWords = nullptr;
    QLineEdit* m_regularWords = nullptr;
};
