#pragma once

#include <QProxyStyle>

namespace tavo {

// The desktop's own style, except that the buttons for a toolbar's or menu
// bar's entries that do not fit show drawn arrows: the style would read them
// from image files, and the first image file read loads every image format
// plugin installed, a cost of the program's start that nothing else there has.
class ProgramStyle : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace tavo
