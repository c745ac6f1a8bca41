// A control showing one blue, underlined link text, centred at its bottom edge, that opens its address
// when clicked (or when Space or Return is pressed while it has the focus).
#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class LinkText : public QWidget
{
public:
    explicit LinkText(QWidget* parent = nullptr);

    void setText(const QString& text, const QUrl& linkURL);
    void setText(const QString& text, const QUrl& linkURL, const QFont& font);

    const QString& text() const { return mTextString; }
    const QUrl& linkURL() const { return mLinkURL; }
    QRectF linkRect() const { return mLinkRect; }

    // The text's rectangle in a control of the width and height: centred horizontally, at the bottom.
    static QRectF linkRectFor(double controlWidth, double controlHeight, const QSizeF& textSize);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont linkFont() const;
    void finishSetup();

    QString mTextString;
    std::optional<QFont> mTextFont;
    QRectF mLinkRect;
    QUrl mLinkURL;
};
