/*
 * Finds the manual chapter that fits a window and reads the heading titles out of a Markdown text.
 * helpChapterOf() climbs from an object through its parents and, at each of them, reads the
 * property written by declareHelpChapter() before it turns to the class table. helpChapterTitle()
 * gives titles without numbers, and markdownHeadingTitles() sends its headings through
 * headingTitle(), which brings both to the same number-free form.
 */
#include "common/HelpChapters.h"

#include <QObject>
#include <QRegularExpression>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// The property a single window's own chapter is kept in.
constexpr char ChapterProperty[] = "tavoHelpChapter";

struct WindowChapter
{
    // Matched through inherits(), so it must be spelled as the meta-object reports the class, with
    // its namespace as in "tavo::EvalStepPage".
    const char* className;
    HelpChapter chapter;
};

// The windows by class (base classes count): the registry windows, the
// workspace and its step pages, the print preview, the program's own.
constexpr WindowChapter windowChapters[] = {
    {"TMainForm", HelpChapter::Start},
    {"TDamInfoNewForm", HelpChapter::Registration},
    {"TFacilityListForm", HelpChapter::Registration},
    {"TFacilityInfoForm", HelpChapter::Registration},
    {"TSectionAddForm", HelpChapter::Registration},
    {"TInspectionTimesViewForm", HelpChapter::InspectionTimes},
    {"TInspectionTimesNewForm", HelpChapter::InspectionTimes},
    {"TDefectTypeForm", HelpChapter::DefectTypes},
    {"TDefectTypeNewForm", HelpChapter::DefectTypes},
    {"TEvalManageForm", HelpChapter::Evaluation},
    {"tavo::EvalStepPage", HelpChapter::Evaluation},
    {"TConditionHistoryForm", HelpChapter::ConditionHistory},
    {"QPrintPreviewDialog", HelpChapter::Printing},
    {"TDatabaseSettingsForm", HelpChapter::DatabaseSettings},
    {"TPortfolioForm", HelpChapter::Portfolio},
    {"THelpForm", HelpChapter::Help},
    {"TAboutForm", HelpChapter::Help},
};

} // namespace

QList<HelpChapter> allHelpChapters()
{
    // Kept by hand beside the enum: a chapter added there does not appear here by itself.
    return {HelpChapter::Start,       HelpChapter::Registration,     HelpChapter::InspectionTimes,
            HelpChapter::DefectTypes, HelpChapter::Evaluation,       HelpChapter::Printing,
            HelpChapter::ReportBook,  HelpChapter::ConditionHistory, HelpChapter::ExcelExport,
            HelpChapter::Help,        HelpChapter::DatabaseSettings, HelpChapter::Portfolio};
}

QString helpChapterTitle(HelpChapter chapter)
{
    // Without a default label a compiler can warn about a chapter that has no title. A value
    // outside the enum ends in the empty string below.
    switch (chapter) {
    case HelpChapter::Start:
        return u"시작과 종료"_s;
    case HelpChapter::Registration:
        return u"댐과 부재 등록"_s;
    case HelpChapter::InspectionTimes:
        return u"점검차수"_s;
    case HelpChapter::DefectTypes:
        return u"손상종류"_s;
    case HelpChapter::Evaluation:
        return u"여섯 단계 평가"_s;
    case HelpChapter::Printing:
        return u"인쇄"_s;
    case HelpChapter::ReportBook:
        return u"평가보고서"_s;
    case HelpChapter::ConditionHistory:
        return u"상태 이력"_s;
    case HelpChapter::ExcelExport:
        return u"엑셀로 내보내기"_s;
    case HelpChapter::Help:
        return u"도움말"_s;
    case HelpChapter::DatabaseSettings:
        return u"데이터베이스 설정"_s;
    case HelpChapter::Portfolio:
        return u"시설물 현황과 상태 예측"_s;
    }
    return {};
}

void declareHelpChapter(QObject* window, HelpChapter chapter)
{
    // Kept as an int, which helpChapterOf() casts back. A second call replaces the chapter; window
    // must not be null.
    window->setProperty(ChapterProperty, int(chapter));
}

std::optional<HelpChapter> helpChapterOf(const QObject* object)
{
    // The nearest object with a chapter wins. A null object skips the loop and gives no chapter.
    for (; object; object = object->parent()) {
        const QVariant own = object->property(ChapterProperty);
        if (own.isValid())
            return static_cast<HelpChapter>(own.toInt());
        // The first matching entry wins, so an entry for a derived class has to stand before one
        // for its base class.
        for (const WindowChapter& entry : windowChapters) {
            if (object->inherits(entry.className))
                return entry.chapter;
        }
    }
    return std::nullopt;
}

QString headingTitle(const QString& heading)
{
    // Blanks must follow the number: "10.2 서버" loses "10.2 ", while "3D" keeps its digit.
    static const QRegularExpression number(u"^\\s*\\d+(\\.\\d+)*\\.?\\s+"_s);
    return QString(heading).remove(number).trimmed();
}

QStringList markdownHeadingTitles(const QString& markdown)
{
    // An ATX heading: at most three blanks, one to six "#", a blank; a
    // closing run of "#" is no part of it.
    static const QRegularExpression heading(u"^ {0,3}#{1,6}(?:\\s+(.*?))?(?:\\s+#+)?\\s*$"_s);
    // Captures three characters only, so a longer run of the same character counts as the same
    // fence.
    static const QRegularExpression fence(u"^ {0,3}(```|~~~)"_s);
    QStringList titles;
    QString openFence;
    for (const QString& line : markdown.split(u'\n')) {
        const auto fenceMatch = fence.match(line);
        if (fenceMatch.hasMatch()) {
            // Only the kind of fence that opened a block closes it: "~~~" inside a "```" block is
            // content. A fence left open hides the headings of all the remaining lines.
            if (openFence.isEmpty())
                openFence = fenceMatch.captured(1);
            else if (fenceMatch.captured(1) == openFence)
                openFence.clear();
            continue;
        }
        if (!openFence.isEmpty())
            continue;
        // A bare "##" matches as well and adds an empty title.
        const auto match = heading.match(line);
        if (match.hasMatch())
            titles << headingTitle(match.captured(1));
    }
    return titles;
}

} // namespace tavo
