#pragma once

namespace tavo {

// Makes Korean the program's default locale (dates, month and day names,
// numbers in standard dialogs) and installs Qt's own Korean translations, so
// that standard buttons, the calendar and the print dialogs speak Korean.
// The translations are looked for beside the program first ("translations"),
// then in Qt's folder. Needs a QCoreApplication; false when no Korean
// translation file was found (the locale is set all the same).
bool installKoreanLocale();

} // namespace tavo
