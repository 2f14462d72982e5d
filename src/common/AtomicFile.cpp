#include "common/AtomicFile.h"

#include "common/OutputPath.h"
#include "common/TestHold.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace tavo {

bool writeFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write,
                         QString* error, const QString& templatePath)
{
    if (const OutputCheck check = checkOutputPath(path, templatePath); !check.ok()) {
        if (error)
            *error = check.message;
        return false;
    }
    // QSaveFile writes beside the target and renames over it on commit; where
    // the system allows, the temporary file has no name until then, so that
    // even a killed process leaves nothing behind.
    QSaveFile file(path);
    auto fail = [&](const QString& reason) {
        file.cancelWriting();
        if (error)
            *error = reason;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(u"%1에 쓸 수 없습니다: %2"_s.arg(path, file.errorString()));
    if (!write(file))
        return fail(file.error() != QFileDevice::NoError
                        ? u"%1에 쓸 수 없습니다: %2"_s.arg(path, file.errorString())
                        : u"%1 was not written"_s.arg(path));
    holdForTest("file-written");
    if (!file.commit()) {
        if (error)
            *error = u"%1에 쓸 수 없습니다: %2"_s.arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace tavo
