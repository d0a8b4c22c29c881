/*
 * Draws a framed key to a view picture, one row per kind of mark, with a scale bar in the last
 * row. The constructor settles the rows from the picture, and their order there is the order on
 * screen. frame() measures the box from those rows and the font, and paint() calls it and then
 * fills it from the top, so both must use the same margins and row height. The frame doesn't
 * depend on the scale; only the bar and its text do.
 */
#include "PictureLegend.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mapanalyzer {

namespace {

constexpr int kMargin = 8;     // from the area's edges, and inside the frame
constexpr int kScaleBar = 100; // the bar's length aimed at, in pixels

int rowHeight(const QFontMetrics &metrics)
{
    return metrics.height() + 4;
}

} // namespace

PictureLegend::PictureLegend(const ViewPicture &picture)
{
    if (picture.highlightedCount > 0)
        entries_.push_back({Mark::Found, PictureTexts::found});
    entries_.push_back({Mark::Other, PictureTexts::other});
    if (!picture.stacks.empty())
        entries_.push_back({Mark::Stack, PictureTexts::stack});
    if (!picture.outlines.empty())
        entries_.push_back({Mark::MissingLink, PictureTexts::missingLink});
}

double PictureLegend::scaleLength(double pixelsPerUnit, double pixels)
{
    // Written as a negation so that NaN is turned away along with zero and negative scales, before
    // the division and the logarithm.
    if (!(pixelsPerUnit > 0))
        return 0;
    const double units = pixels / pixelsPerUnit * (1 + 1e-9); // 100 / 0.001 is a hair short of 1e5
    // The largest power of ten that fits, then its largest multiple that still does. At 0.3 pixels
    // per unit, 100 pixels hold 333.3 units: the power is 100, 500 is too long, 200 fits, and the
    // bar comes out 60 pixels long. The steps lie at most 2.5 times apart, so the bar takes at
    // least 40 of 100 pixels.
    const double power = std::pow(10.0, std::floor(std::log10(units)));
    for (const double step : {5.0, 2.0, 1.0})
        if (step * power <= units)
            return step * power;
    // Reached only when rounding in the logarithm or the power leaves even one step a hair above
    // the units.
    return power;
}

QString PictureLegend::scaleText(double length)
{
    // Six significant digits: 100000 is written in full, 1000000 as 1e+06.
    return QStringLiteral("%1 ед. карты").arg(QString::number(length, 'g', 6));
}

QRect PictureLegend::frame(const QRect &area, const QFont &font) const
{
    const QFontMetrics metrics(font);
    const int mark = metrics.height();
    // Room for the longest bar and a six-digit length, whatever the present scale, so the frame
    // keeps its width while the user zooms.
    int width = kScaleBar + kMargin + metrics.horizontalAdvance(scaleText(100000));
    for (const Entry &entry : entries_)
        width = std::max(width, mark + kMargin + metrics.horizontalAdvance(entry.text));
    // One row per entry, then the scale bar's.
    const int height = rowHeight(metrics) * static_cast<int>(entries_.size() + 1);
    const QSize size(width + 2 * kMargin, height + 2 * kMargin);
    return QRect(QPoint(area.left() + kMargin, area.bottom() - kMargin - size.height()), size);
}

void PictureLegend::paintMark(QPainter &painter, Mark mark, const QRect &box) const
{
    QPen pen(PictureColours::outline, 1);
    switch (mark) {
    case Mark::Found:
        painter.setPen(QPen(PictureColours::highlight.darker(130), 2));
        painter.setBrush(PictureColours::highlightFill);
        painter.drawEllipse(box.adjusted(2, 2, -2, -2));
        return;
    case Mark::Other:
        painter.setPen(pen);
        painter.setBrush(PictureColours::fill);
        // Stops 6 pixels short of the right edge to leave room for the dot: this one row stands
        // for both plain shapes, rectangle and marker.
        painter.drawRect(box.adjusted(1, 3, -6, -3));
        painter.setBrush(PictureColours::marker);
        painter.drawEllipse(QRectF(box.right() - 5, box.center().y() - 2.5, 5, 5));
        return;
    case Mark::Stack:
        painter.setPen(QPen(PictureColours::badgeText, 1));
        painter.setBrush(PictureColours::badge);
        painter.drawRoundedRect(box.adjusted(0, 2, 0, -2), 4, 4);
        return;
    case Mark::MissingLink:
        painter.setPen(QPen(PictureColours::missingLink, 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(1, 2, -1, -2));
        return;
    }
}

void PictureLegend::paint(QPainter &painter, const QRect &area, double pixelsPerUnit) const
{
    // Pen, brush and smoothing are changed below; the caller gets its own back at restore().
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(painter.font());
    const QRect box = frame(area, painter.font());
    painter.setPen(QPen(PictureColours::outline, 1));
    // Slightly see-through, so the picture under the legend stays faintly visible.
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRect(box);

    const int row = rowHeight(metrics);
    const int mark = metrics.height();
    int y = box.top() + kMargin;
    for (const Entry &entry : entries_) {
        paintMark(painter, entry.mark, QRect(box.left() + kMargin, y, mark, row));
        painter.setPen(Qt::black);
        painter.drawText(QRect(box.left() + 2 * kMargin + mark, y, box.width(), row), Qt::AlignVCenter, entry.text);
        y += row;
    }

    // The scale bar: a round length drawn to the picture's scale, its ends ticked.
    const double length = scaleLength(pixelsPerUnit, kScaleBar);
    // Uses the rounded length, not kScaleBar, so that the bar matches its text. With a scale of
    // zero the length is 0 and the two ticks fall together.
    const int bar = static_cast<int>(std::lround(length * pixelsPerUnit));
    const int left = box.left() + kMargin;
    // After the loop y is the top of the extra row that frame() counted beyond the entries.
    const int level = y + row / 2;
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(left, level, left + bar, level);
    painter.drawLine(left, level - 4, left, level + 4);
    painter.drawLine(left + bar, level - 4, left + bar, level + 4);
    painter.drawText(QRect(left + bar + kMargin, y, box.right() - left - bar, row), Qt::AlignVCenter, scaleText(length));
    painter.restore();
}

} // namespace mapanalyzer
