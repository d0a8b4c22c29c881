#pragma once
#include <QGraphicsView>

namespace mapanalyzer {

// A graphics view that zooms with the wheel about the pointer, pans by dragging and fits
// the whole scene on request; it stays fitted while resized until the user zooms. A view
// picture's legend and scale stand over it in a corner.
class ViewCanvas : public QGraphicsView {
    Q_OBJECT
public:
    explicit ViewCanvas(QWidget *parent = nullptr);

public slots:
    void fit();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    bool fitted_ = true;
};

} // namespace mapanalyzer
