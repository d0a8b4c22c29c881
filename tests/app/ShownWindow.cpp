/*
 * Puts the application's main window on screen for a test and gives it maps to work on. SetUp
 * shows and activates the window; after that a test copies a fixture, runs it through the probe
 * and looks up actions or tree rows in the result. A failed lookup is reported as a test failure,
 * not thrown.
 */
#include "ShownWindow.h"

#include "ModalDialogs.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTreeView>

namespace mapanalyzer {

void ShownWindow::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

QString ShownWindow::mapFrom(const char *fixture, const QString &name)
{
    const QString path = dir.filePath(name);
    // QFile::copy does not overwrite, so an earlier map of that name has to go first.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(QStringLiteral(APP_FIXTURES "/") + QLatin1String(fixture), path)) << fixture;
    // A copy takes over the permissions of its source, which may be read-only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void ShownWindow::runQuietly(const QString &path)
{
    const auto boxes = CloseMessageBoxes([&] { probe.run(path); });
    for (const SeenBox &box : boxes)
        ADD_FAILURE() << "unexpected message: " << box.text.toStdString();
}

QAction *ShownWindow::action(const char *name)
{
    auto *found = form.findChild<QAction *>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QModelIndex ShownWindow::row(const QStringList &texts) const
{
    const QAbstractItemModel *model = probe.reportView->model();
    QModelIndex at;
    for (const QString &text : texts) {
        QModelIndex next;
        // Among equal texts the first row wins.
        for (int r = 0; r < model->rowCount(at) && !next.isValid(); ++r)
            if (model->index(r, 0, at).data().toString() == text)
                next = model->index(r, 0, at);
        if (!next.isValid()) {
            ADD_FAILURE() << "no row " << text.toStdString();
            return {};
        }
        at = next;
    }
    return at;
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace mapanalyzer
