/*
 * Sets the default locale first, then tries the translation folders in turn and stops at the first
 * that loads.
 */
#include "common/KoreanLocale.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace tavo {

bool installKoreanLocale()
{
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    QLocale::setDefault(korean);
    // Owned by the application object, because an installed translator must outlive this function;
    // deleted below when no folder has a file.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QStringList folders = {
        QDir(QCoreApplication::applicationDirPath()).filePath(u"translations"_s),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        if (translator->load(korean, u"qtbase"_s, u"_"_s, folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    return false;
}

} // namespace tavo
