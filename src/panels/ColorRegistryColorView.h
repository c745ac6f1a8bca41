// One row of the colour window: a colour's title and a well showing its current colour. Choosing a colour
// in the well stores it in the registry with the opacity the colour has there now: the chooser sets
// red, green and blue only.
#pragma once

#include "toolbox/Types.h"

#include <QPushButton>
#include <QWidget>

class CColorRegistry;
class ColorRegistryColorView;
class QColorDialog;
class QLabel;

class ColorRegistryColorViewListener
{
public:
    virtual ~ColorRegistryColorViewListener() = default;
    virtual void colorRegistryColorViewColorUpdated(ColorRegistryColorView* view) = 0;
};

// A button that shows a colour and opens the colour chooser.
class ColorWell : public QPushButton
{
public:
    explicit ColorWell(QWidget* parent = nullptr);
    void setColor(const QColor& color);
    const QColor& color() const { return mColor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor mColor;
};

class ColorRegistryColorView : public QWidget
{
public:
    // The title is the row's label text without its colon.
    ColorRegistryColorView(CColorRegistry& registry, UInt32 colorGroupID, UInt32 colorID,
                           const QString& title, ColorRegistryColorViewListener* listener,
                           QWidget* parent = nullptr);

    UInt32 colorGroupID() const { return mColorGroupID; }
    UInt32 colorID() const { return mColorID; }
    ColorWell* colorWell() const { return mColorWell; }
    QLabel* label() const { return mLabel; }
    // The chooser the well opened, while it is open.
    QColorDialog* colorDialog() const { return mColorDialog; }

    // Shows the registry's current colour.
    void updateUI();
    // A colour chosen in the well: its red, green and blue with the current colour's opacity.
    void colorChanged(const QColor& chosen);

private:
    void openColorDialog();

    CColorRegistry& mColorRegistry;
    UInt32 mColorGroupID;
    UInt32 mColorID;
    ColorRegistryColorViewListener* mListener;
    QLabel* mLabel;
    ColorWell* mColorWell;
    QColorDialog* mColorDialog = nullptr;
};
