// windowbench: the window's longest stalls while finding in and saving a generated report and
// opening its biggest view, how long a view of 100,000 primitives takes to open and paint, and
// the memory the process holds once a small run replaced it.
// usage: windowbench [PRIMITIVES [--runs-only]]   (1,000,000 by default; --runs-only: no find,
// save or view)
#include "MainWindow.h"
#include "ModalDialogs.h"
#include "ReportTreeView.h"
#include "StallMeter.h"
#include "ViewCanvas.h"
#include "ViewScene.h"
#include "ViewWindow.h"
#include "analysis/MapSnapshot.h"
#include "analysis/rules/StackedPrimitivesRule.h"
#include "mapgen/MapGenerator.h"
#include "session/AnalysisSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

using namespace mapanalyzer; // the window and its test helpers

namespace {

// What the allocator hands out, against what the process holds: the rest is free memory
// that pages still in use keep resident.
long heapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

long residentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void writeMap(const QString &path, int primitives, int views)
{
    mapanalyzer::mapgen::MapGenParams params;
    params.seed = 1;
    params.primitives = primitives;
    params.views = views;
    params.badAttached = 0.01;
    std::ofstream out(path.toStdString(), std::ios::binary);
    mapanalyzer::mapgen::writeMap(params, [&](std::string_view piece) { out.write(piece.data(), piece.size()); });
}

bool run(MainWindow &form, const QString &path)
{
    form.findChild<QLineEdit *>(QStringLiteral("edtf1"))->setText(path);
    form.runAnalysis();
    return QTest::qWaitFor([&] { return !form.busy(); }, 3600 * 1000);
}

double processorMsSince(std::clock_t start)
{
    return static_cast<double>(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
}

// One view holding every primitive of a map, its stacked primitives highlighted, opened and
// painted, then painted again. Processor time as well as the wall: other work on a busy
// machine slows only the wall.
bool measureLargeView(const QString &path)
{
    constexpr int kPrimitives = 100000;
    {
        mapanalyzer::mapgen::MapGenParams params;
        params.primitives = kPrimitives;
        params.views = 1;
        params.nesting = 0;
        std::ofstream out(path.toStdString(), std::ios::binary);
        mapanalyzer::mapgen::writeMap(params, [&](std::string_view piece) { out.write(piece.data(), piece.size()); });
    }
    mapanalyzer::AnalysisSession session{mapanalyzer::RunOptions{.writeRepairs = false}};
    const mapanalyzer::RunResult result = session.run(path.toStdString());
    if (!result.completed())
        return false;
    std::vector<mapanalyzer::FindingLocation> highlighted;
    for (const mapanalyzer::Finding &f : result.findings)
        if (f.rule == &mapanalyzer::kStackedPrimitivesRule && highlighted.size() < 50)
            highlighted.insert(highlighted.end(), f.locations.begin(), f.locations.end());

    QElapsedTimer wall;
    wall.start();
    const std::clock_t start = std::clock();
    ViewWindow window(result.snapshot, highlighted, QStringLiteral("bench"), QStringLiteral("one-view.conf"));
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    window.canvas()->viewport()->repaint();
    const double openedMs = processorMsSince(start);
    const qint64 openedWallMs = wall.elapsed();
    const std::clock_t again = std::clock();
    window.canvas()->viewport()->repaint();
    std::printf("a view of %d primitives alone (%zu drawn, %d highlighted): opened and painted in %.0f ms of processor "
                "time (%lld ms on the wall), painted again in %.0f ms\n",
                kPrimitives, window.scene()->picture().items.size(), window.scene()->picture().highlightedCount, openedMs,
                openedWallMs, processorMsSince(again));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int primitives = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path()); // not the user's settings
    const QString big = dir.filePath(QStringLiteral("big.conf"));
    const QString small = dir.filePath(QStringLiteral("small.conf"));
    writeMap(big, primitives, 300);
    writeMap(small, 17, 2);

    MainWindow form;
    form.show();
    // The reference: what the window holds with only the small map's report.
    run(form, small);
    run(form, small);
    std::printf("two runs of the small map first: VmRSS %ld kB (heap in use %ld kB)\n", residentKb(), heapInUseKb());
    QElapsedTimer clock;
    clock.start();
    if (!run(form, big))
        return 1;
    std::size_t logBytes = 0;
    for (const std::string &line : form.session().log().lines())
        logBytes += line.size();
    std::printf("run of %d primitives: %lld ms, VmRSS %ld kB, hidden log %zu lines, %zu bytes\n", primitives,
                clock.elapsed(), residentKb(), form.session().log().lines().size(), logBytes);

    const bool runsOnly = argc > 2 && std::string(argv[2]) == "--runs-only";
    auto *view = form.findChild<ReportTreeView *>(QStringLiteral("tv1"));
    form.openFind();
    auto *findText = form.findChild<QLineEdit *>(QStringLiteral("findText"));
    for (const char key : {'1', '2'}) {
        if (runsOnly)
            break;
        StallMeter meter;
        clock.restart();
        QTest::keyClick(findText, key);
        (void)QTest::qWaitFor([&] { return !view->searchPending(); }, 600 * 1000);
        QTest::qWait(50);
        std::printf("find, key '%c': longest stall %lld ms, found in %lld ms, %d matches\n", key, meter.longestMs(),
                    clock.elapsed(), view->matchCount());
    }
    form.closeFind();

    const QString report = dir.filePath(QStringLiteral("report.json"));
    if (!runsOnly) {
        StallMeter meter;
        clock.restart();
        WithModalDialogs(
            [&] {
                form.saveReportAs();
                (void)QTest::qWaitFor([&] { return !form.busy(); }, 3600 * 1000);
            },
            [&](QDialog *dialog) {
                auto *files = qobject_cast<QFileDialog *>(dialog);
                if (!files) {
                    dialog->reject();
                    return;
                }
                files->selectFile(report);
                QMetaObject::invokeMethod(files, "accept");
            });
        std::printf("save as JSON: longest stall %lld ms, saved in %lld ms, %lld bytes\n", meter.longestMs(),
                    clock.elapsed(), QFile(report).size());
    }

    if (!runsOnly) {
        // As a double-click on a finding opens it: a window over the shown report's snapshot.
        const std::shared_ptr<const mapanalyzer::MapSnapshot> snapshot = form.shownSnapshot();
        std::size_t biggest = 0;
        for (std::size_t v = 0; v < snapshot->viewCount(); ++v)
            if (snapshot->primitiveCount(v) > snapshot->primitiveCount(biggest))
                biggest = v;
        StallMeter meter;
        clock.restart();
        auto *window = new ViewWindow(snapshot, {snapshot->location(biggest, 0)}, QStringLiteral("bench"),
                                      QStringLiteral("big.conf"), &form);
        window->show();
        (void)QTest::qWaitForWindowExposed(window);
        window->repaint();
        const qint64 shownMs = clock.elapsed();
        QTest::qWait(50); // the meter's timer fires only once the window's thread is free again
        std::printf("open the biggest view (%zu primitives): longest stall %lld ms, shown in %lld ms\n",
                    snapshot->primitiveCount(biggest), meter.longestMs(), shownMs);
    }

    std::printf("after find, save and view: VmRSS %ld kB\n", residentKb());
    const std::weak_ptr<const mapanalyzer::MapSnapshot> bigSnapshot = form.shownSnapshot();
    run(form, small);
    run(form, small);
    std::printf("two runs of the small map after it: VmRSS %ld kB (heap in use %ld kB), its snapshot %s, the hidden log %zu lines\n",
                residentKb(), heapInUseKb(), bigSnapshot.expired() ? "released" : "still held", form.session().log().lines().size());

    // Last, so that the memory figures above are as they were without it.
    if (!runsOnly && !measureLargeView(dir.filePath(QStringLiteral("one-view.conf"))))
        return 1;
    return 0;
}
