#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QObject;

namespace tavo {

// The chapters of the user manual a window's help (F1) opens at.
enum class HelpChapter {
    Start,
    Registration,
    InspectionTimes,
    DefectTypes,
    Evaluation,
    Printing,
    ReportBook,
    ConditionHistory,
    ExcelExport,
    Help,
    DatabaseSettings,
    Portfolio,
};

// Every chapter, in the manual's order.
QList<HelpChapter> allHelpChapters();

// The chapter's heading in the manual without its number ("점검차수" for
// "## 3. 점검차수"), so that renumbering the manual keeps it found.
QString helpChapterTitle(HelpChapter chapter);

// Gives one window (a dialog shown for one purpose, say) a chapter of its
// own, ahead of the chapter of its class.
void declareHelpChapter(QObject* window, HelpChapter chapter);

// The chapter of the window object belongs to: the first of object and its
// parents that declares one or whose class has one. The widgets inside a
// window thereby take its chapter, a step page inside the workspace its own.
std::optional<HelpChapter> helpChapterOf(const QObject* object);

// A heading's text without its leading number: "3. 점검차수" -> "점검차수",
// "10.2 서버" -> "서버".
QString headingTitle(const QString& heading);

// The titles (headingTitle) of every heading of a Markdown text, in order;
// lines inside fenced or indented code are no headings.
QStringList markdownHeadingTitles(const QString& markdown);

} // namespace tavo
