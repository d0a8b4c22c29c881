#pragma once
#include <QString>

class QWidget;

// The program's one kind of message: a modal box with the stop icon, the application
// title as caption and a single OK button. Returns when the user has closed it.
void ShowErrorBox(QWidget *parent, const QString &message);
