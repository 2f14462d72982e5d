/*
 * Sorts inspections into the kinds the law knows by searching their free text for words, and keeps
 * the word lists in the settings. Text typed by the user becomes a list through wordsFromText(),
 * and stored text takes the same way, so both follow the same rules. Loading starts from the
 * default lists and replaces those that have a key of their own.
 */
#include "reference/LawInspectionTypes.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

const QString kindGroup = u"InspectionKinds"_s;

// The settings key is the code in lower case, REGULAR giving "regular". Changing a code therefore
// also cuts the link to lists stored under the old key.
QString settingsKey(InspectionKind kind)
{
    return inspectionKindCode(kind).toLower();
}

} // namespace

QString inspectionKindName(InspectionKind kind)
{
    switch (kind) {
    case InspectionKind::Regular:
        return u"정기안전점검"_s;
    case InspectionKind::Precise:
        return u"정밀안전점검"_s;
    case InspectionKind::Diagnosis:
        return u"정밀안전진단"_s;
    case InspectionKind::None:
        break;
    }
    return {};
}

QString inspectionKindCode(InspectionKind kind)
{
    switch (kind) {
    case InspectionKind::Regular:
        return u"REGULAR"_s;
    case InspectionKind::Precise:
        return u"PRECISE"_s;
    case InspectionKind::Diagnosis:
        return u"DIAGNOSIS"_s;
    case InspectionKind::None:
        break;
    }
    return {};
}

QStringList& InspectionKindWords::of(InspectionKind kind)
{
    switch (kind) {
    case InspectionKind::Diagnosis:
        return diagnosis;
    case InspectionKind::Precise:
        return precise;
    // None falls to the regular list as well; the loops here ask for the three real kinds.
    default:
        return regular;
    }
}

const QStringList& InspectionKindWords::of(InspectionKind kind) const
{
    // The cast is harmless because the other overload merely picks a member and changes nothing.
    return const_cast<InspectionKindWords*>(this)->of(kind);
}

InspectionKindWords defaultInspectionKindWords()
{
    return {{u"정밀안전진단"_s, u"진단"_s}, {u"정밀"_s}, {u"정기"_s}};
}

InspectionKind classifyInspection(const QString& typeName, const InspectionKindWords& words)
{
    for (InspectionKind kind :
         {InspectionKind::Diagnosis, InspectionKind::Precise, InspectionKind::Regular}) {
        for (const QString& word : words.of(kind)) {
            // An empty word is contained in any text and would claim every inspection for its
            // kind. With the default lists "정밀안전점검" lacks "진단" but holds "정밀" and is Precise,
            // while "긴급점검" matches no word and gives None.
            if (!word.isEmpty() && typeName.contains(word, Qt::CaseInsensitive))
                return kind;
        }
    }
    return InspectionKind::None;
}

// Blanks around words, empty parts and repeats are dropped, the first occurrence keeping its
// place: "정밀, ,진단,정밀" gives "정밀" and "진단".
QStringList wordsFromText(const QString& text)
{
    QStringList words;
    for (const QString& part : text.split(u',')) {
        const QString word = part.trimmed();
        if (!word.isEmpty() && !words.contains(word))
            words << word;
    }
    return words;
}

QString wordsText(const QStringList& words)
{
    return words.join(u", "_s);
}

InspectionKindWords loadInspectionKindWords(QSettings& store)
{
    InspectionKindWords words = defaultInspectionKindWords();
    store.beginGroup(kindGroup);
    for (InspectionKind kind : lawInspectionKinds) {
        const QString key = settingsKey(kind);
        // A missing key has to be told from an empty text: read without this test it would give an
        // empty list and switch the kind off.
        if (!store.contains(key))
            continue;
        // An INI file edited by hand gives a list where the commas stand unquoted.
        const QVariant value = store.value(key);
        words.of(kind) = wordsFromText(value.typeId() == QMetaType::QStringList
                                           ? value.toStringList().join(u',')
                                           : value.toString());
    }
    // The group is a prefix on the caller's store and must be closed again, or the caller's later
    // keys would land inside it.
    store.endGroup();
    return words;
}

void saveInspectionKindWords(QSettings& store, const InspectionKindWords& words)
{
    store.beginGroup(kindGroup);
    for (InspectionKind kind : lawInspectionKinds)
        store.setValue(settingsKey(kind), wordsText(words.of(kind)));
    store.endGroup();
    store.sync();
}

} // namespace tavo
