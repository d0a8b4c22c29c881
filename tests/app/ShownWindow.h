#pragma once
#include "MainWindow.h"
#include "WindowProbe.h"

#include <QModelIndex>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class QAction;

namespace mapanalyzer {

// A main window on screen and active (so that its shortcuts work), and a fresh folder for maps.
class ShownWindow : public ::testing::Test {
protected:
    void SetUp() override;

    // The fixture copied into the folder under `name`, writable, so that runs may write beside it.
    QString mapFrom(const char *fixture, const QString &name = QStringLiteral("map.conf"));
    // A run that must end without a message box.
    void runQuietly(const QString &path);
    // The window's action of that object name.
    QAction *action(const char *name);
    // The tree row reached by these texts from the top, in the model the tree shows now.
    QModelIndex row(const QStringList &texts) const;

    QTemporaryDir dir;
    MainWindow form;
    WindowProbe probe{form};
};

QByteArray FileBytes(const QString &path);

} // namespace mapanalyzer
