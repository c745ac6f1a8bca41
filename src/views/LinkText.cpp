/*
 * Draws a text as a link and opens its address on a left click or a key press. Both setText calls
 * and a resize end in finishSetup, which measures the text and stores the link's rectangle.
 * Painting, clicks and the pointer shape all read that one rectangle, so they agree on where the
 * link lies.
 */
#include "views/LinkText.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

LinkText::LinkText(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and the hand would not
    // appear on plain hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void LinkText::setText(const QString& text, const QUrl& linkURL)
{
    mTextString = text;
    // Dropping the font of an earlier call makes linkFont fall back to the widget's own.
    mTextFont.reset();
    mLinkURL = linkURL;
    finishSetup();
}

void LinkText::setText(const QString& text, const QUrl& linkURL, const QFont& font)
{
    mTextString = text;
    mTextFont = font;
    mLinkURL = linkURL;
    finishSetup();
}

QRectF LinkText::linkRectFor(double controlWidth, double controlHeight, const QSizeF& textSize)
{
    // A text of 60 by 14 in a control of 100 by 30 lies at x (100 - 60) / 2 = 20 and y 30 - 14 =
    // 16.
    return QRectF((controlWidth - textSize.width()) / 2, controlHeight - textSize.height(), textSize.width(),
                  textSize.height());
}

QSize LinkText::sizeHint() const
{
    QFontMetricsF metrics(linkFont());
    return QSizeF(metrics.horizontalAdvance(mTextString) + 4, metrics.height()).toSize();
}

QFont LinkText::linkFont() const
{
    QFont linkFont = mTextFont.value_or(font());
    linkFont.setUnderline(true);
    return linkFont;
}

void LinkText::finishSetup()
{
    QFontMetricsF metrics(linkFont());
    mLinkRect =
        linkRectFor(width(), height(), QSizeF(metrics.horizontalAdvance(mTextString), metrics.height()));
    setToolTip(mLinkURL.toDisplayString());
    updateGeometry();
    update();
}

void LinkText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(linkFont());
    painter.setPen(Qt::blue);
    painter.drawText(mLinkRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, mTextString);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = mLinkRect.toAlignedRect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void LinkText::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && mLinkRect.contains(event->position()) && mLinkURL.isValid())
        QDesktopServices::openUrl(mLinkURL);
}

void LinkText::mouseMoveEvent(QMouseEvent* event)
{
    // The pointing hand over the link only.
    setCursor(mLinkRect.contains(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LinkText::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        mLinkURL.isValid()) {
        QDesktopServices::openUrl(mLinkURL);
        return;
    }
    // Other keys, and these three while the address is invalid, take the base class's path, which
    // lets a parent widget have them.
    QWidget::keyPressEvent(event);
}

void LinkText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    finishSetup();
}
