#pragma once

#include <QString>

namespace tavo {

// Stored date-times are 14 digits (yyyyMMddhhmmss); the windows edit them in
// the mask "0000-00-00 00:00:00".

// Lays a stored text into the mask: "20070315143000" -> "2007-03-15 14:30:00".
// Positions without a character stay blank, so "" gives "    -  -     :  :  ".
QString maskFromStored(const QString& fourteenDigits);

// Reads a mask text back into 14 digits. Fails, leaving fourteenDigits
// unchanged, unless every position holds a digit and they form a valid date
// and time.
bool storedFromMask(const QString& maskText, QString& fourteenDigits);

} // namespace tavo
