#pragma once
#include "PictureOverlay.h"
#include "analysis/MapComparison.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace mapanalyzer {

// How one changed primitive is marked on the newer map's view.
struct ChangeMark {
    enum class Kind { Added, Moved, Rebound, Removed };
    Kind kind = Kind::Added;
    QRectF box;  // where it is now; for a removed one, where it was
    QRectF from; // a moved one's old place
    bool marker = false; // no Rect: drawn round its spot
};

namespace ChangeColours {
inline const QColor added{0, 170, 0};
inline const QColor moved{150, 0, 210};
inline const QColor rebound{255, 170, 0};
inline const QColor removed{225, 0, 0};
inline const QColor removedFill{225, 0, 0, 90};
} // namespace ChangeColours

// The marks of the primitives changed on the view named `viewName`; a marker's spot is
// drawn `markerRadius` round.
std::vector<ChangeMark> changeMarks(const MapComparison &comparison, const QString &viewName, double markerRadius);

// A comparison's changes over the newer map's picture: added primitives outlined in green,
// moved ones with their old outline dashed and an arrow to the new place, rebound ones in
// amber, removed ones as red ghosts where they stood.
class ChangeOverlay : public PictureOverlay {
public:
    explicit ChangeOverlay(std::shared_ptr<const MapComparison> comparison) : comparison_(std::move(comparison)) {}

    void widen(ViewPicture &picture) const override;
    void addTo(ViewScene &scene) const override;

private:
    std::shared_ptr<const MapComparison> comparison_;
};

} // namespace mapanalyzer
