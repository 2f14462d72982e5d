/*
 * Shows the history chart through a separately loaded module, or a label with the reason when that
 * module cannot be used. The module is looked up and resolved on the first request, and the
 * outcome is reused for later ones.
 */
#include "evaluation/HistoryChartWidget.h"

#include "common/ProgramFiles.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLibrary>

using namespace Qt::StringLiterals;

#ifndef TAVO_HISTORY_CHART_MODULE
#define TAVO_HISTORY_CHART_MODULE "tavo-historychart"
#endif

namespace tavo {

namespace {

struct ChartModule
{
    TavoHistoryChartFactory create = nullptr;
    QString failure;
};

// Loaded once and kept for the rest of the run: the charts it made may outlive
// any one dialog.
const ChartModule& chartModule()
{
    // A function-local static runs this once, so a failure is remembered as well: later calls
    // repeat the same message without trying to load again.
    static const ChartModule module = [] {
        ChartModule loaded;
        const QString name = QString::fromUtf8(TAVO_HISTORY_CHART_MODULE);
        const QString path = programModule(name, QCoreApplication::applicationDirPath());
        if (path.isEmpty()) {
            loaded.failure = u"%1을(를) 찾을 수 없습니다."_s.arg(name);
            return loaded;
        }
        // The QLibrary object ends with this lambda, but its destructor does not unload the
        // module, so the resolved pointer stays valid.
        QLibrary library(path);
        loaded.create =
            reinterpret_cast<TavoHistoryChartFactory>(library.resolve(TAVO_HISTORY_CHART_FACTORY));
        if (!loaded.create)
            loaded.failure = library.errorString();
        return loaded;
    }();
    return module;
}

} // namespace

QWidget* createHistoryChart(const HistoryChartInput& input, QWidget* parent)
{
    const ChartModule& module = chartModule();
    QWidget* chart = nullptr;
    if (module.create) {
        chart = module.create(input, parent);
    } else {
        auto* label = new QLabel(u"그래프를 그릴 수 없습니다: %1"_s.arg(module.failure), parent);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        chart = label;
    }
    // Both outcomes get the same object name, so a lookup by name finds the widget either way.
    chart->setObjectName(u"chtHistory"_s);
    return chart;
}

} // namespace tavo
