#pragma once
#include <QMessageBox>
#include <QString>

#include <functional>
#include <vector>

class QDialog;

namespace mapanalyzer {

// Runs action; every modal dialog that opens meanwhile is passed to handle, which must close it.
void WithModalDialogs(const std::function<void()> &action, const std::function<void(QDialog *)> &handle);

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
