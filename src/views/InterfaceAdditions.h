// Small additions the windows share: growing a window by a height or a width, tabs found by identifier,
// bold and italic forms of a font, and a picture resized or encoded.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

class CImageX;
class QTabWidget;
class QWidget;

namespace InterfaceAdditions {

// The window grows by d pixels downwards: its top edge stays and its height grows by d (shrinks for a
// negative d). Without autoresizeSubviews the content keeps its geometry during the change (the layout is
// held and let go afterwards). With animate the change is animated.
void offsetHeight(QWidget* window, double d, bool autoresizeSubviews, bool animate);
// The same to the left: the right edge stays and the width grows by d.
void offsetWidth(QWidget* window, double d, bool autoresizeSubviews, bool animate);

// A tab's identifier is its page's property "identifier".
int indexOfSelectedTab(const QTabWidget* tabs);
// The page with the identifier, or null.
QWidget* tabViewItemForIdentifier(const QTabWidget* tabs, const QString& identifier);
// Removes the page with the identifier when there is one.
void removeTabViewItemWithIdentifier(QTabWidget* tabs, const QString& identifier);
// Adds a page named by its identifier that scrolls, so that the pane can be made smaller than its contents.
// Answers the view the contents go into (named identifier + "ParentView", with a vertical layout).
QWidget* addScrollingTabPage(QTabWidget* tabs, const char* identifier, const QString& title);

QFont boldFont(const QFont& font);
// The font itself when it is italic already; else its italic form, which the font system slants when the
// family has no italic face.
QFont italicFont(const QFont& font);

// A new picture of the size with the whole picture drawn scaled to fill it.
QImage resizedImage(const QImage& image, const QSize& size);
// The picture encoded for the type: "image/jpeg" (quality 1.0) or "image/png"; any other type gives no data.
QByteArray dataForImageFormat(const QImage& image, const QString& mimeType);

// The image as the interface shows it, at its pixel size; a null pixmap for an empty image.
QPixmap nsImageFromCImageX(const CImageX& image);

} // namespace InterfaceAdditions
