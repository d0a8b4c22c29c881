/*
 * Checks the guard that hourglass returns by looking at the application's override cursor and at
 * the guarded control, first inside the guard's scope and then after it. The inner braces in the
 * tests matter: the guard's destructor does the restoring, so the closing brace is the step under
 * test. The override cursor is shared by the whole application, so a test that left one behind
 * would upset those after it.
 */
#include "CursorHelper.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <stdexcept>

namespace mapanalyzer {

namespace {

// With no override cursor set Qt returns null, reported here as an arrow. Tests that need to know
// the override is gone therefore compare the pointer with null instead.
Qt::CursorShape currentShape()
{
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

TEST(CursorHelper, HourglassAndDisabledControlOnlyWhileTheGuardLives)
{
    for (const bool enabledBefore : {true, false}) {
        QPushButton button;
        button.setEnabled(enabledBefore);
        {
            const auto guard = CursorHelper::hourglass(&button);
            EXPECT_EQ(currentShape(), Qt::WaitCursor);
            EXPECT_FALSE(button.isEnabled());
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(button.isEnabled()) << "always left enabled, enabled before: " << enabledBefore;
    }
}

TEST(CursorHelper, ExceptionStillRestoresCursorAndControl)
{
    QPushButton button;
    try {
        const auto guard = CursorHelper::hourglass(&button);
        throw std::runtime_error("step failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(button.isEnabled());
}

TEST(CursorHelper, NestedGuardBringsBackTheCursorBeforeIt)
{
    // Override cursors form a stack: the guard pushes onto this one and must pop only its own
    // entry.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    {
        const auto guard = CursorHelper::hourglass(nullptr);
        EXPECT_EQ(currentShape(), Qt::WaitCursor);
    }
    EXPECT_EQ(currentShape(), Qt::CrossCursor);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(CursorHelper, FocusedControlGetsItsFocusBack)
{
    QWidget window;
    auto *guarded = new QPushButton(QStringLiteral("run"), &window);
    auto *other = new QPushButton(QStringLiteral("other"), &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(guarded);
    layout->addWidget(other);
    window.show();
    // A widget has the focus only in the active window, so activation must come before setFocus.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    guarded->setFocus();
    ASSERT_TRUE(guarded->hasFocus());
    {
        const auto guard = CursorHelper::hourglass(guarded);
        EXPECT_FALSE(guarded->hasFocus()) << "a disabled control cannot keep the focus";
    }
    EXPECT_TRUE(guarded->hasFocus());
}

TEST(CursorHelper, ControlDestroyedWhileGuardedIsNotTouched)
{
    auto *button = new QPushButton;
    {
        const auto guard = CursorHelper::hourglass(button);
        delete button;
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

} // namespace mapanalyzer
