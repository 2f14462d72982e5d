/*
 * Walks the document block by block and fragment by fragment, fetching a picture for each image
 * fragment. A picture that can be read goes back into the document in decoded form, and its
 * fragment is reformatted when it is too wide. One that cannot be read only adds its name to the
 * result, and the walk goes on.
 */
#include "app/ManualPictures.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace tavo {

QStringList fitManualPictures(QTextDocument& document, qreal maxWidth)
{
    QStringList missing;
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            if (!image.isValid())
                continue;
            const QUrl name(image.name());
            const QVariant loaded = document.resource(QTextDocument::ImageResource, name);
            // The resource may hold an image already or the encoded bytes of one, so the bytes are
            // decoded only when the first conversion gives a null image.
            QImage picture = loaded.value<QImage>();
            if (picture.isNull())
                picture.loadFromData(loaded.toByteArray());
            if (picture.isNull()) {
                missing << image.name();
                continue;
            }
            document.addResource(QTextDocument::ImageResource, name, picture);
            if (picture.width() <= maxWidth)
                continue;
            image.setWidth(maxWidth);
            // With maxWidth 600, a picture of 1200 by 800 gets the height 600 * 800 / 1200 = 400.
            // The product is a qreal, so the division drops no fraction.
            image.setHeight(maxWidth * picture.height() / picture.width());
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
    return missing;
}

} // namespace tavo
