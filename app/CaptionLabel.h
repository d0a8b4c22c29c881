#pragma once
#include <QLabel>

namespace mapanalyzer {

// A label that sizes itself to its text from a fixed top-left corner, like the window's
// captions. Given room (the distance to its right-hand neighbour), it shrinks its font
// rather than run into that neighbour when a wider face stands in for the window's own.
class CaptionLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int kHeight = 16;
    static constexpr int kUnlimited = 0;

    CaptionLabel(QWidget *parent, int room = kUnlimited);

    void setCaption(const QString &text);
    int room() const { return room_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void fit();

    int room_;
    bool fitting_ = false;
};

} // namespace mapanalyzer
