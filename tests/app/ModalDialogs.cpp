/*
 * Answers dialogs and menus that block the code opening them. A timer set before the action keeps
 * firing in the dialog's own event loop and passes the open widget to a handler; CloseMessageBoxes
 * builds on this and records each message box it closes.
 */
#include "ModalDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace mapanalyzer {

void WithModalDialogs(const std::function<void()> &action, const std::function<void(QDialog *)> &handle)
{
    // Polled, not single-shot: the dialog opens somewhere inside action, inside its own event loop.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The handler has to close the dialog; one left open is passed to it again at the next
        // tick.
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()); dialog && dialog->isVisible())
            handle(dialog);
    });
    poll.start();
    action();
    poll.stop();
}

void WithPopupMenu(const std::function<void()> &action, const std::function<void(QMenu *)> &handle)
{
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // Stopped before handling, so the handler gets one menu at most.
            poll.stop();
            handle(menu);
        }
    });
    poll.start();
    action();
    poll.stop();
}

std::vector<SeenBox> CloseMessageBoxes(const std::function<void()> &action, const std::function<void()> &atBox)
{
    std::vector<SeenBox> seen;
    WithModalDialogs(action, [&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box) {
            dialog->reject();
            return;
        }
        // Recorded before the click, since the box may be gone afterwards.
        seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        if (atBox)
            atBox();
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    });
    return seen;
}

} // namespace mapanalyzer
