// Arbitrary bytes as a map file: a whole run (analysis only) must end with a report or a
// clear error and leave the file as it was; the same bytes parsed from memory must agree,
// and a document that a clean-up would save must load again.
#include "FuzzCheck.h"
#include "session/AnalysisSession.h"
#include "map/MapOutline.h"
#include "map/MapError.h"
#include "repair/ByteCuts.h"
#include <optional>

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <string>

using namespace mapanalyzer;

namespace {

const QString &mapFile()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("map.conf"));
    return path;
}

void writeMap(const QByteArray &bytes)
{
    QFile file(mapFile());
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

QByteArray readMap()
{
    QFile file(mapFile());
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Reads the bytes in memory; nothing when the engine refuses them with a MapError.
std::optional<MapOutline> outlineOf(const QByteArray &bytes)
{
    try {
        return readMapOutline(bytes);
    } catch (const MapError &) {
        return std::nullopt;
    }
}

void checkWholeRun(const QByteArray &bytes)
{
    writeMap(bytes);
    AnalysisSession session(RunOptions{.writeRepairs = false});
    const RunResult result = session.run(mapFile().toStdString());
    FUZZ_CHECK(result.outcome != RunResult::Outcome::MapNotFound);
    FUZZ_CHECK(result.completed() || !result.error.empty());
    FUZZ_CHECK(readMap() == bytes, "an analysis-only run changed the map file");

    const std::optional<MapOutline> outline = outlineOf(bytes);
    FUZZ_CHECK(outline || !result.completed(), "the run completed on bytes that do not load");
    if (!outline)
        return;
    if (result.completed()) {
        try {
            session.rebuildSignalIndex(mapFile().toStdString());
        } catch (const MapError &) {
            FUZZ_CHECK(false, "the signal index failed on a map that a run completed on");
        }
    }
    // What the clean-up would write over the map must be a map again. The pruning may refuse
    // the map (a Tag holding elements), and so may the cut (an element from an entity), as
    // the clean-up does, before anything is written.
    if (outline->cleanup.fault != TextFault::None)
        return;
    QByteArray saved;
    try {
        saved = cutRemovals(bytes, outline->encoding, outline->cleanup.removals);
    } catch (const MapError &) {
        return;
    }
    try {
        (void)readMapOutline(saved);
    } catch (const MapError &e) {
        FUZZ_CHECK(false, "the saved document does not load again: %s", e.what());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkWholeRun(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return 0;
}
