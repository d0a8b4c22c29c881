#pragma once
#include "ViewPicture.h"

#include <QByteArray>

namespace mapanalyzer {

// A view picture as an SVG document: the same rectangles, markers, stacks and highlight as
// on screen, each primitive titled with its label and place, the highlighted captioned, and
// the legend below.
QByteArray svgOf(const ViewPicture &picture);

} // namespace mapanalyzer
