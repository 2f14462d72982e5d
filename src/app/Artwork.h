#pragma once

#include <QIcon>
#include <QImage>

namespace tavo {

// The pictures of the main window's actions, drawn in code so that they need
// no image files and stay sharp at every size.
enum class ActionIcon
{
    NewFacility,
    Open,
    Close,
    ExcelExport,
    Exit,
    FacilityInfo,
    MemberList,
    InspectionTimes,
    DefectTypes,
    Help,
    About,
    ReportBook,
};

QIcon actionIcon(ActionIcon which);

// The double arrow of a toolbar's or menu bar's button for the entries that
// do not fit: pointing right for a horizontal bar, down for a vertical one.
QIcon extensionIcon(Qt::Orientation orientation);

// The program's own icon: a dam on a blue tile.
QIcon programIcon();
// The same picture at size by size pixels, for the desktop's icon theme.
QImage programIconImage(int size);

// The about box picture at its natural size (412 by 208): the program's name
// over a reservoir and a gravity dam.
QImage aboutPicture();

} // namespace tavo
