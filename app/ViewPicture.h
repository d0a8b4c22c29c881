#pragma once
#include "analysis/Finding.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <span>
#include <vector>

namespace mapanalyzer {

class MapSnapshot;

// One primitive as drawn: a rectangle of its Rect's size, or a marker at its Origin.
struct PictureItem {
    QRectF box;        // scene units, drawn at the primitive's own X, Y
    QPointF at;        // the primitive's X, Y
    bool marker = false;
    bool highlighted = false;
    QString caption;   // beside a highlighted one: the tag the finding names, else the type
    std::size_t index = 0; // among the view's primitives in the snapshot
};

// Primitives sharing one spot: drawn where they are, one over another, and a badge says
// how many there are.
struct PictureStack {
    QPointF at;
    int count = 0;
    bool highlighted = false;

    QString badgeText() const { return QStringLiteral("×%1").arg(count); }
};

// A part of the picture marked as a whole, with a caption: the area of a sub-view that the
// view does not link to, or the unlinked view itself.
struct PictureOutline {
    QRectF box;
    QString caption;
};

// A view ready to draw, in scene units (the map's own), for the screen and for SVG alike.
struct ViewPicture {
    QString viewName;
    std::vector<PictureItem> items; // in drawing order: larger first, highlighted last
    std::vector<PictureStack> stacks;
    std::vector<PictureOutline> outlines;
    QRectF bounds;
    double markerRadius = 1;
    double badgeRadius = 1;
    double ringRadius = 1;
    int highlightedCount = 0;
    // Where the texts of a primitive come from, made when asked for: a view of a hundred
    // thousand primitives needs them for one at a time. The snapshot outlives the picture.
    const mapanalyzer::MapSnapshot *snapshot = nullptr;
    std::size_t view = 0;
    QString mapFile;

    // Type name and tags.
    QString label(const PictureItem &item) const;
    // Id, position and start tag.
    QString details(const PictureItem &item) const;
    QString toolTip(const PictureItem &item) const { return label(item) + QLatin1Char('\n') + details(item); }
    QRectF badgeBox(const PictureStack &stack) const;
    QRectF ringBox(const PictureItem &item) const;
};

// The colours of a picture; the highlight is one nobody can miss on a white page.
namespace PictureColours {
inline const QColor background{255, 255, 255};
inline const QColor fill{222, 231, 244};
inline const QColor outline{88, 98, 118};
inline const QColor marker{70, 95, 140};
inline const QColor highlight{255, 32, 0};
inline const QColor highlightFill{255, 32, 0, 210};
inline const QColor badge{25, 55, 160};
inline const QColor badgeText{255, 255, 255};
inline const QColor caption{120, 20, 0};     // dark enough to read, never taken for the highlight
inline const QColor missingLink{230, 0, 0};
} // namespace PictureColours

// Legend texts, the same on screen and in the files.
namespace PictureTexts {
inline const QString found = QStringLiteral("найденные");
inline const QString other = QStringLiteral("прочие примитивы");
inline const QString stack = QStringLiteral("примитивов в одной точке");
inline const QString missingLink = QStringLiteral("нет связи между видами");
} // namespace PictureColours

// The view's primitives, those named by `highlighted` marked; a view named as a whole (an
// unlinked sub-view) is outlined on its parent and on itself.
ViewPicture makeViewPicture(const mapanalyzer::MapSnapshot &snapshot, std::size_t view,
                            std::span<const mapanalyzer::FindingLocation> highlighted, const QString &mapFile);

} // namespace mapanalyzer
