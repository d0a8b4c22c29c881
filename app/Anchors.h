#pragma once
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

namespace mapanalyzer {

// Keeps every control at its designed distance from the window edges it is anchored to:
// anchored left and right it stretches, anchored right only it moves with the right edge.
class Anchors {
public:
    enum Side { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    explicit Anchors(QSize designClient) : design_(designClient) {}

    void add(QWidget *control, QRect designRect, int sides);
    // Places every control for a client area of the given size.
    void apply(QSize client) const;

    static QRect place(QRect designRect, int sides, QSize designClient, QSize client);

private:
    struct Entry {
        QPointer<QWidget> control;
        QRect design;
        int sides;
    };
    QSize design_;
    std::vector<Entry> entries_;
};

} // namespace mapanalyzer
