#pragma once
#include <QStyle>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace mapanalyzer {

// The search strip over the report: the text to look for, the steps to the previous and the
// next match, how many there are, and a button that closes it. Hidden until asked for.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget *parent = nullptr);

    QLineEdit *edit() const { return edit_; }
    // Shows and focuses the strip with its text selected, ready to be typed over.
    void open();
    // "3 из 17", or that nothing matches; nothing while the text is empty.
    void showCount(int current, int total);

signals:
    void textChanged(const QString &text);
    void nextRequested();
    void previousRequested();
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *makeButton(const char *name, QStyle::StandardPixmap icon, const QString &tip);

    QLineEdit *edit_;
    QLabel *count_;
};

} // namespace mapanalyzer
