/*
 * A strip of search controls that does no searching itself. Typing, the buttons and Enter go out
 * as signals; whoever handles them finds the matches and reports back through showCount, which
 * words the result beside the edit.
 */
#include "FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace mapanalyzer {

FindBar::FindBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("findBar"));
    setAutoFillBackground(true);

    auto *caption = new QLabel(QStringLiteral("Найти:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("findText"));
    edit_->setClearButtonEnabled(true);
    edit_->setPlaceholderText(QStringLiteral("текст узла отчёта"));
    // Key presses go to the focused edit, not to this widget, so Enter has to be caught by a
    // filter.
    edit_->installEventFilter(this);
    caption->setBuddy(edit_);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("findCount"));

    auto *previous = makeButton("findPrevious", QStyle::SP_ArrowUp, QStringLiteral("Предыдущее совпадение (Shift+F3)"));
    auto *next = makeButton("findNext", QStyle::SP_ArrowDown, QStringLiteral("Следующее совпадение (F3, Enter)"));
    auto *close = makeButton("findClose", QStyle::SP_TitleBarCloseButton, QStringLiteral("Закрыть поиск (Esc)"));
    connect(previous, &QToolButton::clicked, this, &FindBar::previousRequested);
    connect(next, &QToolButton::clicked, this, &FindBar::nextRequested);
    connect(close, &QToolButton::clicked, this, &FindBar::closeRequested);
    connect(edit_, &QLineEdit::textChanged, this, &FindBar::textChanged);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);
    layout->addWidget(caption);
    layout->addWidget(edit_, 1);
    layout->addWidget(count_);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(close);
    // An explicit hide keeps the strip hidden when its parent is shown; only an explicit show, as
    // in open(), brings it up.
    hide();
}

QToolButton *FindBar::makeButton(const char *name, QStyle::StandardPixmap icon, const QString &tip)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QLatin1String(name));
    button->setIcon(style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    // A click on a button leaves the keyboard focus in the edit, so typing can go on at once.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void FindBar::open()
{
    show();
    // Puts the strip above sibling widgets that would cover it.
    raise();
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

// current counts from 0: current 2 of total 17 shows "3 из 17". The empty text is tested first, so
// that a cleared edit does not claim that nothing matches.
void FindBar::showCount(int current, int total)
{
    if (edit_->text().isEmpty())
        count_->clear();
    else if (total == 0)
        count_->setText(QStringLiteral("нет совпадений"));
    else
        count_->setText(QStringLiteral("%1 из %2").arg(current + 1).arg(total));
}

// Enter steps forward and Shift+Enter back, as in the find bars people know.
bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key_Return is the main key and Key_Enter the one on the keypad. Other keys, F3 and Esc
        // among them, pass through.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                emit previousRequested();
            else
                emit nextRequested();
            // The press ends here: the edit does not see it and emits no returnPressed.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mapanalyzer
