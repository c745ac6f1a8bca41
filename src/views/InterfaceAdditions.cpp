/*
 * Gathers stateless helpers for windows, tabs, fonts and pictures. The two window-growing
 * functions work out the new rectangle and share one routine that applies it, at once or animated,
 * with the layout optionally held. The font and picture helpers leave their input as it was and
 * answer a new value.
 */
#include "views/InterfaceAdditions.h"

#include "framework/CImageX.h"
#include "platform/ImageInternals.h"

#include <QBuffer>
#include <QFontInfo>
#include <QLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace InterfaceAdditions {

namespace {

void sSetGeometry(QWidget* window, const QRect& geometry, bool autoresizeSubviews, bool animate)
{
    QLayout* layout = window->layout();
    // Only a layout that is enabled now is held, so one the caller had already switched off is not
    // switched on afterwards.
    bool holdLayout = !autoresizeSubviews && (layout != nullptr) && layout->isEnabled();
    if (holdLayout)
        layout->setEnabled(false);
    // An animated change returns before the window has its new geometry, which arrives over 200
    // milliseconds; a hidden window gets it at once.
    if (animate && window->isVisible()) {
        QPropertyAnimation* animation = new QPropertyAnimation(window, "geometry", window);
        animation->setDuration(200);
        animation->setEndValue(geometry);
        // The layout has to stay off until the last step, so it is let go here and not on return.
        // With the window as context, the call is dropped if the window is destroyed first.
        QObject::connect(animation, &QPropertyAnimation::finished, window, [layout, holdLayout] {
            if (holdLayout)
                layout->setEnabled(true);
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    window->setGeometry(geometry);
    if (holdLayout)
        layout->setEnabled(true);
}

} // namespace

void offsetHeight(QWidget* window, double d, bool autoresizeSubviews, bool animate)
{
    QRect geometry = window->geometry();
    // lround takes halves away from zero: a height of 300 with d -20.5 becomes 300 - 21 = 279.
    geometry.setHeight(geometry.height() + int(std::lround(d)));
    sSetGeometry(window, geometry, autoresizeSubviews, animate);
}

void offsetWidth(QWidget* window, double d, bool autoresizeSubviews, bool animate)
{
    QRect geometry = window->geometry();
    // setLeft moves the left edge alone, which changes the width: left 100 and width 300 with d 20
    // become left 80 and width 320.
    geometry.setLeft(geometry.left() - int(std::lround(d)));
    sSetGeometry(window, geometry, autoresizeSubviews, animate);
}

int indexOfSelectedTab(const QTabWidget* tabs)
{
    return tabs->currentIndex();
}

QWidget* tabViewItemForIdentifier(const QTabWidget* tabs, const QString& identifier)
{
    for (int index = 0; index < tabs->count(); index++) {
        QWidget* page = tabs->widget(index);
        if (page->property("identifier").toString() == identifier)
            return page;
    }
    return nullptr;
}

void removeTabViewItemWithIdentifier(QTabWidget* tabs, const QString& identifier)
{
    QWidget* page = tabViewItemForIdentifier(tabs, identifier);
    // removeTab takes the page out of the tabs without deleting it, so the widget lives on.
    if (page != nullptr)
        tabs->removeTab(tabs->indexOf(page));
}

QFont boldFont(const QFont& font)
{
    QFont bold(font);
    bold.setBold(true);
    return bold;
}

QFont italicFont(const QFont& font)
{
    // QFont counts an oblique style as italic too, so a slanted font comes back unchanged.
    if (font.italic())
        return font;
    QFont italic(font);
    italic.setItalic(true);
    // QFont only repeats what was asked for; QFontInfo tells what the matched font really has.
    if (QFontInfo(italic).italic())
        return italic;
    // No italic face: the font system slants the upright one.
    italic.setStyle(QFont::StyleOblique);
    return italic;
}

QImage resizedImage(const QImage& image, const QSize& size)
{
    QImage resized(size, QImage::Format_RGBA8888_Premultiplied);
    // A new QImage holds uninitialised pixels, and drawing over them would let them show through
    // the picture's transparent parts.
    resized.fill(Qt::transparent);
    QPainter painter(&resized);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    // Proportions are not kept: a 200 by 100 picture drawn into 50 by 50 is squeezed to half its
    // relative width.
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    return resized;
}

QByteArray dataForImageFormat(const QImage& image, const QString& mimeType)
{
    const char* format = nullptr;
    // -1 leaves the quality to the encoder's default, as happens for PNG.
    int quality = -1;
    if (mimeType == "image/jpeg") {
        format = "JPEG";
        quality = 100;
    } else if (mimeType == "image/png")
        format = "PNG";
    if ((format == nullptr) || image.isNull())
        return QByteArray();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may have written some bytes already, so they are dropped and the caller sees
    // no data.
    if (!image.save(&buffer, format, quality))
        return QByteArray();
    return data;
}

QPixmap nsImageFromCImageX(const CImageX& image)
{
    platform::ImageRef picture = image.getCGImageRef();
    if (!picture || picture->mPixels.isNull())
        return QPixmap();
    QPixmap pixmap = QPixmap::fromImage(picture->mPixels);
    // One picture pixel takes one unit of the interface, whatever ratio the picture carried: 64
    // pixels across are laid out as 64.
    pixmap.setDevicePixelRatio(1.0);
    return pixmap;
}

QWidget* addScrollingTabPage(QTabWidget* tabs, const char* identifier, const QString& title)
{
    auto* page = new QScrollArea;
    page->setObjectName(identifier);
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own for Tab: it shows no focus, and it scrolls the focused control into view.
    page->setFocusPolicy(Qt::NoFocus);
    auto* contents = new QWidget;
    contents->setObjectName(QString(identifier) + "ParentView");
    // The layout must be in place before setWidget, or what is added later may not show. The
    // scroll area then owns the contents and the tabs own the page, so the caller must not delete
    // the returned view.
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);
    page->setWidget(contents);
    tabs->addTab(page, title);
    return contents;
}

} // namespace InterfaceAdditions
