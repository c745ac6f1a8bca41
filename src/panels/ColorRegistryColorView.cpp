/*
 * Shows one registry colour as a titled well and lets the user change it. A click on the well
 * opens a chooser; its result goes through colorChanged into the registry, the well is then read
 * back from there, and the listener is told last. The well holds just a display copy, so code that
 * changes the registry by another way must call updateUI on the row.
 */
#include "panels/ColorRegistryColorView.h"

#include "toolbox/CColorRegistry.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

QColor sQColor(const CColor& color)
{
    return QColor::fromRgbF(color.getRed(), color.getGreen(), color.getBlue(), color.getAlpha());
}

} // namespace

ColorWell::ColorWell(QWidget* parent) : QPushButton(parent)
{
    setFixedSize(80, 23);
}

void ColorWell::setColor(const QColor& color)
{
    mColor = color;
    update();
}

void ColorWell::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    // In the fixed 80 by 23 button this leaves a swatch of 68 by 13 pixels.
    QRect swatch = rect().adjusted(6, 5, -6, -5);
    // A checkerboard under the colour shows its opacity.
    painter.fillRect(swatch, Qt::white);
    // Squares of 4 pixels, 8 apart, start 4 further right in every second row. The fourth row
    // begins 12 pixels down a swatch 13 high, so the intersection cuts it to one pixel.
    for (int y = swatch.top(); y <= swatch.bottom(); y += 4)
        for (int x = swatch.left() + (((y - swatch.top()) / 4) % 2) * 4; x <= swatch.right(); x += 8)
            painter.fillRect(QRect(x, y, 4, 4).intersected(swatch), QColor(200, 200, 200));
    painter.fillRect(swatch, mColor);
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

ColorRegistryColorView::ColorRegistryColorView(CColorRegistry& registry, UInt32 colorGroupID, UInt32 colorID,
                                               const QString& title, ColorRegistryColorViewListener* listener,
                                               QWidget* parent)
    : QWidget(parent), mColorRegistry(registry), mColorGroupID(colorGroupID), mColorID(colorID),
      mListener(listener)
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mLabel = new QLabel(QStringLiteral("%1:").arg(title), this);
    mLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mLabel->setMinimumWidth(124);
    mColorWell = new ColorWell(this);
    mColorWell->setAccessibleName(title);
    mLabel->setBuddy(mColorWell);
    layout->addWidget(mLabel, 1);
    layout->addWidget(mColorWell);
    QObject::connect(mColorWell, &QPushButton::clicked, this, [this] { openColorDialog(); });
    updateUI();
}

void ColorRegistryColorView::updateUI()
{
    const CColor clear(CColor::kModelRGB, 0.0f, 0.0f, 0.0f, 0.0f);
    mColorWell->setColor(
        sQColor(mColorRegistry.getCurrentColorSet().getColor(mColorGroupID, mColorID, clear)));
}

// An opaque red chosen for a colour whose opacity is 0.4 is stored as red at 0.4.
void ColorRegistryColorView::colorChanged(const QColor& chosen)
{
    // The opacity is the colour's as it is now, not as it was when the row was made: a preset chosen since
    // may have brought another one.
    const CColor clear(CColor::kModelRGB, 0.0f, 0.0f, 0.0f, 0.0f);
    Float32 alpha = mColorRegistry.getCurrentColorSet().getColor(mColorGroupID, mColorID, clear).getAlpha();
    QColor rgb = chosen.toRgb();
    mColorRegistry.setColor(
        mColorGroupID, mColorID,
        CColor(CColor::kModelRGB, Float32(rgb.redF()), Float32(rgb.greenF()), Float32(rgb.blueF()), alpha));
    // Comes before the listener call, so the listener finds the row already up to date.
    updateUI();
    if (mListener != nullptr)
        mListener->colorRegistryColorViewColorUpdated(this);
}

void ColorRegistryColorView::openColorDialog()
{
    // One chooser per row: a second click brings the open one to the front.
    if (mColorDialog != nullptr) {
        mColorDialog->raise();
        return;
    }
    // The chooser of the toolkit itself, the same on every desktop; its opacity is not offered, as the
    // colour keeps its own.
    mColorDialog = new QColorDialog(mColorWell->color(), window());
    mColorDialog->setOption(QColorDialog::DontUseNativeDialog, true);
    // Closing deletes the dialog, and the destroyed handler below clears the pointer. Without that
    // handler the next click would call raise() on a deleted object.
    mColorDialog->setAttribute(Qt::WA_DeleteOnClose);
    // Removes the colon the constructor put after the title: "Grid:" becomes "Grid".
    mColorDialog->setWindowTitle(mLabel->text().chopped(1));
    // colorSelected comes when the dialog is accepted, so colours tried out before a Cancel never
    // reach the registry.
    QObject::connect(mColorDialog, &QColorDialog::colorSelected, this,
                     [this](const QColor& color) { colorChanged(color); });
    QObject::connect(mColorDialog, &QObject::destroyed, this, [this] { mColorDialog = nullptr; });
    // open() returns at once, so the result can arrive through the signals alone.
    mColorDialog->open();
}
