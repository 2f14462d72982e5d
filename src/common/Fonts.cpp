#include "common/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QList>
#include <QStringList>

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
    const QStringList families = QFontDatabase::families();
    for (const auto& [family, substitute] : substitutes) {
        if (!families.contains(family, Qt::CaseInsensitive))
            QFont::insertSubstitution(family, substitute);
    }
}

} // namespace tavo
