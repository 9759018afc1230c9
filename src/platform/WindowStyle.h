#pragma once

#include <QPixmap>
#include <QProxyStyle>

// The platform's style, with one change in how it draws: Fusion before Qt 6.5 reads the frame image of every
// group box anew through QPixmap, whose reader first asks every image plugin whether it reads PNG, so that
// the first group box on the screen loads them all (and QtSvg and libjpeg with them). This style draws that
// frame as Fusion does, from the same image, read once by Qt's own PNG reader.
class WindowStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Puts this style over the application's own where that is Fusion of a Qt that needs it.
    static void installOnApplication();

    explicit WindowStyle(const QString &baseStyle);

    void drawPrimitive(
        PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override;

private:
    mutable QPixmap m_groupBoxFrame;
};
