#include "CaptionLabel.h"

#include <QEvent>

namespace mapanalyzer {

namespace {
// Below this a caption stops being readable; it is then cut at its room instead.
constexpr int kSmallestPixelSize = 8;
}

CaptionLabel::CaptionLabel(QWidget *parent, int room) : QLabel(parent), room_(room) {}

void CaptionLabel::setCaption(const QString &text)
{
    setText(text);
    fit();
}

void CaptionLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A new application font or style reaches the label after it was laid out.
    if (!fitting_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        fit();
}

void CaptionLabel::fit()
{
    fitting_ = true;
    setFont(QFont()); // start again from the inherited font: the text may have become shorter
    if (room_ != kUnlimited) {
        QFont font = this->font();
        int pixels = QFontInfo(font).pixelSize();
        while (sizeHint().width() > room_ && pixels > kSmallestPixelSize) {
            font.setPixelSize(--pixels);
            setFont(font);
        }
    }
    const int width = room_ == kUnlimited ? sizeHint().width() : std::min(sizeHint().width(), room_);
    resize(width, kHeight);
    fitting_ = false;
}

} // namespace mapanalyzer
