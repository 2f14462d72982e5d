/*
 * Turns two macros into strings; QStringLiteral needs both to be string literals.
 */
#include "app/ProgramVersion.h"

namespace tavo {

QString programVersion()
{
    return QStringLiteral(TAVO_VERSION);
}

QString applicationId()
{
    return QStringLiteral(TAVO_APP_ID);
}

} // namespace tavo
