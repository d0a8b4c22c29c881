// Findings seen on their view, and where a tag is used: the picture of a small map's view
// with the named primitives highlighted, its SVG, and the window's ways to get there.
#include "MainWindow.h"
#include "ModalDialogs.h"
#include "PictureLegend.h"
#include "ReportTreeModel.h"
#include "SvgPicture.h"
#include "ViewCanvas.h"
#include "ViewPicture.h"
#include "ViewScene.h"
#include "ViewWindow.h"
#include "WhereUsedModel.h"
#include "WhereUsedWindow.h"
#include "WindowProbe.h"
#include "analysis/MapSnapshot.h"
#include "analysis/SignalSearch.h"
#include "analysis/rules/DuplicateTagRule.h"
#include "analysis/rules/StackedPrimitivesRule.h"
#include "analysis/rules/UnlinkedViewRule.h"
#include "mapgen/MapGenerator.h"
#include "session/AnalysisSession.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QFile>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWheelEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace mapanalyzer {

namespace {

using mapanalyzer::Finding;
using mapanalyzer::FindingLocation;

// A double-click as a hand makes it: the item view acts only on the item pressed first.
void doubleClick(QAbstractItemView *view, const QModelIndex &index)
{
    view->scrollTo(index); // expands the parents; the rows are laid out anew later
    // The view may put off its layout until events are handled, so they run before visualRect is
    // asked. A rectangle taken straight after scrollTo could still describe the old arrangement,
    // and the click would land on another row.
    QApplication::processEvents();
    const QPoint at = view->visualRect(index).center();
    // Checks that the point really hits the wanted row before anything is clicked. A fatal
    // assertion leaves only this helper, so the calling test carries on to its own checks; it also
    // needs the helper to return void.
    ASSERT_EQ(view->indexAt(at), index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Limits instead of one exact colour let slightly blended pixels count. For instance (230, 60, 60)
// passes, while the same red mixed half with white, about (242, 157, 157), fails on green and
// blue.
bool isHighlight(QColor c)
{
    return c.red() > 200 && c.green() < 120 && c.blue() < 120;
}

// Cannot overlap with isHighlight: this one needs red below 70, that one red above 200. A pixel
// such as (20, 60, 160) counts as badge.
bool isBadge(QColor c)
{
    return c.blue() > 130 && c.red() < 70 && c.green() < 100;
}

// Gives each test its own copy of placed.conf in a temporary folder and nothing more. The derived
// fixtures analyse it, one through a session alone, the other through the main window. Their
// members are destroyed before the folder, which goes last with this base.
class PlacedMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("map.conf"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(APP_FIXTURES "/placed.conf"), path));
        // QFile::copy carries the permissions of the source over, so a read-only fixture would
        // give a read-only copy. The owner gets write access explicitly.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    QTemporaryDir dir;
    QString path;
};

// Analyses the map without any window, so that pictures can be built straight from the findings. A
// fatal failure in SetUp keeps the test body from running, which is why the tests use
// result.snapshot without checking it again.
class ViewPictureOfFindings : public PlacedMap {
protected:
    void SetUp() override
    {
        PlacedMap::SetUp();
        result = session.run(path.toStdString());
        ASSERT_TRUE(result.completed()) << result.error;
    }

    // Gathers the places of all findings of one rule into a flat list, in the order of the
    // findings. Rules are told apart by address, so the argument must be the very rule object the
    // session reports, such as &kDuplicateTagRule. No findings give an empty list.
    std::vector<FindingLocation> locationsOf(const Rule *rule) const
    {
        std::vector<FindingLocation> out;
        for (const Finding &f : result.findings)
            if (f.rule == rule)
                out.insert(out.end(), f.locations.begin(), f.locations.end());
        return out;
    }

    ViewPicture pictureOf(const std::vector<FindingLocation> &highlighted) const
    {
        // The view is looked up by its title. ASSERT cannot be used in a function that returns a
        // value, so a missing view is recorded by EXPECT and value_or(0) lets the test go on with
        // view 0 instead of reading an empty optional.
        const auto view = result.snapshot->findView("Объект");
        EXPECT_TRUE(view);
        return makeViewPicture(*result.snapshot, view.value_or(0), highlighted, QStringLiteral("map.conf"));
    }

    mapanalyzer::AnalysisSession session{mapanalyzer::RunOptions{.writeRepairs = false}};
    mapanalyzer::RunResult result;
};

// Cuts the id out of the item's details: the label "ObjectID: " is 10 characters long, and what
// follows runs to the next space, so "ObjectID: D1 ..." gives "D1". The label must be present and
// the id must be followed by a space.
QString objectIdOf(const ViewPicture &picture, const PictureItem &item)
{
    const QString details = picture.details(item);
    const qsizetype at = details.indexOf(QStringLiteral("ObjectID: "));
    return details.mid(at + 10).section(QLatin1Char(' '), 0, 0);
}

struct HighlightCase {
    const char *name;
    const Rule *rule;
    std::set<QString> highlighted; // object ids on the root view
};

TEST_F(ViewPictureOfFindings, HighlightsTheNamedPrimitivesAndNothingElse)
{
    // The locations of a rule may lie on several views, but only those on the root view can light
    // up here. DA.Дверь.1 is on D1 and also on L1 of the sub-view, so the second case expects D1
    // alone.
    const HighlightCase cases[] = {
        {"stacked pair", &kStackedPrimitivesRule, {QStringLiteral("D1"), QStringLiteral("D2")}},
        {"tag shared with another view", &kDuplicateTagRule, {QStringLiteral("D1")}},
    };
    for (const HighlightCase &c : cases) {
        SCOPED_TRACE(c.name);
        ViewScene scene(pictureOf(locationsOf(c.rule)));
        const ViewPicture &picture = scene.picture();
        // renderImage and imageTransform must get the same size: the first paints the pixels, and
        // the second tells where in them a point of the scene has landed.
        const QSize size(640, 480);
        const QImage image = scene.renderImage(size);
        const QTransform toImage = ViewScene::imageTransform(picture.bounds, size);

        std::set<QString> seen;
        // The legend's swatch for the found is the highlight's colour too.
        QRegion allowed(PictureLegend(picture).frame(image.rect(), QFont()));
        // Each item is checked in both directions: the pixel at its centre has the highlight
        // colour exactly when the item is flagged. The same pass collects the ids of the flagged
        // items and adds their areas to the region where that colour may appear.
        for (const PictureItem &item : picture.items) {
            const QPoint centre = toImage.map(item.box.center()).toPoint();
            EXPECT_EQ(isHighlight(image.pixelColor(centre)), item.highlighted) << objectIdOf(picture, item).toStdString();
            if (item.highlighted) {
                seen.insert(objectIdOf(picture, item));
                // The ring may reach past the item's own box, so both are joined. The rectangle is
                // rounded outwards and widened by two pixels on each side, so that paint just over
                // the edge is not taken for a stray.
                allowed += toImage.mapRect(item.box | picture.ringBox(item)).toAlignedRect().adjusted(-2, -2, 2, 2);
            }
        }
        EXPECT_EQ(seen, c.highlighted);
        // Goes over all 640 × 480 pixels and adds 1 for each highlight-coloured one outside the
        // allowed region. The colour is tested first, so the slower region lookup runs for few
        // pixels.
        int stray = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                stray += isHighlight(image.pixelColor(x, y)) && !allowed.contains(QPoint(x, y));
        EXPECT_EQ(stray, 0) << "highlight colour outside the highlighted primitives";
    }
}

TEST_F(ViewPictureOfFindings, StackIsDrawnWhereItIsWithItsCountOnABadge)
{
    // No findings are passed in: the stack must come from the positions of the primitives alone,
    // not from the rule that reports stacks.
    ViewScene scene(pictureOf({}));
    const ViewPicture &picture = scene.picture();
    ASSERT_EQ(picture.stacks.size(), 1u);
    EXPECT_EQ(picture.stacks[0].at, QPointF(100, 100));
    EXPECT_EQ(picture.stacks[0].count, 2);
    EXPECT_EQ(picture.stacks[0].badgeText(), QStringLiteral("×2"));
    // Both stand on their own spot, nothing shifted: the marker round it, the Rect from it.
    int onTheSpot = 0;
    for (const PictureItem &item : picture.items)
        if (item.at == QPointF(100, 100)) {
            EXPECT_EQ(item.marker ? item.box.center() : item.box.topLeft(), QPointF(100, 100));
            ++onTheSpot;
        }
    EXPECT_EQ(onTheSpot, 2);
    // The pointer on the spot tells of the smaller one, the marker on the panel; off any
    // primitive, of none.
    const PictureItem *pointed = scene.itemAt(QPointF(100, 100), 1);
    ASSERT_NE(pointed, nullptr);
    EXPECT_TRUE(pointed->marker);
    EXPECT_TRUE(picture.toolTip(*pointed).contains(QStringLiteral("ObjectID: D1 ")));
    EXPECT_EQ(scene.itemAt(QPointF(390, 200), 1), nullptr);

    const QSize size(640, 480);
    const QImage image = scene.renderImage(size);
    // The badge box is in scene coordinates and has to go through the transform of this very image
    // size before its pixels can be read.
    const QRect badge = ViewScene::imageTransform(picture.bounds, size).mapRect(picture.badgeBox(picture.stacks[0])).toRect();
    int badgePixels = 0;
    // QRect's bottom() and right() name the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = badge.top(); y <= badge.bottom(); ++y)
        for (int x = badge.left(); x <= badge.right(); ++x)
            badgePixels += isBadge(image.pixelColor(x, y));
    // The count text and the corners take part of the badge, so a quarter of its area is enough. A
    // badge of 24 × 16 pixels has 384, and more than 96 of them must have the badge colour.
    EXPECT_GT(badgePixels, badge.width() * badge.height() / 4);
}

// The text items of a scene that stand beside something, by their text.
QStringList sceneTexts(const QGraphicsScene &scene)
{
    QStringList texts;
    // QGraphicsItem is not a QObject, so the kind is found by dynamic_cast and other items are
    // passed over. The callers only ask whether a text is contained, so the order of the items
    // does not matter.
    for (QGraphicsItem *item : scene.items())
        if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            texts << text->text();
    return texts;
}

TEST_F(ViewPictureOfFindings, FoundPrimitivesAreCaptionedWithTheirTag)
{
    struct CaptionCase {
        const char *name;
        const Rule *rule;
        std::map<QString, QString> captions; // object id → caption; the others have none
    };
    const CaptionCase cases[] = {
        {"tag shared with another view", &kDuplicateTagRule, {{QStringLiteral("D1"), QStringLiteral("DA.Дверь.1")}}},
        {"stacked pair", &kStackedPrimitivesRule,
         {{QStringLiteral("D1"), QStringLiteral("DA.Дверь.1")}, {QStringLiteral("D2"), QStringLiteral("DA.Дверь.2")}}},
    };
    for (const CaptionCase &c : cases) {
        SCOPED_TRACE(c.name);
        ViewScene scene(pictureOf(locationsOf(c.rule)));
        const ViewPicture &picture = scene.picture();
        // Holds each captioned item by its id. Comparing the whole map, not just looking up the
        // expected entries, also fails the test when a primitive that was not found gets a
        // caption.
        std::map<QString, QString> captions;
        for (const PictureItem &item : picture.items)
            if (!item.caption.isEmpty())
                captions[objectIdOf(picture, item)] = item.caption;
        EXPECT_EQ(captions, c.captions);
        // The captions above are only data in the picture; this makes sure the scene turned each
        // expected one into a text item.
        const QStringList texts = sceneTexts(scene);
        for (const auto &[id, caption] : c.captions)
            EXPECT_TRUE(texts.contains(caption)) << caption.toStdString();
    }
}

TEST_F(ViewPictureOfFindings, LegendNamesWhatThePictureHolds)
{
    using Mark = PictureLegend::Mark;
    // Reduces a legend to its marks in the order of its entries. The vectors below are compared
    // element by element, so they fix that order as well as which marks are there.
    const auto marks = [](const ViewPicture &picture) {
        std::vector<Mark> out;
        const PictureLegend legend(picture);
        for (const PictureLegend::Entry &entry : legend.entries())
            out.push_back(entry.mark);
        return out;
    };
    // With nothing highlighted there is no Found entry, while the stack is still explained because
    // it does not depend on findings.
    EXPECT_EQ(marks(pictureOf({})), (std::vector<Mark>{Mark::Other, Mark::Stack}));
    EXPECT_EQ(marks(pictureOf(locationsOf(&kDuplicateTagRule))),
              (std::vector<Mark>{Mark::Found, Mark::Other, Mark::Stack}));
    const auto root = result.snapshot->findView("Объект");
    ASSERT_TRUE(root);
    // The finding of an unlinked view points to a link that is absent, not to a primitive, so the
    // legend gains MissingLink and has no Found entry although locations were passed in.
    EXPECT_EQ(marks(makeViewPicture(*result.snapshot, *root, locationsOf(&kUnlinkedViewRule), {})),
              (std::vector<Mark>{Mark::Other, Mark::Stack, Mark::MissingLink}));
}

TEST(PictureLegendScale, BarIsARoundLengthNearTheAimedPixels)
{
    struct ScaleCase {
        double pixelsPerUnit;
        double length;
    };
    // Each expected length is the aimed 100 pixels turned into map units and rounded down to a
    // round number. At 0.37 pixels per unit, 100 pixels are about 270 units, which gives 200, a
    // bar of 74 pixels. At 250 they are 0.4 units, which gives 0.2, a bar of 50.
    const ScaleCase cases[] = {{1, 100}, {0.37, 200}, {3, 20}, {0.001, 100000}, {0.0004, 200000}, {250, 0.2}};
    for (const ScaleCase &c : cases) {
        SCOPED_TRACE(c.pixelsPerUnit);
        EXPECT_DOUBLE_EQ(PictureLegend::scaleLength(c.pixelsPerUnit, 100), c.length);
    }
    // A scale of zero has no length that would fit, and the answer is 0 instead of the result of a
    // division by zero.
    EXPECT_EQ(PictureLegend::scaleLength(0, 100), 0);
    EXPECT_EQ(PictureLegend::scaleText(200), QStringLiteral("200 ед. карты"));
}

TEST_F(ViewPictureOfFindings, SvgIsWellFormedAndTitlesTheHighlighted)
{
    const QByteArray svg = svgOf(pictureOf(locationsOf(&kStackedPrimitivesRule)));
    QXmlStreamReader xml(svg);
    QStringList highlightTitles;
    QStringList allTitles;
    // Counts how deep the reader is inside the element with the id "highlight": 0 outside, 1 on
    // that element, one more for every element nested in it. End tags count back down, so it is 0
    // again once the element closes.
    int depthInHighlight = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (depthInHighlight > 0 || xml.attributes().value(QLatin1String("id")) == QLatin1String("highlight"))
                ++depthInHighlight;
            if (xml.name() == QLatin1String("title")) {
                // The title's own start tag has already been counted. So 1 would mean that the
                // title itself carries the id, and anything above 1 that it lies inside the
                // highlight. For a title in a group in the highlight the count is 3.
                const bool inHighlight = depthInHighlight > 1;
                const QString title = xml.readElementText();
                allTitles << title;
                if (inHighlight)
                    highlightTitles << title;
                if (depthInHighlight > 0)
                    --depthInHighlight; // readElementText consumed the end tag
            }
        } else if (xml.isEndElement() && depthInHighlight > 0) {
            --depthInHighlight;
        }
    }
    // atEnd() also turns true on a parse error, so a malformed document ends the loop quietly.
    // Only this check tells that apart from a document read to its end.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    ASSERT_EQ(highlightTitles.size(), 2) << highlightTitles.join(QLatin1Char('|')).toStdString();
    // The space after the id keeps D1 from matching a longer id such as D10.
    EXPECT_TRUE(highlightTitles.filter(QStringLiteral("ObjectID: D1 ")).size() == 1);
    EXPECT_TRUE(highlightTitles.filter(QStringLiteral("ObjectID: D2 ")).size() == 1);
    // Markup in a tag reaches the reader as the text it was.
    EXPECT_EQ(allTitles.filter(QStringLiteral("DA.<&>\"'")).size(), 1) << allTitles.join(QLatin1Char('|')).toStdString();
}

// Opens the same map through the main window, as a user would, so that tests can start from lines
// of the report tree. The window is shown and exposed before the run, and the model is read after
// it, when the report is there.
class WindowOnPlacedMap : public PlacedMap {
protected:
    void SetUp() override
    {
        PlacedMap::SetUp();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        probe.run(path);
        // Works only while the view shows the ReportTreeModel directly: static_cast checks
        // nothing, and a proxy model put in between would break it.
        model = static_cast<ReportTreeModel *>(probe.reportView->model());
    }

    QModelIndex lineWithText(const std::string &text) const
    {
        return model->indexOf(findNodeText(model->tree(), text));
    }

    // Returns the first node in preorder whose whole text is equal, or kNone. Since parts do not
    // match, "DA.Дверь.1" finds the line of that tag and not a line that merely mentions it, such
    // as "Тип - Дверь. Тег - DA.Дверь.1".
    static mapanalyzer::ReportTree::NodeId findNodeText(const mapanalyzer::ReportTree &tree, const std::string &text)
    {
        for (auto n : tree.preorder())
            if (tree.text(n) == text)
                return n;
        return mapanalyzer::ReportTree::kNone;
    }

    // The form is declared before the probe, which is built from it; on destruction the probe
    // therefore goes first.
    MainWindow form;
    WindowProbe probe{form};
    ReportTreeModel *model = nullptr;
};

TEST_F(WindowOnPlacedMap, TooltipGivesThePlacesOfTheLinesPrimitives)
{
    const QString tip = lineWithText("(X:100,Y:100) Объект").data(Qt::ToolTipRole).toString();
    for (const char *part : {"Вид: Объект", "ObjectID: D1", "ObjectID: D2", "Тип: Дверь", "Тег: DA.Дверь.2",
                             "X: 100, Y: 100", "60 × 40", "map.conf: строка 4, столбец 5", "map.conf: строка 5, столбец 5"})
        EXPECT_TRUE(tip.contains(QString::fromUtf8(part))) << part << "\n" << tip.toStdString();
    // A section line names no places and must give an invalid variant, that is, no tooltip data at
    // all rather than an empty text.
    EXPECT_FALSE(lineWithText("Примитивы на карте").data(Qt::ToolTipRole).isValid());
}

TEST_F(WindowOnPlacedMap, DoubleClickOnAFindingOpensItsViewHighlighted)
{
    struct OpenCase {
        const char *line;
        const char *title;
        int highlighted;
        int views; // offered in the view choice
    };
    // The highlighted count covers only the view being shown. The two primitives with DA.Дверь.1
    // lie on different views, so one is lit and the other view is the second choice. The unlinked
    // sub-view lights no primitive, yet offers both its parent and itself.
    const OpenCase cases[] = {
        {"(X:100,Y:100) Объект", "Вид — Объект", 2, 1},
        {"DA.Дверь.1", "Вид — Объект", 1, 2},
        {"Объект с подвидом Этаж 1", "Вид — Объект", 0, 2},
    };
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.line);
        doubleClick(probe.reportView, lineWithText(c.line));
        auto *window = form.findChild<ViewWindow *>(QStringLiteral("viewWindow"));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(window->scene()->picture().highlightedCount, c.highlighted);
        const auto *choice = window->findChild<QComboBox *>(QStringLiteral("viewChoice"));
        EXPECT_EQ(choice->count(), c.views);
        EXPECT_EQ(choice->isEnabled(), c.views > 1) << "a list of one is no choice";
        // The window is a child of the form, so it has to be gone before the next case, where
        // findChild could otherwise return this one again.
        delete window;
    }
}

TEST_F(WindowOnPlacedMap, UnlinkedViewIsOutlinedOnItsParentAndOnItself)
{
    ViewWindow *window = form.showOnView(lineWithText("Объект с подвидом Этаж 1"));
    ASSERT_NE(window, nullptr);
    struct OutlineCase {
        int choice;
        const char *view;
        const char *caption;
    };
    // The same missing link is told from both ends: on the parent the caption names the sub-view,
    // and on the sub-view it names the parent. The choice index goes with the order in which the
    // window lists the views.
    const OutlineCase cases[] = {
        {0, "Объект", "Подвид «Этаж 1»: нет ссылки с этого вида"},
        {1, "Объект : Этаж 1", "Нет ссылки на этот вид с вида «Объект»"},
    };
    for (const OutlineCase &c : cases) {
        SCOPED_TRACE(c.view);
        window->findChild<QComboBox *>(QStringLiteral("viewChoice"))->setCurrentIndex(c.choice);
        // Asked for after the choice is set, so that the checks read the picture of the view just
        // chosen and not that of the previous case.
        const ViewPicture &picture = window->scene()->picture();
        EXPECT_EQ(picture.viewName, QString::fromUtf8(c.view));
        ASSERT_EQ(picture.outlines.size(), 1u);
        EXPECT_EQ(picture.outlines[0].caption, QString::fromUtf8(c.caption));
        // The sub-view's one primitive, L1 at 20, 20, lies inside the outline.
        EXPECT_TRUE(picture.outlines[0].box.contains(QPointF(20, 20)));
        EXPECT_TRUE(picture.bounds.contains(picture.outlines[0].box));
        // On the picture: a dashed frame round that area, and its caption.
        int frames = 0;
        // The dashed pen is what tells the outline from other rectangles in the scene. Counting
        // the frames catches both a missing one and one drawn twice.
        for (QGraphicsItem *item : window->scene()->items())
            if (auto *rect = dynamic_cast<QGraphicsRectItem *>(item); rect && rect->pen().style() == Qt::DashLine) {
                EXPECT_EQ(rect->rect(), picture.outlines[0].box);
                ++frames;
            }
        EXPECT_EQ(frames, 1);
        EXPECT_TRUE(sceneTexts(*window->scene()).contains(QString::fromUtf8(c.caption)));
    }
    delete window;
}

TEST_F(WindowOnPlacedMap, SameLineAgainBringsItsWindowForwardAndKeepsTheTreeAsItWas)
{
    // This index is kept across several double-clicks, which holds only as long as nothing resets
    // the model. A new run in between would call for a fresh lookup.
    const QModelIndex spot = lineWithText("(X:100,Y:100) Объект");
    ASSERT_GT(model->rowCount(spot), 0) << "the line needs children for the fold to matter";
    const bool expanded = probe.reportView->isExpanded(spot);
    doubleClick(probe.reportView, spot);
    EXPECT_EQ(probe.reportView->isExpanded(spot), expanded);
    // A view window can be destroyed when it is closed. The guarded pointer then turns null, where
    // a plain one would dangle.
    QPointer<ViewWindow> first = form.findChild<ViewWindow *>(QStringLiteral("viewWindow"));
    ASSERT_NE(first, nullptr);
    ViewWindow *other = form.showOnView(lineWithText("DA.Дверь.1"));
    ASSERT_NE(other, first.data());
    // The second window must really be active first; otherwise the later wait for the first one
    // could succeed without anything having come forward.
    ASSERT_TRUE(QTest::qWaitForWindowActive(other));

    doubleClick(probe.reportView, spot);
    EXPECT_EQ(probe.reportView->isExpanded(spot), expanded) << "a double-click opens the view, it does not fold";
    EXPECT_EQ(form.findChildren<ViewWindow *>().size(), 2) << "no second window for the same line";
    EXPECT_TRUE(QTest::qWaitForWindowActive(first.data())) << "the window of the line comes forward";
    EXPECT_EQ(form.showOnView(spot), first.data());

    // A line without places still folds and unfolds on a double-click.
    const QModelIndex section = lineWithText("Примитивы на карте");
    ASSERT_GT(model->rowCount(section), 0);
    const bool open = probe.reportView->isExpanded(section);
    doubleClick(probe.reportView, section);
    EXPECT_NE(probe.reportView->isExpanded(section), open);
    delete other;
    delete first.data();
}

// The two windows end differently on Esc: the view window is destroyed, which happens through the
// event loop and has to be waited for, while the other is only hidden and its pointer stays
// usable.
TEST_F(WindowOnPlacedMap, EscClosesTheViewAndWhereUsedWindows)
{
    QPointer<ViewWindow> view = form.showOnView(lineWithText("(X:100,Y:100) Объект"));
    ASSERT_NE(view, nullptr);
    // The key is sent only once the window is active, because a shortcut does not fire in an
    // inactive window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.data()));
    QTest::keyClick(view->canvas()->viewport(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); })) << "closed and gone";

    WhereUsedWindow *whereUsed = form.showWhereUsed();
    ASSERT_TRUE(QTest::qWaitForWindowActive(whereUsed));
    whereUsed->queryEdit()->setFocus();
    QTest::keyClick(whereUsed->queryEdit(), Qt::Key_Escape);
    EXPECT_FALSE(whereUsed->isVisible());
    // Lets any work that opening the window has started come to its end before the form is
    // destroyed.
    probe.waitIdle();
}

// A view window and "Где используется" belong to the report shown: the report of another map
// closes the one and makes the other search again, in that map.
TEST_F(WindowOnPlacedMap, AnotherMapsReportClosesItsViewsAndSearchesThatMap)
{
    QPointer<ViewWindow> view = form.showOnView(lineWithText("(X:100,Y:100) Объект"));
    ASSERT_NE(view, nullptr);
    WhereUsedWindow *whereUsed = form.showWhereUsed();
    whereUsed->findPart();
    ASSERT_TRUE(probe.waitIdle()); // the signal index of this map is built, and searched
    const int usesHere = whereUsed->model()->rowCount();
    ASSERT_GT(usesHere, 0);

    const QString doors = dir.filePath(QStringLiteral("doors.conf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(APP_FIXTURES "/doors.conf"), doors));
    // A session of its own works out the expected number of uses in the second map, with the same
    // empty search by part, so the expectation does not come from the window under test.
    mapanalyzer::AnalysisSession alone;
    ASSERT_TRUE(alone.rebuildSignalIndex(doors.toStdString()));
    const auto usesThere = static_cast<int>(mapanalyzer::findSignalUses(*alone.signalIndex(), "", mapanalyzer::SignalMatch::Part).size());
    // If both maps had the same number of uses, the wait below would be met by the old rows and
    // prove nothing.
    ASSERT_NE(usesThere, usesHere);

    probe.run(doors);
    EXPECT_TRUE(view.isNull()) << "closed with the report it was opened on";
    // The view window is already gone when the run returns, but the new search needs an index
    // built in the background. So the row count is polled, together with the form being idle.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.busy() && whereUsed->model()->rowCount() == usesThere; }))
        << whereUsed->model()->rowCount() << " uses listed";
}

TEST_F(WindowOnPlacedMap, ViewWindowButtonsKeepRoomForTheirTextAtTheSmallestSize)
{
    ViewWindow *window = form.showOnView(lineWithText("(X:100,Y:100) Объект"));
    ASSERT_NE(window, nullptr);
    // Qt does not let a window shrink below its minimum size, so asking for 1 × 1 brings it to the
    // smallest size its layout permits.
    window->resize(1, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();
    const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 3);
    for (QPushButton *button : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_GE(button->width(), button->sizeHint().width());
        // The text needs at least 16 pixels to spare across both sides: a text 80 pixels wide
        // calls for a contents width of 96 or more.
        EXPECT_GE(button->contentsRect().width() - button->fontMetrics().horizontalAdvance(button->text()), 16);
        for (QPushButton *other : buttons)
            if (other != button)
                EXPECT_FALSE(button->geometry().intersects(other->geometry()));
    }
    delete window;
}

TEST_F(WindowOnPlacedMap, ExportsThePictureAsPngAndSvg)
{
    ViewWindow *window = form.showOnView(lineWithText("(X:100,Y:100) Объект"));
    ASSERT_NE(window, nullptr);
    const QString png = dir.filePath(QStringLiteral("вид.png"));
    const QString svg = dir.filePath(QStringLiteral("вид.svg"));
    ASSERT_TRUE(window->savePng(png));
    ASSERT_TRUE(window->saveSvg(svg));
    EXPECT_EQ(QImage(png).size(), window->exportSize());
    QFile written(svg);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Compares the file byte for byte with a second rendering, so svgOf must give the same output
    // each time for the same picture.
    EXPECT_EQ(written.readAll(), svgOf(window->scene()->picture()));
    // A folder that does not exist: refused, and nothing left behind.
    EXPECT_FALSE(window->savePng(dir.filePath(QStringLiteral("нет/вид.png"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("нет"))));
    delete window;
}

// The picture's save dialog opens where a picture was saved last, not in the working folder.
TEST_F(WindowOnPlacedMap, ThePictureDialogOpensInTheFolderUsedLast)
{
    // The remembered folder outlives the process, so a value from an earlier run is cleared before
    // the first dialog opens. The temporary QSettings writes the change out when it is destroyed
    // at the end of the statement.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("mapanalyzer"), QStringLiteral("mapanalyzer")).clear();
    ViewWindow *window = form.showOnView(lineWithText("(X:100,Y:100) Объект"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pictures")));
    const QString pictures = QDir(dir.filePath(QStringLiteral("pictures"))).absolutePath();
    std::vector<QString> offered;
    // Saves once through the real dialog: the click blocks while the dialog is open, and the
    // handler meanwhile notes the folder offered, picks the file and accepts. Both file names are
    // new, so no question about replacing comes up.
    const auto save = [&](const QString &file) {
        WithModalDialogs([&] { window->findChild<QPushButton *>(QStringLiteral("pngButton"))->click(); },
                         [&](QDialog *dialog) {
                             auto *files = qobject_cast<QFileDialog *>(dialog);
                             ASSERT_NE(files, nullptr);
                             offered.push_back(files->directory().absolutePath());
                             files->selectFile(file);
                             // accept() is protected in QFileDialog, so it is called by name
                             // through the meta-object.
                             QMetaObject::invokeMethod(files, "accept");
                         });
    };
    save(pictures + QStringLiteral("/first.png"));
    save(pictures + QStringLiteral("/second.png"));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_NE(offered[0], pictures);
    EXPECT_EQ(offered[1], pictures);
    EXPECT_TRUE(QFile::exists(pictures + QStringLiteral("/second.png")));
    delete window;
}

TEST_F(WindowOnPlacedMap, WheelZoomsAndFitReturns)
{
    ViewWindow *window = form.showOnView(lineWithText("(X:100,Y:100) Объект"));
    ASSERT_NE(window, nullptr);
    // The fitted scale depends on the size of the viewport, so it is read only after the window
    // has been exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ViewCanvas *canvas = window->canvas();
    const double fitted = canvas->transform().m11();
    const QPointF centre = canvas->viewport()->rect().center();
    // A wheel notch is 120 units of angle, so 240 stands for two notches. Each multiplies the
    // scale by 1.25, together 1.5625: a fitted scale of 0.8 becomes 1.25.
    QWheelEvent wheel(centre, canvas->viewport()->mapToGlobal(centre), {}, QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas->viewport(), &wheel);
    EXPECT_NEAR(canvas->transform().m11(), fitted * 1.25 * 1.25, fitted * 1e-6);
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("fitButton")), Qt::LeftButton);
    EXPECT_NEAR(canvas->transform().m11(), fitted, fitted * 1e-6);
    delete window;
}

TEST_F(WindowOnPlacedMap, MenuOffersViewAndWhereUsedWhereTheLineAllows)
{
    struct MenuCase {
        const char *line;
        bool showOnView;
        const char *whereUsed;
    };
    // The tag is offered by name only where the line has a single one. The stack at 100, 100 holds
    // two primitives with different tags, so its entry stays general, as it does for the section.
    // Without places the first entry is disabled, not left out.
    const MenuCase cases[] = {
        {"DA.Дверь.1", true, "Где используется «DA.Дверь.1»"},
        {"(X:100,Y:100) Объект", true, "Где используется…"},
        {"Тип - Дверь. Тег - DA.Дверь.2", true, "Где используется «DA.Дверь.2»"},
        {"Примитивы на карте", false, "Где используется…"},
    };
    for (const MenuCase &c : cases) {
        SCOPED_TRACE(c.line);
        // A new menu for each case, because addViewActions adds to what the menu already holds and
        // the count of two would no longer fit.
        QMenu menu;
        form.addViewActions(menu, lineWithText(c.line));
        ASSERT_EQ(menu.actions().size(), 2);
        EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Показать на виде"));
        EXPECT_EQ(menu.actions()[0]->isEnabled(), c.showOnView);
        EXPECT_EQ(menu.actions()[1]->text(), QString::fromUtf8(c.whereUsed));
    }
}

TEST_F(WindowOnPlacedMap, WhereUsedListsTheTagsPrimitivesAndShowsOneOnItsView)
{
    // Running the analysis does not build the signal index; the first search that needs it does.
    ASSERT_EQ(form.session().signalIndex(), nullptr);
    WhereUsedWindow *whereUsed = form.showWhereUsed(QStringLiteral("DA.Дверь.1"));
    // Built when first needed, off the window's thread; the search is repeated when it is there.
    const WhereUsedModel *rows = whereUsed->model();
    EXPECT_EQ(rows->rowCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.session().signalIndex() != nullptr && rows->rowCount() > 0; }, 10000));
    const auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < WhereUsedModel::ColumnCount; ++c)
            cells << rows->index(r, c).data().toString();
        return cells.join(QLatin1Char('|'));
    };
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(row(0), QStringLiteral("DA.Дверь.1|Объект|Дверь|D1|100|100|4"));
    EXPECT_EQ(row(1), QStringLiteral("DA.Дверь.1|Объект : Этаж 1|Дискр2.(Пожар)|L1|20|20|9"));

    // Return starts a search by part that ignores case: the lower-case "дверь." is found in
    // "DA.Дверь.1", and four rows come back where the exact tag gave two.
    whereUsed->queryEdit()->setText(QStringLiteral("дверь."));
    QTest::keyClick(whereUsed->queryEdit(), Qt::Key_Return);
    EXPECT_EQ(rows->rowCount(), 4);

    // Brings back the two rows of the exact tag, so that row 1 is again L1 on the sub-view when it
    // is double-clicked.
    whereUsed->findTag(QStringLiteral("DA.Дверь.1"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(whereUsed));
    doubleClick(whereUsed->table(), rows->index(1, 1));
    ViewWindow *shown = nullptr;
    for (ViewWindow *w : form.findChildren<ViewWindow *>())
        if (w->isVisible())
            shown = w;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Вид — Объект : Этаж 1"));
    EXPECT_EQ(shown->scene()->picture().highlightedCount, 1);
}

// The empty search lists every primitive; one bound to two tags has a row for each, and the
// summary counts it once, as the report does.
TEST(WhereUsedCount, CountsPrimitivesOnceAsTheReportDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("map.conf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // C1 carries two tags in its DSetJSON and D1 an empty one, so the map has two primitives but
    // more than two rows in the empty search.
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<Configuration>
  <Container id="V0" title="Объект">
    <Object id="C1" type="816730F1-500D-4005-99ED-137C51B56726" subtype="A967DC83-AB0A-4356-ADC7-57B62EE8E696"><Origin x="10" y="10"/><DSetJSON>Tag1|:|DA.Вызов.Кн1|,|Tag2|:|DA.Вызов.Кн2</DSetJSON></Object>
    <Object id="D1" type="9E8AE376-3FB7-489B-B82C-3CCF659BD11C"><Origin x="100" y="100"/><Tag></Tag></Object>
  </Container>
</Configuration>
)");
    // Closing writes out what is still buffered, so that the run reads the whole map.
    file.close();
    MainWindow form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    WindowProbe probe{form};
    probe.run(path);
    ASSERT_EQ(probe.primitiveCount->text(), QStringLiteral("2"));
    WhereUsedWindow *whereUsed = form.showWhereUsed();
    whereUsed->findPart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return whereUsed->model()->rowCount() > 0; }, 10000));
    const int rows = whereUsed->model()->rowCount();
    EXPECT_GT(rows, 2) << "a row for each of C1's tags";
    EXPECT_EQ(whereUsed->model()->primitiveCount(), 2);
    EXPECT_EQ(whereUsed->summary()->text(), QStringLiteral("Примитивов: 2, строк: %1 (теги, содержащие «»)").arg(rows));
    probe.waitIdle();
}

// A view of a hundred thousand primitives opens and paints them all, its findings highlighted.
// How long that takes, windowbench measures.
TEST(LargeView, OpensAndPaintsEveryPrimitive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("map.conf"));
    {
        // The inner block closes the file, and so flushes it, before the session opens the same
        // path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        mapanalyzer::mapgen::MapGenParams params;
        params.primitives = 100000;
        // One view and no nesting put all the primitives on view 0, the one whose count is checked
        // below.
        params.views = 1;
        params.nesting = 0;
        mapanalyzer::mapgen::writeMap(params, [&](std::string_view piece) {
            file.write(piece.data(), static_cast<qint64>(piece.size()));
        });
    }
    mapanalyzer::AnalysisSession session{mapanalyzer::RunOptions{.writeRepairs = false}};
    const mapanalyzer::RunResult result = session.run(path.toStdString());
    ASSERT_TRUE(result.completed()) << result.error;
    ASSERT_EQ(result.snapshot->viewCount(), 1u);
    ASSERT_EQ(result.snapshot->primitiveCount(0), 100000u);
    std::vector<FindingLocation> highlighted;
    for (const Finding &f : result.findings)
        if (f.rule == &kStackedPrimitivesRule && highlighted.size() < 50)
            highlighted.insert(highlighted.end(), f.locations.begin(), f.locations.end());
    ASSERT_FALSE(highlighted.empty());

    ViewWindow window(result.snapshot, highlighted, QStringLiteral("много"), QStringLiteral("map.conf"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // repaint() paints before it returns, whereas update() would only schedule it, so the painting
    // of all the items is part of the test.
    window.canvas()->viewport()->repaint();
    EXPECT_EQ(window.scene()->picture().items.size(), 100000u);
    EXPECT_GT(window.scene()->picture().highlightedCount, 0);
}

} // namespace

} // namespace mapanalyzer
