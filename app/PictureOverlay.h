#pragma once

namespace mapanalyzer {

struct ViewPicture;
class ViewScene;

// Marks drawn over a view picture by another window than the report's: the picture is
// widened to hold them before its scene is made, and they are added to that scene.
class PictureOverlay {
public:
    virtual ~PictureOverlay() = default;
    virtual void widen(ViewPicture &picture) const = 0;
    virtual void addTo(ViewScene &scene) const = 0;
};

} // namespace mapanalyzer
