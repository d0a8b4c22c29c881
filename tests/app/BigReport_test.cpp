#include "ModalDialogs.h"
#include "ReportTreeView.h"
#include "ShownWindow.h"
#include "ViewWindow.h"
#include "analysis/MapSnapshot.h"
#include "GeneratedMap.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace mapanalyzer {

namespace {

// A report large enough that work over all its nodes on the window's thread would show as a
// stall, from a map that runs in a few seconds.
QByteArray bigMap()
{
    return generatedMap(1, 100000, 300);
}

class BigReport : public ShownWindow {
protected:
    void SetUp() override
    {
        ShownWindow::SetUp();
        static const QByteArray bytes = bigMap();
        const QString path = dir.filePath(QStringLiteral("big.conf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        probe.mapPathEdit->setText(path);
        QTest::mouseClick(probe.runButton, Qt::LeftButton);
        ASSERT_TRUE(probe.waitIdle());
    }
    ReportTreeView *view() const { return static_cast<ReportTreeView *>(probe.reportView); }
    QLineEdit *findText() const { return form.findChild<QLineEdit *>(QStringLiteral("findText")); }
    QString countText() const { return form.findChild<QLabel *>(QStringLiteral("findCount"))->text(); }

    // Answers the save dialog with this file as JSON; `started` runs once the save is under way.
    void saveAsJson(const QString &file, const std::function<void()> &started = {})
    {
        WithModalDialogs(
            [&] {
                action("saveReport")->trigger();
                if (started)
                    started();
                EXPECT_TRUE(probe.waitIdle());
            },
            [&](QDialog *dialog) {
                auto *files = qobject_cast<QFileDialog *>(dialog);
                if (!files) {
                    ADD_FAILURE() << "unexpected dialog";
                    dialog->reject();
                    return;
                }
                files->setOption(QFileDialog::DontConfirmOverwrite);
                files->selectNameFilter(QStringLiteral("JSON (*.json)"));
                files->selectFile(file);
                QMetaObject::invokeMethod(files, "accept");
            });
    }
};

int nodesHolding(const mapanalyzer::ReportTree &tree, const QString &text)
{
    int count = 0;
    for (mapanalyzer::ReportTree::NodeId id = 1; id <= tree.size(); ++id)
        count += QString::fromUtf8(tree.text(id)).contains(text, Qt::CaseInsensitive) ? 1 : 0;
    return count;
}

TEST_F(BigReport, TypingInTheFindStripKeepsTheWindowLive)
{
    const mapanalyzer::ReportTree &tree = view()->reportModel()->tree();
    ASSERT_GT(tree.size(), 20000u) << "a report this size is matched off the window's thread";
    const int expected = nodesHolding(tree, QStringLiteral("12"));
    ASSERT_GT(expected, 0);

    // How long the window stalls while it matches, windowbench measures.
    QTest::keyClick(probe.reportView, Qt::Key_F, Qt::ControlModifier);
    // Each key lands while the text before it may still be matched: the older search gives way.
    for (const char key : {'1', '2'}) {
        QTest::keyClick(findText(), key);
        QTest::qWait(30);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view()->searchPending(); }, 30000));

    // Whether or not every way to a match is opened, the match shown is in sight.
    const auto currentInSight = [&] {
        for (QModelIndex up = probe.reportView->currentIndex().parent(); up.isValid(); up = up.parent())
            if (!probe.reportView->isExpanded(up))
                return false;
        return probe.reportView->currentIndex().isValid();
    };
    EXPECT_EQ(countText(), QStringLiteral("1 из %1").arg(expected));
    EXPECT_TRUE(probe.reportView->currentIndex().data().toString().contains(QStringLiteral("12")));
    EXPECT_TRUE(currentInSight());
    // Next and previous step through the matches found off the thread.
    QTest::keyClick(findText(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(countText(), QStringLiteral("%1 из %1").arg(expected));
    EXPECT_TRUE(currentInSight());
}

TEST_F(BigReport, SavingKeepsTheWindowLiveAndACancelLeavesTheEarlierFile)
{
    const QString file = dir.filePath(QStringLiteral("report.json"));
    // The window answers while the file is written; how long it stalls, windowbench measures.
    saveAsJson(file, [&] {
        EXPECT_TRUE(form.busy());
        EXPECT_FALSE(action("saveReport")->isEnabled()) << "nothing that changes the report while it is saved";
        EXPECT_FALSE(action("find")->isEnabled());
    });
    const QByteArray saved = FileBytes(file);
    ASSERT_TRUE(saved.startsWith('[') || saved.startsWith('{')) << saved.left(40).toStdString();

    const QString earlier = dir.filePath(QStringLiteral("earlier.json"));
    {
        QFile old(earlier);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("earlier report\n") == 15);
    }
    saveAsJson(earlier, [&] { action("escape")->trigger(); });
    EXPECT_EQ(FileBytes(earlier), "earlier report\n") << "the earlier file stays whole";
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.json*")}, QDir::AllEntries | QDir::Hidden | QDir::System).size(), 2)
        << "no temporary file left behind";
    auto *state = form.findChild<QLabel *>(QStringLiteral("lblRunState"));
    EXPECT_TRUE(state->isVisible() && state->text() == QStringLiteral("Отменено"));
    EXPECT_TRUE(action("saveReport")->isEnabled());
}

// Nothing of the big report stays held once a small run replaced it: a search in it, a view
// window open on it and its map's signal index included.
TEST_F(BigReport, ASmallRunAfterItHoldsNothingOfIt)
{
    const std::weak_ptr<const mapanalyzer::MapSnapshot> big = form.shownSnapshot();
    ASSERT_FALSE(big.expired());
    QTest::keyClick(probe.reportView, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(findText(), '1');
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view()->searchPending(); }, 30000));
    QPointer<ViewWindow> window;
    const ReportTreeModel *model = view()->reportModel();
    for (const auto node : model->tree().preorder())
        if ((window = form.showOnView(model->indexOf(node))))
            break;
    ASSERT_FALSE(window.isNull()) << "a line with places to show";
    form.listSignals();
    ASSERT_TRUE(probe.waitIdle());
    ASSERT_NE(form.session().signalIndex(), nullptr);

    runQuietly(mapFrom("doors.conf"));
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(big.expired());
    EXPECT_EQ(form.session().signalIndex(), nullptr) << "built again for the new map when a search needs it";
    EXPECT_NE(form.shownSnapshot(), nullptr);
}

} // namespace

} // namespace mapanalyzer
