#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <array>

namespace tavo {

// The three inspections the law requires of a facility, told apart by the
// free text an inspection time carries as its kind (INSP_TYPE_NAME).
enum class InspectionKind
{
    Regular,   // 정기안전점검
    Precise,   // 정밀안전점검
    Diagnosis, // 정밀안전진단
    None       // anything else: counts towards none of them
};

inline constexpr std::array<InspectionKind, 3> lawInspectionKinds{
    InspectionKind::Regular, InspectionKind::Precise, InspectionKind::Diagnosis};

// The Korean name of a kind ("정기안전점검", "정밀안전점검", "정밀안전진단").
QString inspectionKindName(InspectionKind kind);
// The word the command line's columns use: "REGULAR", "PRECISE", "DIAGNOSIS".
QString inspectionKindCode(InspectionKind kind);

// For each kind the words whose presence in the kind text makes an inspection
// of that kind. The diagnosis words are tried first and the regular ones
// last, since a diagnosis's name ("정밀안전진단") holds the precise word too.
struct InspectionKindWords
{
    QStringList diagnosis;
    QStringList precise;
    QStringList regular;

    QStringList& of(InspectionKind kind);
    const QStringList& of(InspectionKind kind) const;
};

// "정밀안전진단" and "진단" for a diagnosis, "정밀" for a precise, "정기" for a
// regular inspection.
InspectionKindWords defaultInspectionKindWords();

InspectionKind classifyInspection(const QString& typeName, const InspectionKindWords& words);

// A list as the user types it, words separated by commas, and back.
QStringList wordsFromText(const QString& text);
QString wordsText(const QStringList& words);

// The lists kept in the settings store ([InspectionKinds] diagnosis, precise,
// regular, each a comma-separated text). A list never stored is the default;
// a list stored empty stays empty, so that a kind can be switched off.
InspectionKindWords loadInspectionKindWords(QSettings& store);
void saveInspectionKindWords(QSettings& store, const InspectionKindWords& words);

} // namespace tavo
