/*
 * Answers requests for the two toolbar extension buttons with an icon from extensionIcon for the
 * matching direction, and passes the rest on to the underlying style.
 */
#include "app/ProgramStyleUi.h"

#include "app/Artwork.h"

namespace tavo {

QIcon ProgramStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                 const QWidget* widget) const
{
    switch (which) {
    case SP_ToolBarHorizontalExtensionButton:
        return extensionIcon(Qt::Horizontal);
    case SP_ToolBarVerticalExtensionButton:
        return extensionIcon(Qt::Vertical);
    default:
        return QProxyStyle::standardIcon(which, option, widget);
    }
}

} // namespace tavo
