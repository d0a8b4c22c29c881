#pragma once
#include "ViewPicture.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;

namespace mapanalyzer {

// What the colours and marks of a view picture mean, and a scale bar in map units: drawn in
// a corner over the picture, in pixels, whatever the zoom.
class PictureLegend {
public:
    enum class Mark { Found, Other, Stack, MissingLink };
    struct Entry {
        Mark mark;
        QString text;
    };

    explicit PictureLegend(const ViewPicture &picture);

    // Only the marks the picture holds; the other primitives always.
    const std::vector<Entry> &entries() const { return entries_; }
    // A round length (1, 2 or 5 times a power of ten) in map units that is about `pixels`
    // long at `pixelsPerUnit`.
    static double scaleLength(double pixelsPerUnit, double pixels = 100);
    static QString scaleText(double length);
    // Where the legend stands in `area`: its lower left corner.
    QRect frame(const QRect &area, const QFont &font) const;
    void paint(QPainter &painter, const QRect &area, double pixelsPerUnit) const;

private:
    void paintMark(QPainter &painter, Mark mark, const QRect &box) const;

    std::vector<Entry> entries_;
};

} // namespace mapanalyzer
