#include "common/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QList>
#include <QStringList>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace tavo {

void installKoreanFontSubstitutes()
{
    // NanumBarunGothic rather than NanumGothic: its blanks survive text
    // extraction from PDF files.
    static const QList<std::pair<QString, QString>> substitutes = {
        {u"굴림"_s, u"NanumBarunGothic"_s},   {u"Gulim"_s, u"NanumBarunGothic"_s},
        {u"굴림체"_s, u"NanumBarunGothic"_s}, {u"GulimChe"_s, u"NanumBarunGothic"_s},
        {u"돋움"_s, u"NanumBarunGothic"_s},   {u"Dotum"_s, u"NanumBarunGothic"_s},
        {u"바탕"_s, u"NanumMyeongjo"_s},      {u"Batang"_s, u"NanumMyeongjo"_s},
    };
    // A substitute is tried only after the family itself, so where the family
    // is installed it is used; asking the font database which families exist
    // would load every font before the first window shows.
    for (const auto& [family, substitute] : substitutes)
        QFont::insertSubstitution(family, substitute);
}

void loadFontsInBackground()
{
    // The font database locks itself for every query, so a window asking
    // for a font meanwhile waits for this one loading instead of loading it
    // again; what fontconfig reads here (its configuration and every font's
    // entry) is the larger part of a first text's cost.
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
}

} // namespace tavo
