/*
 * Recomputes each control's place from the rectangle it was added with, not from where it stands
 * now, so shrinking a window until a width is clamped to 0 loses nothing when it grows again.
 */
#include "Anchors.h"

#include <algorithm>

namespace mapanalyzer {

namespace {

// One axis: a control bound to both edges grows, bound to the far edge only it moves.
void stretchAxis(int &pos, int &length, bool nearEdge, bool farEdge, int delta)
{
    if (nearEdge && farEdge)
        length = std::max(0, length + delta);
    else if (farEdge)
        pos += delta;
}

} // namespace

void Anchors::add(QWidget *control, QRect designRect, int sides)
{
    entries_.push_back(Entry{control, designRect, sides});
    control->setGeometry(designRect);
}

void Anchors::apply(QSize client) const
{
    for (const Entry &e : entries_) {
        if (e.control)
            e.control->setGeometry(place(e.design, e.sides, design_, client));
    }
}

QRect Anchors::place(QRect designRect, int sides, QSize designClient, QSize client)
{
    int x = designRect.x(), w = designRect.width();
    int y = designRect.y(), h = designRect.height();
    // Designed 400 wide and now 500, the delta is 100: Left and Right turn width 80 into 180,
    // Right alone turns x 10 into 110.
    stretchAxis(x, w, sides & Left, sides & Right, client.width() - designClient.width());
    stretchAxis(y, h, sides & Top, sides & Bottom, client.height() - designClient.height());
    return QRect(x, y, w, h);
}

} // namespace mapanalyzer
