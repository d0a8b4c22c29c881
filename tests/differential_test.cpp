// The engine's indexed reports against the plain ones, on many generated maps.
#include "mapgen/MapGenerator.h"
#include "support/LiteralReports.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace mapanalyzer {
namespace {

// One batch of seeds: map i uses firstSeed + i, so {1001, 120, 400} runs seeds 1001 to 1120. A
// failure message names the seed, which is enough to pick out the map.
struct DifferentialCase {
    std::uint64_t firstSeed;
    int maps;
    int maxPrimitives;
};

class DifferentialTest : public ::testing::TestWithParam<DifferentialCase> {};

// Both runs read the same file, and their described lines must agree in number, text and order. A
// failed ASSERT leaves only this helper, so callers check HasFatalFailure() before going on to the
// next seed.
void expectSameRun(const mapgen::MapGenParams &params, const QTemporaryDir &dir)
{
    const std::string path = dir.filePath(QStringLiteral("map.conf")).toStdString();
    {
        // The inner scope closes the stream, so the whole map is on disk before either run opens
        // it. Each call overwrites the map of the seed before.
        std::ofstream out(path, std::ios::binary);
        out << mapgen::generateMap(params);
    }
    // Repairs stay off so that the second run reads the same bytes as the first.
    AnalysisSession session(RunOptions{.writeRepairs = false});
    const RunResult fast = session.run(path);
    HiddenLog literalLog;
    const RunResult plain = literal::literalRun(path, literalLog);

    std::vector<std::string> fastLog = session.log().lines();
    const auto fastLines = literal::describe(fast, fastLog);
    const auto plainLines = literal::describe(plain, literalLog.lines());
    // Equal sizes come first, since the loop indexes both lists by the length of one.
    ASSERT_EQ(fastLines.size(), plainLines.size()) << "seed " << params.seed;
    for (std::size_t i = 0; i < fastLines.size(); ++i)
        ASSERT_EQ(fastLines[i], plainLines[i]) << "seed " << params.seed << ", line " << i;
}

TEST_P(DifferentialTest, IndexedReportsMatchThePlainOnes)
{
    const DifferentialCase c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < c.maps; ++i) {
        const mapgen::MapGenParams params = mapgen::randomParams(c.firstSeed + static_cast<std::uint64_t>(i), c.maxPrimitives);
        expectSameRun(params, dir);
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(GeneratedMaps, DifferentialTest,
                         ::testing::Values(DifferentialCase{1, 150, 60},     // small: many corner shapes
                                           DifferentialCase{1001, 120, 400}, // medium
                                           DifferentialCase{5001, 20, 3000})); // larger groups to sort

// Dense duplicates stress the marking across searches and the sort's shared-tag jumps.
TEST(DifferentialDenseTest, HeavyDuplicatesMatch)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        // Seeds 9001 to 9030 lie outside the ranges of the suite above. The rates below replace
        // whatever randomParams chose.
        mapgen::MapGenParams params = mapgen::randomParams(seed + 9000, 500);
        params.dupTags = 0.6;
        params.dupIds = 0.4;
        params.dupPos = 0.5;
        params.untagged = 0.2;
        expectSameRun(params, dir);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace mapanalyzer
