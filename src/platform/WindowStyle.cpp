#include "WindowStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QImageReader>
#include <QPainter>
#include <QStyleOption>
#include <qdrawutil.h>

namespace {

const QString FrameImage = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
// Fusion's space between the title's line and the frame.
constexpr int GroupBoxTopMargin = 3;

} // namespace

WindowStyle::WindowStyle(const QString &baseStyle) : QProxyStyle(baseStyle)
{
}

void WindowStyle::installOnApplication()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    const QString own = QApplication::style()->name();
    if (own.compare(QStringLiteral("fusion"), Qt::CaseInsensitive) == 0)
        QApplication::setStyle(new WindowStyle(own));
#endif
}

void WindowStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (m_groupBoxFrame.isNull()) {
        // Named as PNG and not guessed: no plugin is asked.
        QImageReader reader(FrameImage, "png");
        reader.setAutoDetectImageFormat(false);
        m_groupBoxFrame = QPixmap::fromImage(reader.read());
    }
    // Fusion leaves room above the frame for a title or a check box only where there is one.
    const auto *box = qobject_cast<const QGroupBox *>(widget);
    const bool bare = box && !box->isCheckable() && box->title().isEmpty();
    const int topMargin
        = GroupBoxTopMargin + (bare ? 0 : qMax(pixelMetric(PM_ExclusiveIndicatorHeight), option->fontMetrics.height()));
    qDrawBorderPixmap(painter, option->rect.adjusted(0, topMargin, 0, 0), QMargins(6, 6, 6, 6), m_groupBoxFrame);
}
