#pragma once
#include <QMessageBox>
#include <QString>

#include <functional>
#include <vector>

class QDialog;
class QMenu;

namespace mapanalyzer {

// Runs action; every modal dialog that opens meanwhile is passed to handle, which must close it.
void WithModalDialogs(const std::function<void()> &action, const std::function<void(QDialog *)> &handle);

// Runs action; the first popup menu it opens is passed to handle, which must close it. A
// popup is no modal dialog: it is read from a timer while it is open.
void WithPopupMenu(const std::function<void()> &action, const std::function<void(QMenu *)> &handle);

// What a message box showed, and what atBox saw of the world while it was open.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Runs action, records and closes (OK) every message box it opens. atBox runs while each box is open.
std::vector<SeenBox> CloseMessageBoxes(const std::function<void()> &action,
                                       const std::function<void()> &atBox = {});

} // namespace mapanalyzer
