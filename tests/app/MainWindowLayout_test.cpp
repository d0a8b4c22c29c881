/*
 * Holds the main window to its fixed geometry, texts, initial states and keyboard order. The
 * fixture shows a window and reaches its controls through the probe or by object name; sizes are
 * compared in pixels at the design size, after growing and after shrinking back. Button widths
 * depend on the font, so their expected places are computed, not read from the table. The font
 * test makes windows of its own, because a window has to be created after the application font is
 * changed.
 */
#include "MainWindow.h"
#include "ModalDialogs.h"
#include "WindowProbe.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

namespace mapanalyzer {

namespace {

class MainWindowLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.show();
        // Geometry is settled only once the window is on screen, so the tests wait for that before
        // measuring.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    QWidget *named(const char *name) { return form.findChild<QWidget *>(QLatin1String(name)); }

    MainWindow form;
    // Declared after the window, since members are built in order and the probe takes its controls
    // from a finished form.
    WindowProbe probe{form};
};

// One control's expected rectangle before and after the window grows. Comparing the two shows its
// anchors: edges that move by 100 or 50 follow the right or bottom side.
struct Placed {
    const char *name;
    QRect atDesignSize;
    QRect afterGrowing; // client area 100 wider and 50 taller
};

// Anchors: edit left+right, the two buttons right, tree on all four sides, the rest left+top.
const Placed kPlacedControls[] = {
    {"edtf1", {86, 8, 639, 24}, {86, 8, 739, 24}},
    {"btnFIXMap", {552, 35, 75, 25}, {652, 35, 75, 25}},
    {"btn3", {648, 35, 75, 25}, {748, 35, 75, 25}},
    {"btnOPCSignal", {648, 69, 75, 25}, {648, 69, 75, 25}},
    {"tv1", {8, 100, 717, 333}, {8, 100, 817, 383}},
    {"mmo1", {8, 322, 605, 111}, {8, 322, 605, 111}},
};

TEST_F(MainWindowLayout, WindowHasItsCaptionAndClientArea)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Анализ карты ЗОРН.SCADA  ver. 2.3"));
    // A widget's size leaves out the window frame, so this is the client area.
    EXPECT_EQ(form.size(), QSize(731, 441));
}

TEST_F(MainWindowLayout, ControlsSitAtTheirPlacesAndFollowTheirAnchors)
{
    // The buttons are as wide as their text needs, at least as drawn: "Выполнить" keeps its
    // right edge, FixObjID its gap of 21 to it.
    for (QPushButton *button : {probe.fixIdsButton, probe.runButton})
        EXPECT_EQ(button->width(), std::max(75, button->sizeHint().width())) << button->text().toStdString();
    // How much wider than drawn the run button is. FixObjID must move left by as much to keep its
    // gap.
    const int runGrowth = probe.runButton->width() - 75;
    const auto widened = [&](QRect design, const QWidget *button) {
        // QRect's right is the last column inside, hence the + 1. With a run button 90 wide the
        // growth is 15: its right edge stays at 648 + 75 = 723 and its left becomes 633.
        // FixObjID's right edge goes from 627 to 612, which leaves the gap of 21.
        const int right = design.right() + 1 - (button == probe.fixIdsButton ? runGrowth : 0);
        return QRect(right - button->width(), design.y(), button->width(), design.height());
    };
    // A copy, because the expected places of the two buttons are adjusted and the table is
    // constant.
    Placed placed[std::size(kPlacedControls)];
    std::copy(std::begin(kPlacedControls), std::end(kPlacedControls), placed);
    for (Placed &p : placed)
        if (QWidget *w = named(p.name); w == probe.fixIdsButton || w == probe.runButton) {
            p.atDesignSize = widened(p.atDesignSize, w);
            p.afterGrowing = widened(p.afterGrowing, w);
        }
    for (const Placed &p : placed)
        EXPECT_EQ(named(p.name)->geometry(), p.atDesignSize) << p.name;

    form.resize(831, 491);
    for (const Placed &p : placed)
        EXPECT_EQ(named(p.name)->geometry(), p.afterGrowing) << p.name << " after growing";

    // Going back shows that the anchors work from the window's size and do not gather an error
    // with each resize.
    form.resize(731, 441);
    for (const Placed &p : placed)
        EXPECT_EQ(named(p.name)->geometry(), p.atDesignSize) << p.name << " after shrinking back";
}

TEST_F(MainWindowLayout, LabelsSizeToTheirTextAtFixedCorners)
{
    struct Label {
        QLabel *label;
        QPoint corner;
        const char *text;
    };
    const Label labels[] = {
        {probe.mapPathCaption, {10, 8}, "Файл карты"},
        {probe.primitivesCaption, {10, 56}, "Общее число примитивов карты:"},
        {probe.primitiveCount, {242, 56}, "0"},
        {probe.unboundCaption, {50, 78}, "из них непривязано тегов:"},
        {probe.unboundCount, {242, 78}, "0"},
    };
    for (const Label &l : labels) {
        EXPECT_EQ(l.label->text(), QString::fromUtf8(l.text));
        EXPECT_EQ(l.label->pos(), l.corner) << l.text;
        EXPECT_EQ(l.label->height(), 16) << l.text;
        // The label is exactly as wide as its text needs, so a changed counter or font has to
        // resize it.
        EXPECT_EQ(l.label->width(), l.label->sizeHint().width()) << l.text;
        EXPECT_TRUE(l.label->isVisible()) << l.text;
    }
    // The captions must not run into the counters beside them.
    EXPECT_LE(probe.primitivesCaption->geometry().right(), probe.primitiveCount->x());
    EXPECT_LE(probe.unboundCaption->geometry().right(), probe.unboundCount->x());
    EXPECT_LE(probe.mapPathCaption->geometry().right(), probe.mapPathEdit->x());
}

// Whatever face stands in for the window's own, no caption runs into its neighbour; a wide
// face makes the caption shrink its font, never its text.
TEST(MainWindowFonts, CaptionsKeepClearOfTheirNeighboursInEveryFallbackFace)
{
    // The application font holds for the whole process; left changed, it would alter the
    // measurements of later tests.
    const QFont original = QApplication::font();
    const char *const faces[] = {"Tahoma", "Liberation Sans", "DejaVu Sans Condensed", "DejaVu Sans",
                                 "DejaVu Sans Mono", "Noto Sans"};
    int tried = 0;
    for (const char *face : faces) {
        // Asking Qt for a missing family would silently give a substitute and measure some other
        // face under this name.
        if (!QFontDatabase::families().contains(QLatin1String(face)))
            continue;
        ++tried;
        QFont font{QLatin1String(face)};
        // A size in pixels does not depend on the screen's resolution, as one in points would.
        font.setPixelSize(13);
        QApplication::setFont(font);
        // Created inside the loop so that the window picks its caption fonts under the new face.
        MainWindow form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const WindowProbe probe{form};
        const std::pair<QLabel *, QWidget *> neighbours[] = {
            {probe.mapPathCaption, probe.mapPathEdit}, {probe.primitivesCaption, probe.primitiveCount}, {probe.unboundCaption, probe.unboundCount}};
        for (const auto &[label, right] : neighbours) {
            EXPECT_LE(label->geometry().right(), right->x()) << face << ": " << label->text().toStdString();
            EXPECT_LE(label->sizeHint().width(), label->width()) << face << ": text cut";
            // Shrinking the font is allowed, changing the family is not.
            EXPECT_EQ(label->font().family(), QLatin1String(face));
        }
    }
    QApplication::setFont(original);
    // With none of the faces installed the loop would check nothing and still pass.
    EXPECT_GT(tried, 0);
}

TEST_F(MainWindowLayout, ButtonsHaveRoomForTheirText)
{
    for (QPushButton *button : {probe.runButton, probe.fixIdsButton}) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_GE(button->width(), button->sizeHint().width());
        // Room left for both sides together: a text 59 pixels wide needs contents of at least 75.
        EXPECT_GE(button->contentsRect().width() - button->fontMetrics().horizontalAdvance(button->text()), 16)
            << "the text runs up to the frame";
    }
}

// At its minimum size, with the search strip open and the stopped-run note shown, no visible
// control runs into another or out of the window.
TEST_F(MainWindowLayout, AtTheMinimumSizeNoControlsOverlap)
{
    EXPECT_GT(form.minimumWidth(), 180);
    EXPECT_GT(form.minimumHeight(), 150);
    // Smaller than the minimum just checked, so Qt clamps the request and the window ends at its
    // minimum size.
    form.resize(180, 150);
    EXPECT_EQ(form.size(), form.minimumSize());
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    auto *runState = form.findChild<QLabel *>(QStringLiteral("lblRunState"));
    ASSERT_NE(runState, nullptr);
    // The note is set by hand, as no run is needed to check its place. It has to be resized to the
    // new text before its geometry means anything.
    runState->setText(QStringLiteral("Отменено"));
    runState->adjustSize();
    runState->show();
    // Seven digits stand for a large map, where the counter takes far more room than the initial
    // 0.
    probe.primitiveCount->setText(QStringLiteral("1000000"));
    probe.primitiveCount->adjustSize();
    // Lets pending show and layout events take effect before geometry is read.
    QApplication::processEvents();

    std::vector<QWidget *> shown;
    // Only direct children are compared: their geometry is in the form's coordinates, while a
    // nested widget rightly lies inside its parent.
    for (QWidget *child : form.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            shown.push_back(child);
    // Guards against a pass with hardly anything shown, where no two controls could overlap.
    ASSERT_GE(shown.size(), 8u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(form.rect().contains(shown[i]->geometry())) << shown[i]->objectName().toStdString();
        // A control squeezed to no size has lost its text, yet could get through the overlap
        // check.
        EXPECT_FALSE(shown[i]->geometry().isEmpty()) << shown[i]->objectName().toStdString();
        // Starting at i + 1 takes each pair once and keeps a control from being compared with
        // itself; eight controls make 28 pairs.
        for (std::size_t k = i + 1; k < shown.size(); ++k)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[k]->geometry()))
                << shown[i]->objectName().toStdString() << " and " << shown[k]->objectName().toStdString();
    }
    form.resize(731, 441);
}

TEST_F(MainWindowLayout, ControlsStartWithTheirTextsAndStates)
{
    EXPECT_EQ(probe.mapPathEdit->text(), QStringLiteral("..\\settings\\map.conf"));
    EXPECT_EQ(probe.fixIdsButton->text(), QStringLiteral("FixObjID"));
    EXPECT_FALSE(probe.fixIdsButton->isEnabled());
    EXPECT_EQ(probe.runButton->text(), QStringLiteral("Выполнить"));
    EXPECT_TRUE(probe.runButton->isEnabled());
    EXPECT_EQ(probe.signalsButton->text(), QStringLiteral("OPC Signal"));
    EXPECT_FALSE(probe.signalsButton->isVisible());
    EXPECT_FALSE(probe.hiddenLog->isVisible());
    EXPECT_EQ(probe.hiddenLog->toPlainText(), QStringLiteral("mmo1"));

    EXPECT_EQ(probe.reportView->model()->rowCount(), 0);
    EXPECT_TRUE(probe.reportView->isHeaderHidden());
    EXPECT_EQ(probe.reportView->indentation(), 19);
    EXPECT_TRUE(probe.reportView->uniformRowHeights());
    EXPECT_EQ(probe.reportView->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(MainWindowLayout, TabGoesFromFileEditThroughTheButtonsToTree)
{
    const std::set<QString> ours = {"edtf1", "btnFIXMap", "btn3", "btnOPCSignal", "tv1", "mmo1"};
    QStringList order;
    QWidget *w = probe.mapPathEdit;
    // The focus chain is a ring, so the walk ends on returning to the path box; testing at the
    // bottom lets it leave the start. Hidden controls are in the chain too, which is why the
    // hidden button and log appear in the expected order.
    do {
        // The chain also passes through inner widgets and others not listed, which are skipped.
        if (ours.count(w->objectName()) && !order.contains(w->objectName()))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != probe.mapPathEdit);
    EXPECT_EQ(order, (QStringList{"edtf1", "btnFIXMap", "btn3", "btnOPCSignal", "tv1", "mmo1"}));
}

TEST_F(MainWindowLayout, BrowseOffersOnlyMapFilesAndTakesTheChosenOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString chosen = dir.filePath(QStringLiteral("map.conf"));
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    auto *browse = probe.mapPathEdit->findChild<QAction *>(QStringLiteral("browse"));
    ASSERT_NE(browse, nullptr);
    QStringList filters;
    // The first function opens the dialog, and the second gets the dialog to answer. It has to
    // close what it is given, or the modal dialog would stay open and hold up the test.
    WithModalDialogs([&] { browse->trigger(); },
                     [&](QDialog *dialog) {
                         auto *files = qobject_cast<QFileDialog *>(dialog);
                         if (!files) {
                             ADD_FAILURE() << "a dialog other than the file dialog opened";
                             dialog->reject();
                             return;
                         }
                         filters = files->nameFilters();
                         files->selectFile(chosen);
                         // QFileDialog's accept is protected, so it is called by name through the
                         // meta-object system.
                         QMetaObject::invokeMethod(files, "accept");
                     });
    EXPECT_EQ(filters, QStringList{QStringLiteral("Карта ЗОРН.SCADA (map.conf)")});
    // The path box shows the system's own separators, so on Windows the forward slashes of the
    // chosen path become backslashes.
    EXPECT_EQ(probe.mapPathEdit->text(), QDir::toNativeSeparators(chosen));
}

} // namespace

} // namespace mapanalyzer
