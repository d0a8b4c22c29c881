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
}

// One primitive as drawn: a rectangle of its Rect's size, or a marker at its Origin.
struct PictureItem {
    QRectF box;        // scene units, drawn at the primitive's X, Y (shifted within a stack)
    QPointF at;        // the primitive's X, Y
    bool marker = false;
    bool highlighted = false;
    QString label;     // type name and tag
    QString details;   // id, position and start tag
};

// Primitives sharing one spot: drawn shifted one behind another, with their count.
struct PictureStack {
    QPointF at;
    int count = 0;
    bool highlighted = false;
};

// A view ready to draw, in scene units (the map's own), for the screen and for SVG alike.
struct ViewPicture {
    QString viewName;
    std::vector<PictureItem> items; // in drawing order: larger first, highlighted last
    std::vector<PictureStack> stacks;
    QRectF bounds;
    double markerRadius = 1;
    double badgeRadius = 1;
    double ringRadius = 1;
    int highlightedCount = 0;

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
} // namespace PictureColours

// The view's primitives, those named by `highlighted` marked.
ViewPicture makeViewPicture(const mapanalyzer::MapSnapshot &snapshot, std::size_t view,
                            std::span<const mapanalyzer::FindingLocation> highlighted, const QString &mapFile);
