/*
 * Checks the progress strip as a small state machine: which step text it shows, whether cancelling
 * is still possible and whether it counts as writing. Each case starts with begin(), plays a list
 * of calls on a fresh strip and compares the outcome. Once the write has begun, cancelling stays
 * off through the later phases until the next begin().
 */
#include "RunProgressBar.h"

#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace mapanalyzer {

namespace {

using mapanalyzer::RunPhase;

// What the strip says, and whether it still offers a cancel, after the steps of an action.
TEST(RunProgressBar, CancelIsOfferedOnlyUntilTheWriteBegins)
{
    using Step = std::function<void(RunProgressBar &)>;
    const auto phase = [](RunPhase p, double fraction) -> Step {
        // Captured by value, since the step runs long after phase() has returned and its arguments
        // are gone.
        return [=](RunProgressBar &strip) { strip.showPhase(p, fraction); };
    };
    const Step cancel = [](RunProgressBar &strip) { strip.showCancelling(); };
    const struct {
        const char *name;
        std::vector<Step> steps;
        const char *says;
        bool cancellable;
    } cases[] = {
        {"walking", {phase(RunPhase::Walking, 0.5)}, "Обход видов и примитивов", true},
        {"repairing", {phase(RunPhase::Repairing, 0.0)}, "Исправление карты…", true},
        {"cancelled while repairing", {phase(RunPhase::Repairing, 0.0), cancel}, "Отмена…", false},
        {"writing", {phase(RunPhase::Repairing, 0.0), phase(RunPhase::Writing, 0.0)}, "Запись карты…", false},
        {"a cancel too late for the write",
         {phase(RunPhase::Repairing, 0.0), cancel, phase(RunPhase::Writing, 0.0)},
         "Запись карты…",
         false},
        {"a cancel during the write is not taken", {phase(RunPhase::Writing, 0.0), cancel}, "Запись карты…", false},
        {"after the write", {phase(RunPhase::Writing, 1.0), phase(RunPhase::Inventory, 0.0)}, "Перечень примитивов…",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RunProgressBar strip;
        strip.begin();
        for (const Step &step : c.steps)
            step(strip);
        EXPECT_EQ(strip.step()->text(), QString::fromUtf8(c.says));
        EXPECT_EQ(strip.cancelButton()->isEnabled(), c.cancellable);
        // Cancelling is off for two reasons, a write or a cancel already asked for, and only the
        // text tells them apart. After Writing then Inventory the text names the inventory, yet
        // writing() must still be true.
        EXPECT_EQ(strip.writing(), !c.cancellable && QString::fromUtf8(c.says) != QStringLiteral("Отмена…"));

        // The same strip again, not a new one, so that what the case left behind has to be reset.
        strip.begin();
        EXPECT_TRUE(strip.cancelButton()->isEnabled()) << "every action starts cancellable";
        EXPECT_FALSE(strip.writing());
    }
}

} // namespace

} // namespace mapanalyzer
