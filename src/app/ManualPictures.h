#pragma once

#include <QStringList>

class QTextDocument;

namespace tavo {

// The manual's pictures come at the size of their windows: none is shown
// wider than maxWidth, each keeps its proportions, and each is added to the
// document as a resource of its own (a printed copy of the document keeps
// them). Pictures are named relative to the document's base URL or search
// paths. Returns the names of the pictures that could not be read.
QStringList fitManualPictures(QTextDocument& document, qreal maxWidth);

} // namespace tavo
