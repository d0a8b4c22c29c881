/*
 * Tests the ways a map reaches the main window (command line, drop, Return in the path box) and
 * two switches that change what a run does: analysis without writing and the extra checks. The
 * window tests copy a fixture map, run it and read the outcome from the probe's widgets, after the
 * run has ended. A test that turns a switch on also turns it off again and checks that the earlier
 * state is back. The translation test likewise removes what it installs in the shared application
 * object.
 */
#include "ExtraChecks.h"
#include "QtTranslations.h"
#include "ShownWindow.h"
#include "StartUp.h"
#include "analysis/rules/RuleRegistry.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>

namespace mapanalyzer {

namespace {

class MainWindowOpen : public ShownWindow {
protected:
    // Drags the files onto the window and drops them; true when the window took the drop.
    bool drop(const QList<QUrl> &urls)
    {
        // Both events keep just a pointer to this data, so it has to live until the drop is
        // handled.
        QMimeData data;
        data.setUrls(urls);
        const QPointF at = probe.reportView->geometry().center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        // A new drag event starts out ignored, so acceptance can come only from a handler. A
        // refused drag ends here with no drop sent, as it would under a real mouse.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &dropped);
        probe.waitIdle();
        return dropped.isAccepted();
    }
};

// An empty list and a lone program name both give an empty string, and a second path is ignored:
// of a.conf and b.conf, a.conf is taken.
TEST(MapPathArgument, IsTheFirstArgumentAfterTheProgram)
{
    EXPECT_EQ(mapPathArgument({}), QString());
    EXPECT_EQ(mapPathArgument({"mapanalyzer"}), QString());
    EXPECT_EQ(mapPathArgument({"mapanalyzer", "D:/карты/map.conf"}), QStringLiteral("D:/карты/map.conf"));
    EXPECT_EQ(mapPathArgument({"mapanalyzer", "a.conf", "b.conf"}), QStringLiteral("a.conf"));
}

TEST_F(MainWindowOpen, APathOnTheCommandLineIsRunAtOnce)
{
    const QString path = mapFrom("doors.conf");
    openMapFromCommandLine(form, {QStringLiteral("mapanalyzer"), path});
    // Waits for the counter first: a window whose run has not begun yet is idle too, so waitIdle
    // alone could return too soon.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.primitiveCount->text() == QStringLiteral("4"); }, 10000));
    ASSERT_TRUE(probe.waitIdle());
    EXPECT_EQ(probe.mapPathEdit->text(), QDir::toNativeSeparators(path));
    EXPECT_EQ(probe.reportView->model()->rowCount(), 3);
}

TEST_F(MainWindowOpen, ADroppedMapIsRunAndOtherDragsAreRefused)
{
    const QString map = mapFrom("doors.conf");
    const QString other = mapFrom("duplicate_ids.conf", QStringLiteral("other.conf"));
    struct Drag {
        const char *what;
        QList<QUrl> urls;
        bool runs;
    };
    const Drag drags[] = {
        {"two files", {QUrl::fromLocalFile(map), QUrl::fromLocalFile(other)}, false},
        {"a web address", {QUrl(QStringLiteral("https://example.org/map.conf"))}, false},
        {"one local file", {QUrl::fromLocalFile(map)}, true},
    };
    // The accepted drag has to come last: the refused ones are checked by a counter still at 0,
    // which a finished run sets to 4.
    for (const Drag &d : drags) {
        SCOPED_TRACE(d.what);
        EXPECT_EQ(drop(d.urls), d.runs);
        EXPECT_EQ(probe.primitiveCount->text(), d.runs ? QStringLiteral("4") : QStringLiteral("0"));
    }
    EXPECT_EQ(probe.mapPathEdit->text(), QDir::toNativeSeparators(map));
}

TEST_F(MainWindowOpen, ReturnInThePathBoxRuns)
{
    probe.mapPathEdit->setText(mapFrom("doors.conf"));
    QTest::keyClick(probe.mapPathEdit, Qt::Key_Return);
    ASSERT_TRUE(probe.waitIdle());
    EXPECT_EQ(probe.primitiveCount->text(), QStringLiteral("4"));
}

// The user's expansion survives a run on the same file, wherever the same node is found again.
TEST_F(MainWindowOpen, ExpandedNodesOpenAgainAfterARunOnTheSameFileOnly)
{
    const QStringList door = {"Примитивы на карте", "Дискретные датчики - 3", "Дверь - 3"};
    const QString map = mapFrom("doors.conf");
    const QString copy = mapFrom("doors.conf", QStringLiteral("copy.conf"));
    struct Rerun {
        const char *what;
        QString path;
        bool reopened;
    };
    // The copy has the same contents and so the same nodes; the path alone decides whether they
    // open again. Each round runs the original first, so the rounds differ just in their second
    // run.
    for (const Rerun &r : {Rerun{"the same file", map, true}, Rerun{"another file", copy, false}}) {
        SCOPED_TRACE(r.what);
        runQuietly(map);
        probe.reportView->expand(row(door.mid(0, 2)));
        probe.reportView->expand(row(door));
        runQuietly(r.path);
        EXPECT_EQ(probe.reportView->isExpanded(row(door.mid(0, 2))), r.reopened);
        EXPECT_EQ(probe.reportView->isExpanded(row(door)), r.reopened);
        EXPECT_TRUE(probe.reportView->isExpanded(row({"Обнаруженные неточности"}))) << "as the report opens it";
    }
}

TEST_F(MainWindowOpen, AnAnalysisWithoutWritingLeavesTheMapAndSaysSoInTheTitle)
{
    const QString title = form.windowTitle();
    const QString map = mapFrom("faulty_reference.conf");
    const QByteArray before = FileBytes(map);

    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(action("dryRun")->isChecked());
    EXPECT_NE(form.windowTitle(), title);
    EXPECT_TRUE(form.windowTitle().startsWith(title));
    runQuietly(map);
    EXPECT_EQ(FileBytes(map), before);
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("backup"))).exists());

    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(form.windowTitle(), title);
    // The same map does change once writing is on, so the unchanged bytes above come from the mode
    // and not from a map with nothing to repair.
    runQuietly(map);
    EXPECT_NE(FileBytes(map), before) << "writing again once it is off";
}

// The extra checks add their sections after the usual six, which stay as they were, and the
// choice outlives the window.
TEST_F(MainWindowOpen, ExtraChecksAddTheirSectionsAfterTheUsualOnesAndAreRemembered)
{
    const QString map = mapFrom("no_primitives.conf"); // its one sub-view is empty
    // Looks the findings row up at each call, because an index taken before a run may not fit the
    // model after it.
    const auto sections = [this] {
        QStringList texts;
        const QModelIndex findings = row({QStringLiteral("Обнаруженные неточности")});
        for (int i = 0; i < probe.reportView->model()->rowCount(findings); ++i)
            texts << probe.reportView->model()->index(i, 0, findings).data().toString();
        return texts;
    };
    const auto leaveOff = qScopeGuard([] { ExtraChecks::remember(false); }); // for the tests after this one
    ASSERT_FALSE(action("extraChecks")->isChecked()) << "off until asked for";
    runQuietly(map);
    const QStringList usual = sections();
    ASSERT_EQ(usual.size(), 6);

    action("extraChecks")->setChecked(true);
    runQuietly(map);
    const QStringList extended = sections();
    EXPECT_EQ(extended.mid(0, 6), usual);
    QStringList extra; // every rule off by default, in registry order; only the empty view is found
    // The expected text is title, count and advice, with the advice left out at a count of 0.
    for (const Rule *rule : RuleRegistry::builtIn())
        if (!rule->onByDefault)
            extra << QString::fromUtf8(std::string(rule->title) + (rule->id == "empty-view" ? "1" + std::string(rule->advice) : "0"));
    EXPECT_EQ(extended.mid(6), extra);
    // Index 7 is the second extra section: the usual ones take 0 to 5 and the first extra takes 6.
    // If there were fewer, value would give an empty string and the check would fail without a
    // crash.
    EXPECT_EQ(extended.value(7), QStringLiteral("Пустые виды - 1 (следует исправить в SCADA)"));
    EXPECT_TRUE(row({QStringLiteral("Обнаруженные неточности"), extended.value(7), QStringLiteral("Объект : Этаж 1")})
                    .isValid());
    {
        // A second window shows what a new one takes over at its start; the inner scope destroys
        // it before the choice is switched back.
        MainWindow next;
        EXPECT_TRUE(next.findChild<QAction *>(QStringLiteral("extraChecks"))->isChecked());
    }
    action("extraChecks")->setChecked(false);
    runQuietly(map);
    EXPECT_EQ(sections(), usual);
    MainWindow next;
    EXPECT_FALSE(next.findChild<QAction *>(QStringLiteral("extraChecks"))->isChecked());
}

// FixObjID only writes: with writing off it is not offered, and says why, whether the mode was
// switched on after the report or the report was made in it.
TEST_F(MainWindowOpen, FixObjIdIsOffWhileWritingIsOffAndSaysWhy)
{
    const QString map = mapFrom("duplicate_ids.conf");
    const QByteArray before = FileBytes(map);
    runQuietly(map);
    ASSERT_TRUE(probe.fixIdsButton->isEnabled());
    EXPECT_TRUE(probe.fixIdsButton->toolTip().isEmpty());

    // Both rounds start with writing on, since the second Ctrl+D of each puts it back. The first
    // switches the mode under a finished report, the second also runs the map again in it.
    for (const bool runAgain : {false, true}) {
        SCOPED_TRACE(runAgain ? "report made without writing" : "mode switched on after the report");
        QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
        if (runAgain)
            runQuietly(map);
        EXPECT_FALSE(probe.fixIdsButton->isEnabled());
        EXPECT_EQ(probe.fixIdsButton->toolTip(), QStringLiteral("Недоступно в режиме анализа без записи"));
        // Called directly, past the disabled button, so the method itself must refuse: no work
        // under way and the file unchanged.
        form.fixObjectIds();
        EXPECT_FALSE(form.busy());
        EXPECT_EQ(FileBytes(map), before);

        QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier);
        EXPECT_TRUE(probe.fixIdsButton->isEnabled()) << "as the report says";
        EXPECT_TRUE(probe.fixIdsButton->toolTip().isEmpty());
    }
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("backup"))).exists());
}

TEST(QtTranslations, QtsOwnTextsSpeakRussian)
{
    ASSERT_TRUE(installQtTranslations(*qApp)) << qtTranslationFolders().join(", ").toStdString();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("&Имя файла:"));
    // The translators are children of the application object and would stay on for later tests.
    // Without them translate returns its source text, Cancel.
    for (QTranslator *translator : qApp->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

} // namespace

} // namespace mapanalyzer
