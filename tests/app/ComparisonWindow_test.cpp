// "Сравнить с…": an older map chosen from the backups compared with the one in the path box,
// the result in a window of its own, its changes marked on the newer map's view, and a
// cancel that leaves nothing behind.
#include "ChangeOverlay.h"
#include "ComparisonTreeModel.h"
#include "ComparisonWindow.h"
#include "GeneratedMap.h"
#include "ModalDialogs.h"
#include "ShownWindow.h"
#include "ViewScene.h"
#include "ViewWindow.h"
#include "session/MapFileComparison.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mapanalyzer {

namespace {

// Checks the comparison of two map files at two levels. One set of tests drives the main window: a
// file is chosen or passed in, the work runs until the window is idle, and the result, an error
// box or a cancel is checked against what the window showed before. The other set compares two
// fixture files directly and hands the result to a result window it owns, then checks its marks,
// text and saved files. Both read the result tree as indented lines, so the order of rows matters
// as much as their wording.
const QString kBackupName = QStringLiteral("map_prefixed_tavel_202612161200.conf");

// Every row of the model, parents first, two blanks a level.
std::vector<std::string> treeLines(const QAbstractItemModel &model, const QModelIndex &parent = {}, int depth = 0)
{
    // Child rows come back already indented for their own depth, so they are appended as they are,
    // right after their parent. A row at depth 2 starts with four blanks. Only column 0 is read.
    std::vector<std::string> lines;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex at = model.index(r, 0, parent);
        lines.push_back(std::string(2 * depth, ' ') + at.data().toString().toStdString());
        for (std::string &line : treeLines(model, at, depth + 1))
            lines.push_back(std::move(line));
    }
    return lines;
}

QStringList filesUnder(const QString &folder)
{
    // Names only, not contents: a folder becomes one entry with its own listing joined by commas,
    // such as "backup/a.conf,b.conf". Hidden entries are listed too, so a leftover hidden file
    // makes two listings differ.
    QStringList files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        files << info.fileName() + (info.isDir() ? QLatin1Char('/') + filesUnder(info.filePath()).join(u',') : QString());
    return files;
}

class Comparison : public ShownWindow {
protected:
    // The newer map as map.conf, the older one as its backup.
    void placePair()
    {
        newer = mapFrom("compare_new.conf");
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("backup")));
        // The name starts with the newer map's base name, which is what the file dialog's first
        // filter is built from.
        older = dir.filePath(QStringLiteral("backup/") + kBackupName);
        ASSERT_TRUE(QFile::copy(QStringLiteral(APP_FIXTURES "/compare_old.conf"), older));
    }
    // Null while no comparison window hangs under the main one, which is how the tests tell that
    // nothing was opened.
    ComparisonWindow *opened() const { return form.findChild<ComparisonWindow *>(); }

    QString newer;
    QString older;
};

TEST_F(Comparison, CtrlKAsksForTheOlderMapInTheBackupsAndShowsTheTree)
{
    placePair();
    probe.mapPathEdit->setText(newer);
    // Taken after the pair is placed, so the comparison at the end sees just what the command
    // itself wrote.
    const QStringList before = filesUnder(dir.path());
    QString offeredFolder;
    QString shownFirst;
    // The key press opens the modal dialog and the second function answers it. What the dialog
    // offered is copied out here, because the dialog is no longer there to ask when the checks
    // run.
    WithModalDialogs([&] { QTest::keyClick(&form, Qt::Key_K, Qt::ControlModifier); },
                     [&](QDialog *dialog) {
                         auto *files = qobject_cast<QFileDialog *>(dialog);
                         ASSERT_NE(files, nullptr) << "a message box instead of the file dialog";
                         offeredFolder = files->directory().absolutePath();
                         shownFirst = files->selectedNameFilter();
                         // A bare name without a folder: it resolves against the folder the dialog
                         // opened in, so accepting it finds the file only if that folder is the
                         // backups'.
                         files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(kBackupName);
                         // Called by name since accept is a protected slot, and queued so that the
                         // dialog closes after this handler has returned.
                         QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
                     });
    ASSERT_TRUE(probe.waitIdle());
    EXPECT_EQ(offeredFolder, QFileInfo(older).absolutePath());
    // Other maps' backups share the folder: the map's own are what is shown.
    EXPECT_EQ(shownFirst, QStringLiteral("Резервные копии карты (%1_prefixed_tavel_*.conf)")
                              .arg(QFileInfo(newer).completeBaseName()));

    ComparisonWindow *window = opened();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // N1 comes in with the tag M1 already has, so both are reported as new duplicates. X1 goes and
    // leaves A1 alone with its tag, so both of those findings count as fixed. That gives 2 new, 2
    // fixed and 0 unchanged.
    const std::vector<std::string> expected = {
        "Виды: изменений 0",
        "Примитивы: добавлено 1, удалено 1, изменено 2",
        "  Объект: добавлено 1, удалено 1, изменено 2",
        "    Изменён: Дверь, id M1, тег DA.Дверь.2 (X:250,Y:250): перемещён (X:250,Y:40) → (X:250,Y:250)",
        "    Изменён: Дверь, id R1, тег DA.Дверь.4 (X:450,Y:40): другие теги: DA.Дверь.3 → DA.Дверь.4",
        "    Добавлен: Дверь, id N1, тег DA.Дверь.2 (X:40,Y:40)",
        "    Удалён: Дверь, id X1, тег DA.Дверь.1 (X:450,Y:250)",
        "Неточности: новых 2, исправленных 2, без изменений 0",
        "  Новые",
        "    [duplicate-tag] Тип - Дверь. Вид - Объект — DA.Дверь.2 (вид Объект, id N1)",
        "    [duplicate-tag] Тип - Дверь. Вид - Объект — DA.Дверь.2 (вид Объект, id M1)",
        "  Исправленные",
        "    [duplicate-tag] Тип - Дверь. Вид - Объект — DA.Дверь.1 (вид Объект, id X1)",
        "    [duplicate-tag] Тип - Дверь. Вид - Объект — DA.Дверь.1 (вид Объект, id A1)",
    };
    EXPECT_EQ(treeLines(*window->model()), expected);
    EXPECT_TRUE(window->findChild<QLabel *>(QStringLiteral("comparedFiles"))->text().contains(kBackupName));
    // The main window is left as it was: no report, the path as typed, nothing written.
    EXPECT_EQ(probe.reportView->model()->rowCount(), 0);
    EXPECT_EQ(probe.mapPathEdit->text(), newer);
    EXPECT_EQ(filesUnder(dir.path()), before);
}

TEST_F(Comparison, TheTreeMenuOffersIt)
{
    placePair();
    // A report is shown first, then the menu is asked for by emitting the tree's signal, with no
    // real right click.
    runQuietly(newer);
    bool offered = false;
    WithPopupMenu([&] { emit probe.reportView->customContextMenuRequested(QPoint(5, 5)); }, [&](QMenu *menu) {
        // The entry counts only if it is enabled as well as present.
        for (QAction *a : menu->actions())
            offered = offered || (a->text() == QStringLiteral("Сравнить с…") && a->isEnabled());
        // Closed with nothing chosen, so no comparison starts.
        menu->close();
    });
    EXPECT_TRUE(offered);
}

TEST_F(Comparison, AMissingOlderMapIsSaidAndOpensNothing)
{
    placePair();
    probe.mapPathEdit->setText(newer);
    // The folder and the newer map exist, so the one thing that can be reported missing is the
    // older map.
    const QString absent = dir.filePath(QStringLiteral("absent.conf"));
    // The wait is inside the guarded call, so a box that appears when the work ends is caught too.
    const auto boxes = CloseMessageBoxes([&] {
        form.compareWith(absent);
        EXPECT_TRUE(probe.waitIdle());
    });
    // Fatal on a mismatch, because the next line reads the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Файл карты не найден: ") + QDir::toNativeSeparators(absent));
    EXPECT_EQ(opened(), nullptr);
}

// Started at once or at the first progress, by Esc or the strip's button: no window, no file,
// the shown report, path and state line as they were.
TEST_F(Comparison, ACancelLeavesNothingBehind)
{
    // Both files get the same bytes: the test needs maps big enough to be still in work when the
    // cancel comes, not a difference between them.
    const QByteArray large = generatedMap(7, 40000, 200);
    const QString newerLarge = dir.filePath(QStringLiteral("large.conf"));
    const QString olderLarge = dir.filePath(QStringLiteral("large_old.conf"));
    for (const QString &path : {newerLarge, olderLarge}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(large) == large.size());
    }
    // Puts another map's report on show, so there is something a cancelled comparison could
    // disturb.
    runQuietly(mapFrom("duplicate_ids.conf", QStringLiteral("shown.conf")));
    auto *bar = form.findChild<QProgressBar *>(QStringLiteral("runProgressBar"));
    // atFirstProgress decides who calls give: the progress bar's signal, or the test itself right
    // after the start.
    struct Cancel {
        const char *how;
        bool atFirstProgress;
        std::function<void()> give;
    };
    const Cancel cancels[] = {
        {"Esc at once", false, [&] { QTest::keyClick(&form, Qt::Key_Escape); }},
        {"the cancel button at the first progress", true,
         [&] { QTest::mouseClick(form.findChild<QWidget *>(QStringLiteral("runCancel")), Qt::LeftButton); }},
    };
    for (const Cancel &c : cancels) {
        SCOPED_TRACE(c.how);
        // The path changes before the tree and the files are recorded, so these are the state the
        // cancel has to return to.
        probe.mapPathEdit->setText(newerLarge);
        const auto tree = probe.shownTree();
        const QStringList files = filesUnder(dir.path());
        // Declared ahead of the connection and captured by reference, so that the handler can
        // disconnect itself.
        QMetaObject::Connection once;
        if (c.atFirstProgress)
            once = QObject::connect(bar, &QProgressBar::valueChanged, [&] {
                // Disconnected before cancelling: a value change caused by the cancel must not
                // call the handler again.
                QObject::disconnect(once);
                c.give();
            });
        const auto boxes = CloseMessageBoxes([&] {
            form.compareWith(olderLarge);
            if (!c.atFirstProgress)
                c.give();
            EXPECT_TRUE(probe.waitIdle());
        });
        // Covers a run that never reported progress: the handler refers to locals of this pass and
        // must not outlive it. For the Esc case the connection is empty and this does nothing.
        QObject::disconnect(once);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(opened(), nullptr);
        EXPECT_EQ(filesUnder(dir.path()), files);
        EXPECT_EQ(probe.shownTree(), tree);
        EXPECT_EQ(probe.mapPathEdit->text(), newerLarge);
        EXPECT_FALSE(form.findChild<QLabel *>(QStringLiteral("lblRunState"))->isVisible());
        EXPECT_FALSE(form.findChild<QWidget *>(QStringLiteral("runProgress"))->isVisible());
        // A busy cursor left set would show here as a non-null override.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// Works without the main window: the two files are compared on the test's own thread and the
// result window is built from the outcome.
class ComparedPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        older = dir.filePath(QStringLiteral("old.conf"));
        newer = dir.filePath(QStringLiteral("map.conf"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(APP_FIXTURES "/compare_old.conf"), older));
        ASSERT_TRUE(QFile::copy(QStringLiteral(APP_FIXTURES "/compare_new.conf"), newer));
        MapFileComparison compared = compareMapFiles(older.toStdString(), newer.toStdString());
        // Has to come before the result is used, since the next step moves the comparison out of
        // it.
        ASSERT_TRUE(compared.completed()) << compared.error;
        window = std::make_unique<ComparisonWindow>(std::make_shared<const MapComparison>(std::move(compared.comparison)),
                                                    compared.newerSnapshot, older, newer);
        window->show();
    }

    // The row of the changed primitive with this id.
    QModelIndex rowOf(const std::string &id, const QModelIndex &parent = {}) const
    {
        // Searches depth first and gives an invalid index when no row matches, so callers check it
        // before use.
        const ComparisonTreeModel &model = *window->model();
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex at = model.index(r, 0, parent);
            // Headings carry no primitive and are passed over. The id is read from the newer side
            // where there is one, otherwise from the older, which is how a removed primitive such
            // as X1 is found.
            if (const PrimitiveChange *c = model.primitiveAt(at); c && (c->after ? c->after : c->before)->where.objectId == id)
                return at;
            if (const QModelIndex below = rowOf(id, at); below.isValid())
                return below;
        }
        return {};
    }

    // Declared before the window and so destroyed after it: the files last as long as the window
    // does.
    QTemporaryDir dir;
    QString older;
    QString newer;
    std::unique_ptr<ComparisonWindow> window;
};

// These tests take ranges, not exact colours, so blended edge pixels still count.
bool isGreen(QColor c) { return c.green() > 130 && c.red() < 90 && c.blue() < 90; }
bool isAmber(QColor c) { return c.red() > 220 && c.green() > 130 && c.green() < 210 && c.blue() < 80; }
bool isPurple(QColor c) { return c.red() > 100 && c.blue() > 150 && c.green() < 90; }
// Wide enough for a pale red: (255,150,150) passes, (255,210,210) does not. It overlaps amber, as
// (230,170,50) meets both, so it cannot tell the two apart.
bool isRedGhost(QColor c) { return c.red() > 200 && c.green() < 200 && c.blue() < 200 && c.red() - c.green() > 50; }

// Pixels of the colour on the box's outline (two pixels either side of it), and how many
// runs of them there are along its top edge: one for a solid line, many for a dashed one.
struct EdgePixels {
    int count = 0;
    int topRuns = 0;
};

EdgePixels edgePixels(const QImage &image, const QRect &box, const std::function<bool(QColor)> &is)
{
    EdgePixels seen;
    for (int y = box.top() - 2; y <= box.bottom() + 2; ++y)
        for (int x = box.left() - 2; x <= box.right() + 2; ++x) {
            // Selects a band five pixels thick along the outline. With the left side at 100,
            // columns 98 to 102 belong to it, which absorbs rounding in the box's position.
            const bool nearEdge = std::abs(x - box.left()) <= 2 || std::abs(x - box.right()) <= 2
                || std::abs(y - box.top()) <= 2 || std::abs(y - box.bottom()) <= 2;
            seen.count += nearEdge && is(image.pixelColor(x, y));
        }
    bool inRun = false;
    // Starts three pixels in from the corners, so the vertical sides are not taken for part of the
    // top edge.
    for (int x = box.left() + 3; x <= box.right() - 3; ++x) {
        bool here = false;
        // A column matches if one of its five rows does, so a solid line a pixel off still makes a
        // single run.
        for (int dy = -2; dy <= 2; ++dy)
            here = here || is(image.pixelColor(x, box.top() + dy));
        // Counts the starts of runs: columns matching as 1 1 0 1 0 0 1 give 3.
        seen.topRuns += here && !inRun;
        inRun = here;
    }
    return seen;
}

TEST_F(ComparedPair, DoubleClickShowsTheNewViewWithEachChangeMarkedAtItsPrimitive)
{
    QTreeView *tree = window->tree();
    const QModelIndex moved = rowOf("M1");
    ASSERT_TRUE(moved.isValid());
    // The row must be scrolled into the viewport, and the events handled, before its rectangle can
    // be used as a place to click.
    tree->scrollTo(moved);
    QApplication::processEvents();
    const QPoint at = tree->visualRect(moved).center();
    // The view takes a double click only on the row pressed last, so a plain click goes first.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    auto *view = window->findChild<ViewWindow *>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->scene(), nullptr);

    const QSize size(1000, 700);
    const QImage image = view->scene()->renderImage(size);
    // Built from the same bounds and size as the image, so map coordinates land on the pixels they
    // were drawn at. Each box checked is 60 by 40 in map units.
    const QTransform toImage = ViewScene::imageTransform(view->scene()->picture().bounds, size);
    const auto boxAt = [&](int x, int y) { return toImage.mapRect(QRectF(x, y, 60, 40)).toRect(); };
    // Rows with marked false check that a colour is absent, so that a mark on one primitive does
    // not spill onto another or appear in the wrong colour.
    const struct {
        const char *what;
        QRect box;
        std::function<bool(QColor)> is;
        bool marked;
        bool dashed = false;
    } cases[] = {
        {"added N1 in green", boxAt(40, 40), isGreen, true},
        {"rebound R1 in amber", boxAt(450, 40), isAmber, true},
        {"moved M1's old place dashed", boxAt(250, 40), isPurple, true, true},
        {"removed X1 as a red ghost", boxAt(450, 250), isRedGhost, true},
        {"unchanged A1 not green", boxAt(40, 250), isGreen, false},
        {"unchanged A1 not amber", boxAt(40, 250), isAmber, false},
        {"M1's new place not dashed", boxAt(250, 250), isPurple, false},
        {"R1 not green", boxAt(450, 40), isGreen, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const EdgePixels seen = edgePixels(image, c.box, c.is);
        if (!c.marked) {
            EXPECT_LT(seen.count, c.box.width() / 4); // the arrow's head may cross an edge
            EXPECT_LE(seen.topRuns, 1);
            continue;
        }
        // The outline is about 3.3 times the width for a 60 by 40 box, so a one-pixel line along
        // the top alone is not enough to pass.
        EXPECT_GT(seen.count, c.box.width()); // round most of the outline
        if (c.dashed)
            EXPECT_GE(seen.topRuns, 3);
        else
            EXPECT_LE(seen.topRuns, 1);
    }
    // The ghost is filled, and the arrow runs from the old place to the new one.
    EXPECT_TRUE(isRedGhost(image.pixelColor(boxAt(450, 250).center())));
    // Halfway between the centres of M1's two places: (250+30, 40+20) = (280,60) and (280,270)
    // give (280,165).
    const QPoint middle = toImage.map(QPointF(280, 165)).toPoint();
    bool arrow = false;
    // The arrow is vertical here, so a few pixels to either side cover its thickness and the
    // rounding.
    for (int dx = -3; dx <= 3; ++dx)
        arrow = arrow || isPurple(image.pixelColor(middle + QPoint(dx, 0)));
    EXPECT_TRUE(arrow);
}

// The window's tree is mapcheck diff's text, line for line, under its heading.
TEST_F(ComparedPair, TheTreeReadsAsMapcheckDiffText)
{
    QProcess tool;
    tool.start(QStringLiteral(MAPCHECK_PATH), {QStringLiteral("diff"), older, newer});
    ASSERT_TRUE(tool.waitForFinished(60000));
    // The output ends with a line break, so the split leaves an empty last piece, which is taken
    // off below along with the heading.
    QStringList text = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(text.size(), 2);
    EXPECT_TRUE(text.takeFirst().startsWith(QStringLiteral("Сравнение карт: ")));
    EXPECT_EQ(text.takeLast(), QString());
    std::vector<std::string> expected;
    // The tool indents what stands under its heading by two blanks. Cutting them lines the text up
    // with the tree's rows, whose top level has none.
    for (const QString &line : text) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("  "))) << line.toStdString();
        expected.push_back(line.mid(2).toStdString());
    }
    EXPECT_EQ(treeLines(*window->model()), expected);
}

TEST_F(ComparedPair, SavesAsMapcheckDiffWritesInTheFormatNamed)
{
    // The format follows from the file's extension, and each check looks just far enough to tell
    // that format from the others.
    const struct {
        const char *file;
        std::function<bool(const QByteArray &)> looksRight;
    } cases[] = {
        {"c.txt", [](const QByteArray &b) { return b.startsWith("Сравнение карт: "); }},
        {"c.json", [](const QByteArray &b) { return QJsonDocument::fromJson(b).isObject(); }},
        {"c.html", [](const QByteArray &b) { return b.startsWith("<!DOCTYPE html>"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QLatin1String(c.file));
        ASSERT_TRUE(window->saveTo(path));
        EXPECT_TRUE(c.looksRight(FileBytes(path)));
    }
}

// Neither compared map is replaced by the comparison, by its own name or through a link.
TEST_F(ComparedPair, NotSavedOverAComparedMap)
{
    QStringList targets{older, newer};
#ifdef Q_OS_UNIX
    // The link's name matches neither map, so it is recognised only by what it points to.
    ASSERT_TRUE(QFile::link(newer, dir.filePath(QStringLiteral("c.txt"))));
    targets << dir.filePath(QStringLiteral("c.txt"));
#endif
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        const QByteArray before = FileBytes(target);
        // Starts as true, so the check below passes only if the save itself answered no.
        bool saved = true;
        const auto boxes = CloseMessageBoxes([&] { saved = window->saveTo(target); });
        EXPECT_FALSE(saved);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Нельзя сохранить отчёт поверх карты"));
        // For the link this reads through to the newer map, so both a changed map and a replaced
        // link would show.
        EXPECT_EQ(FileBytes(target), before);
    }
}

} // namespace

} // namespace mapanalyzer
