/*
 * Drives a real main window through analysis runs and checks its widgets against an
 * AnalysisSession run in the same process and, for three fixtures, the JSON of the mapcheck tool.
 * A test copies a fixture to settings/map.conf in a temporary folder, acts on the window through
 * the probe while CloseMessageBoxes records and closes the boxes, and then reads tree, counters,
 * buttons and log. Order matters, because a run or the id repair can rewrite the map: the bytes to
 * compare are read before the action, and the engine's own run comes after it, on the file as the
 * window left it.
 */
#include "ApplicationTitle.h"
#include "ErrorText.h"
#include "MainWindow.h"
#include "ModalDialogs.h"
#include "WindowProbe.h"
#include "session/AnalysisSession.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace mapanalyzer {

namespace {

using mapanalyzer::AnalysisSession;
using mapanalyzer::RunResult;

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList toQStringList(const std::vector<std::string> &lines)
{
    QStringList out;
    for (const auto &l : lines)
        out << QString::fromStdString(l);
    return out;
}

// What the command-line tool reports for a map, in the window's terms.
struct MapcheckReport {
    QStringList tree; // two blanks per level, then the text
    // The number as text, because it is compared with the text of a label.
    QString count;
    // The tool's "unbound" number, compared with the window's unboundCount label.
    QString nilTag;
    bool fixObjId = false;
};

// Walks depth first and puts a node before its children, the order in which the window's tree
// reads from top to bottom. A root gets no blanks, its child two, a grandchild four. A node
// without "children" gives an empty array, which ends the recursion.
void addJsonNodes(const QJsonArray &nodes, int depth, QStringList &out)
{
    for (const auto &node : nodes) {
        out << QString(depth * 2, QLatin1Char(' ')) + node[QLatin1String("text")].toString();
        addJsonNodes(node[QLatin1String("children")].toArray(), depth + 1, out);
    }
}

// Runs the tool on the map and waits up to 60 seconds. A timeout is recorded but does not stop the
// test; output that is not a JSON object gives an empty tree, "0" for both numbers and false for
// the flag.
MapcheckReport mapcheck(const QString &mapPath)
{
    QProcess tool;
    tool.start(QStringLiteral(MAPCHECK_PATH), {QStringLiteral("--dry-run"), QStringLiteral("--format"),
                                               QStringLiteral("json"), mapPath});
    EXPECT_TRUE(tool.waitForFinished(60000));
    // Read only after the wait: before the tool has ended, the output could be cut short and would
    // not parse.
    const QJsonObject report = QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
    MapcheckReport out;
    addJsonNodes(report[QLatin1String("tree")].toArray(), 0, out.tree);
    out.count = QString::number(report[QLatin1String("primitives")].toInteger());
    out.nilTag = QString::number(report[QLatin1String("unbound")].toInteger());
    out.fixObjId = report[QLatin1String("fixObjId")].toBool();
    return out;
}

// Makes the window's lines comparable with the tool's, which carry indent and text but no
// expansion state: "  Door [+]" becomes "  Door". The indent stays, so the nesting is still
// compared.
QStringList withoutExpansion(const std::vector<std::string> &lines)
{
    QStringList out;
    for (const auto &l : lines)
        out << QString::fromStdString(l).remove(QStringLiteral(" [+]"));
    return out;
}

class MainWindowRun : public ::testing::Test {
protected:
    // The folders settings and work are siblings, so that a relative path from work can reach the
    // map. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("settings")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("work")));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // The fixture becomes settings/map.conf in a fresh folder, so runs may write next to it.
    QString mapFrom(const char *fixture)
    {
        const QString path = dir.filePath(QStringLiteral("settings/map.conf"));
        // QFile::copy does not overwrite, so an earlier map has to go first. The result is ignored
        // because on the first call there is nothing to remove. The path is the same for each
        // fixture: a second call in one test replaces the map behind a path returned before.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QStringLiteral(APP_FIXTURES "/") + QLatin1String(fixture), path)) << fixture;
        // The copy takes over the fixture's permissions. From a read-only source tree it would be
        // read-only too, and a run that has to write the map would be refused.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // A run that must not end in a message box.
    void runQuietly(const QString &path)
    {
        // The run happens inside the call, so the boxes are already closed when they are reported.
        // A box adds a failure but does not stop the test.
        const auto boxes = CloseMessageBoxes([&] { probe.run(path); });
        for (const SeenBox &box : boxes)
            ADD_FAILURE() << "unexpected message: " << box.text.toStdString();
    }

    // overrideCursor() is null only when no override is left on Qt's stack, so a busy cursor set
    // twice and restored once is caught too.
    void expectIdle()
    {
        EXPECT_TRUE(probe.runButton->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // The order of these members matters: probe is built from form, so it follows it, and
    // destruction in reverse order takes the window down before the folder is deleted.
    QTemporaryDir dir;
    MainWindow form;
    WindowProbe probe{form};
};

// Values written down by hand, in the form the labels show them. They catch a mistake that the
// window, the engine and the tool would share.
struct Shown {
    const char *fixture;
    const char *count;
    const char *nilTag;
    bool fixObjId;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shown.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const Shown &shown, std::ostream *out)
{
    *out << shown.fixture;
}

class MainWindowShowsReport : public MainWindowRun, public ::testing::WithParamInterface<Shown> {};

// The window must show exactly what the engine and mapcheck report for the same map: every
// node, the same nodes expanded, both counters and the FixObjID state.
TEST_P(MainWindowShowsReport, AsTheEngineAndMapcheckReportIt)
{
    const Shown &expected = GetParam();
    const QString path = mapFrom(expected.fixture);
    runQuietly(path);

    AnalysisSession engine;
    const RunResult result = engine.run(path.toStdString());
    // The comparisons below need a completed run: unbound.value() must have a value to give.
    ASSERT_TRUE(result.completed()) << result.error;

    // Compares the expansion marks as well; the check against the tool further down has to leave
    // them out.
    EXPECT_EQ(probe.shownTree(), ReportLines(result.tree));
    EXPECT_EQ(probe.primitiveCount->text().toStdString(), std::to_string(result.primitives));
    EXPECT_EQ(probe.unboundCount->text().toStdString(), std::to_string(result.unbound.value()));
    EXPECT_EQ(probe.fixIdsButton->isEnabled(), result.fixObjIdEnabled);

    const MapcheckReport tool = mapcheck(path);
    EXPECT_EQ(withoutExpansion(probe.shownTree()), tool.tree);
    EXPECT_EQ(probe.primitiveCount->text(), tool.count);
    EXPECT_EQ(probe.unboundCount->text(), tool.nilTag);
    EXPECT_EQ(probe.fixIdsButton->isEnabled(), tool.fixObjId);

    EXPECT_EQ(probe.primitiveCount->text(), QLatin1String(expected.count));
    EXPECT_EQ(probe.unboundCount->text(), QLatin1String(expected.nilTag));
    EXPECT_EQ(probe.fixIdsButton->isEnabled(), expected.fixObjId);
    expectIdle();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MainWindowShowsReport,
                         ::testing::Values(Shown{"doors.conf", "4", "1", false},
                                           Shown{"duplicate_ids.conf", "2", "0", true},
                                           Shown{"no_primitives.conf", "0", "0", false}),
                         [](const ::testing::TestParamInfo<Shown> &info) {
                             std::string name = info.param.fixture;
                             // GoogleTest allows no dot in a test name, so "doors.conf" becomes
                             // "doors". The fixture's name must contain a dot: without one, find
                             // returns npos and resize throws.
                             name.resize(name.find('.'));
                             return name;
                         });

TEST_F(MainWindowRun, BothRootsOpenOneLevelAndTheScriptSectionStaysClosed)
{
    runQuietly(mapFrom("doors.conf"));
    const QAbstractItemModel *model = probe.reportView->model();
    ASSERT_EQ(model->rowCount(), 3);
    const QModelIndex inventory = model->index(0, 0);
    const QModelIndex findings = model->index(1, 0);
    const QModelIndex scripts = model->index(2, 0);
    EXPECT_EQ(inventory.data().toString(), QStringLiteral("Примитивы на карте"));
    EXPECT_EQ(findings.data().toString(), QStringLiteral("Обнаруженные неточности"));
    EXPECT_EQ(scripts.data().toString(), QStringLiteral("Используемые скрипты в Текстовое поле"));
    EXPECT_TRUE(probe.reportView->isExpanded(inventory));
    EXPECT_TRUE(probe.reportView->isExpanded(findings));
    EXPECT_FALSE(probe.reportView->isExpanded(scripts));
    for (const QModelIndex &root : {inventory, findings}) {
        // Without this, a root with no children would pass the loop below unchecked.
        ASSERT_GT(model->rowCount(root), 0);
        for (int row = 0; row < model->rowCount(root); ++row)
            EXPECT_FALSE(probe.reportView->isExpanded(model->index(row, 0, root))) << "only one level opens";
    }
    EXPECT_EQ(model->index(1, 0, inventory).data().toString(), QStringLiteral("Дискретные датчики - 3"));
}

TEST_F(MainWindowRun, MissingMapShowsTheMessageAndLeavesAnEmptyReport)
{
    // SetUp created this folder, so the path exists but is not a file. Together with the empty and
    // the absent path it must give the same message.
    const QString notAFile = dir.filePath(QStringLiteral("settings"));
    const QString absent = dir.filePath(QStringLiteral("settings/absent.conf"));
    const QString doors = mapFrom("doors.conf");

    for (const QString &name : {QString(), absent, notAFile}) {
        SCOPED_TRACE(name.toStdString());
        runQuietly(doors); // leaves a report and unboundCount "1" behind
        ASSERT_GT(probe.reportView->model()->rowCount(), 0);

        // Stays -1 if the callback never runs, so the 0 expected below proves that the tree was
        // already empty while the box was open.
        int rowsWhileShown = -1;
        const auto boxes = CloseMessageBoxes([&] { probe.run(name); },
                                             [&] { rowsWhileShown = probe.reportView->model()->rowCount(); });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Файл карты не найден"));
        EXPECT_EQ(boxes[0].title, applicationTitle());
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(rowsWhileShown, 0);

        EXPECT_EQ(probe.reportView->model()->rowCount(), 0);
        // The counters differ here: the run on doors.conf left "4" and "1", and the refused run
        // resets only the first.
        EXPECT_EQ(probe.primitiveCount->text(), QStringLiteral("0"));
        EXPECT_EQ(probe.unboundCount->text(), QStringLiteral("1")) << "kept from the run before";
        EXPECT_FALSE(probe.fixIdsButton->isEnabled());
        expectIdle();
    }
}

TEST_F(MainWindowRun, ErrorShowsItsMessageAfterCursorAndButtonAreBack)
{
    // Leaves the FixObjID button enabled, so that finding it disabled at the end proves the failed
    // run turned it off.
    runQuietly(mapFrom("duplicate_ids.conf"));
    ASSERT_TRUE(probe.fixIdsButton->isEnabled());
    const QString broken = mapFrom("not_xml.conf");

    // Both flags start as false, so they also fail the test if no box opened to set them.
    bool buttonBackWhileShown = false;
    bool cursorBackWhileShown = false;
    const auto boxes = CloseMessageBoxes([&] { probe.run(broken); }, [&] {
        buttonBackWhileShown = probe.runButton->isEnabled();
        cursorBackWhileShown = QApplication::overrideCursor() == nullptr;
    });

    // The engine fails on the same file to supply the failure from which the expected text is
    // built, and the tree the window must still show.
    AnalysisSession engine;
    const RunResult result = engine.run(broken.toStdString());
    ASSERT_EQ(result.outcome, RunResult::Outcome::Failed);
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(boxes[0].text, broken + QStringLiteral(": ") + errorText(*result.failure)) << "in Russian, led by the map";
    EXPECT_FALSE(boxes[0].text.isEmpty());
    EXPECT_EQ(boxes[0].title, applicationTitle());
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(buttonBackWhileShown);
    EXPECT_TRUE(cursorBackWhileShown);

    expectIdle();
    EXPECT_EQ(probe.primitiveCount->text(), QStringLiteral("0"));
    EXPECT_FALSE(probe.fixIdsButton->isEnabled());
    EXPECT_EQ(probe.shownTree(), ReportLines(result.tree));
}

TEST_F(MainWindowRun, SecondRunOnUnchangedMapShowsTheSameTreeAndLogKeepsGrowing)
{
    const QString path = mapFrom("doors.conf");
    const QByteArray before = readAll(path);

    runQuietly(path);
    const auto first = probe.shownTree();
    runQuietly(path);
    EXPECT_EQ(probe.shownTree(), first);
    EXPECT_EQ(readAll(path), before) << "a map without faulty references is not written";

    // One session runs twice because its log grows across runs, as the window's did. Two sessions
    // would each hold the lines of a single run.
    AnalysisSession engine;
    engine.run(path.toStdString());
    engine.run(path.toStdString());
    const QStringList expectedLog = toQStringList(engine.log().lines());
    EXPECT_EQ(probe.logLines(), expectedLog);
    // value(0) gives an empty string for an empty log, so the check fails instead of reading past
    // the end.
    EXPECT_EQ(probe.logLines().value(0), QStringLiteral("mmo1"));
}

TEST_F(MainWindowRun, DefaultPathFindsTheMapBesideTheWorkingFolder)
{
    // The returned path is not used: the window has to find the map through the default in its own
    // path box.
    mapFrom("doors.conf");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.filePath(QStringLiteral("work"))));
    const auto boxes = CloseMessageBoxes([&] { probe.click(probe.runButton); });
    // The current folder belongs to the whole process. It is restored before the checks, so later
    // tests do not inherit it and the temporary folder is not in use when it is deleted.
    QDir::setCurrent(previous);

    EXPECT_TRUE(boxes.empty());
    // The box keeps its backslashes on each platform, and the count of 4 below shows that the run
    // still found settings/map.conf from work.
    EXPECT_EQ(probe.mapPathEdit->text(), QStringLiteral("..\\settings\\map.conf"));
    EXPECT_EQ(probe.primitiveCount->text(), QStringLiteral("4"));
}

TEST_F(MainWindowRun, FixObjIdRepairsTheMapAndRunsAgain)
{
    const QString path = mapFrom("duplicate_ids.conf");
    runQuietly(path);
    ASSERT_TRUE(probe.fixIdsButton->isEnabled());
    const QByteArray before = readAll(path);

    const auto boxes = CloseMessageBoxes([&] { probe.click(probe.fixIdsButton); });
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(readAll(path), before);

    // Must come after the click: the engine reads the repaired file, in which no ids are left to
    // fix.
    AnalysisSession engine;
    const RunResult result = engine.run(path.toStdString());
    EXPECT_FALSE(result.fixObjIdEnabled);
    EXPECT_FALSE(probe.fixIdsButton->isEnabled());
    EXPECT_EQ(probe.shownTree(), ReportLines(result.tree)) << "the window shows the new run";
    expectIdle();
}

// An object from an entity of the map's DTD shares the entity's text: FixObjID replaces the
// map's own repeats and then names, in the box, each id it cannot change with its line.
TEST_F(MainWindowRun, FixObjIdNamesTheIdsItCannotChange)
{
    const QString path = mapFrom("entity_ids.conf");
    runQuietly(path);
    ASSERT_TRUE(probe.fixIdsButton->isEnabled());
    const QByteArray before = readAll(path);

    const auto boxes = CloseMessageBoxes([&] { probe.click(probe.fixIdsButton); });
    // A partial repair does both: the map is written, and a box names what was left.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Не все идентификаторы объектов удалось заменить:\n"
                                            "строка 8: идентификатор «D1» взят из сущности DTD карты и не может быть изменён здесь"));
    EXPECT_NE(readAll(path), before) << "the map's own repeat is replaced";
    // The quotes are part of the search, so a longer id such as "d21" would not be counted as
    // "d2".
    EXPECT_EQ(readAll(path).count("\"d2\""), 0);
    expectIdle();
}

TEST_F(MainWindowRun, FixObjIdFailureShowsTheErrorAndStartsNoRun)
{
    const QString path = mapFrom("duplicate_ids.conf");
    runQuietly(path);
    ASSERT_TRUE(probe.fixIdsButton->isEnabled());
    const auto shown = probe.shownTree();
    // The button is still enabled from the run before, so the click reaches the repair, which then
    // finds no file.
    ASSERT_TRUE(QFile::remove(path));

    const auto boxes = CloseMessageBoxes([&] { probe.click(probe.fixIdsButton); });
    ASSERT_EQ(boxes.size(), 1u);
    // This is the text a run on a missing map shows, so a different text means that the error came
    // from the repair itself.
    EXPECT_NE(boxes[0].text, QStringLiteral("Файл карты не найден")) << "no new run was started";
    EXPECT_FALSE(boxes[0].text.isEmpty());
    EXPECT_EQ(probe.shownTree(), shown);
    EXPECT_FALSE(probe.fixIdsButton->isEnabled());
    expectIdle();
}

// A read-only map: the report of an analysis that writes nothing, then the refusal; the map
// and its folder stay as they were. Both for a run that would clean the map up and for FixObjID.
TEST_F(MainWindowRun, ReadOnlyMapShowsTheReportThenTheRefusal)
{
    const struct {
        const char *fixture;
        bool fixObjId;
    } cases[] = {{"faulty_reference.conf", false}, {"duplicate_ids.conf", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString path = mapFrom(c.fixture);
        // The button is enabled only by a run that found ids to fix, so this case needs one first.
        // It happens while the map is still writable, so the refusal counted below belongs to the
        // click.
        if (c.fixObjId) {
            runQuietly(path);
            ASSERT_TRUE(probe.fixIdsButton->isEnabled());
        }
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray before = readAll(path);

        const auto boxes = CloseMessageBoxes([&] { c.fixObjId ? probe.click(probe.fixIdsButton) : probe.run(path); });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Карта только для чтения; ничего не изменено"));
        AnalysisSession dryRun{mapanalyzer::RunOptions{.writeRepairs = false}};
        const RunResult expected = dryRun.run(path.toStdString());
        EXPECT_EQ(probe.shownTree(), ReportLines(expected.tree)) << "the report as an analysis without writing";
        EXPECT_EQ(probe.fixIdsButton->isEnabled(), expected.fixObjIdEnabled);
        EXPECT_EQ(readAll(path), before);
        // AllEntries lists folders too, so the backup folder that a writing run creates beside the
        // map would show up here.
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("settings"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("map.conf")});
        expectIdle();
        // Some platforms refuse to delete a read-only file, and both the next mapFrom and the
        // cleanup of the temporary folder have to delete this one.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
}

// A run that cleaned the map up tells, on its repairs' line, where it saved the map and its backup.
TEST_F(MainWindowRun, TheRepairsLineTellsWhereTheMapWasSaved)
{
    const QString path = mapFrom("faulty_reference.conf");
    runQuietly(path);
    const QDir backups(dir.filePath(QStringLiteral("settings/backup")));
    const QStringList written = backups.entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);

    QAbstractItemModel *model = probe.reportView->model();
    // The -1 asks for every match instead of the first, so the size check below also catches a
    // second such line. The search starts at the first root and descends into the children.
    const QModelIndexList lines = model->match(model->index(0, 0), Qt::DisplayRole, QStringLiteral("AttachedView - "),
                                               -1, Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].data(Qt::ToolTipRole).toString(),
              QStringLiteral("Карта сохранена: ") + QFileInfo(path).absoluteFilePath()
                  + QStringLiteral("\nРезервная копия: ") + backups.absoluteFilePath(written[0]));
}

TEST_F(MainWindowRun, OpcSignalBuildsTheIndexAndReportsErrors)
{
    const QString path = mapFrom("doors.conf");
    ASSERT_EQ(form.session().signalIndex(), nullptr);

    // The wait is part of the action, so a box that opens while the work is still going on is
    // recorded and closed as well.
    auto boxes = CloseMessageBoxes([&] { probe.mapPathEdit->setText(path); probe.signalsButton->click(); probe.waitIdle(); });
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(form.session().signalIndex(), nullptr);
    EXPECT_EQ(probe.logLines(), toQStringList(form.session().log().lines()));

    // mapFrom puts the broken map at the same path, so the window has to read the file again and
    // cannot answer from the index it built before.
    boxes = CloseMessageBoxes([&] { probe.mapPathEdit->setText(mapFrom("not_xml.conf")); probe.signalsButton->click(); probe.waitIdle(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(boxes[0].text.isEmpty());
}

} // namespace

} // namespace mapanalyzer
