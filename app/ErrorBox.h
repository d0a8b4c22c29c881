#pragma once
#include <QString>

class QWidget;

namespace mapanalyzer {

// The program's one kind of message: a modal box with the stop icon, the application
// title as caption and a single OK button. Returns when the user has closed it.
void showErrorBox(QWidget *parent, const QString &message);

} // namespace mapanalyzer
