// Findings seen on their view, and where a tag is used: the picture of a small map's view
// with the named primitives highlighted, its SVG, and the window's ways to get there.
#include "MainWindow.h"
#include "ModalDialogs.h"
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
#include "session/AnalysisSession.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QFile>
#include <QImage>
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

#include <set>
#include <string>
#include <vector>

namespace {

using mapanalyzer::Finding;
using mapanalyzer::FindingLocation;
using mapanalyzer::FindingRule;

// A double-click as a hand makes it: the item view acts only on the item pressed first.
void doubleClick(QAbstractItemView *view, const QModelIndex &index)
{
    view->scrollTo(index); // expands the parents; the rows are laid out anew later
    QApplication::processEvents();
    const QPoint at = view->visualRect(index).center();
    ASSERT_EQ(view->indexAt(at), index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

bool isHighlight(QColor c)
{
    return c.red() > 200 && c.green() < 120 && c.blue() < 120;
}

bool isBadge(QColor c)
{
    return c.blue() > 130 && c.red() < 70 && c.green() < 100;
}

class PlacedMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("map.conf"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(APP_FIXTURES "/placed.conf"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    QTemporaryDir dir;
    QString path;
};

class ViewPictureOfFindings : public PlacedMap {
protected:
    void SetUp() override
    {
        PlacedMap::SetUp();
        result = session.run(path.toStdString());
        ASSERT_TRUE(result.completed()) << result.error;
    }

    std::vector<FindingLocation> locationsOf(FindingRule rule) const
    {
        std::vector<FindingLocation> out;
        for (const Finding &f : result.findings)
            if (f.rule == rule)
                out.insert(out.end(), f.locations.begin(), f.locations.end());
        return out;
    }

    ViewPicture pictureOf(const std::vector<FindingLocation> &highlighted) const
    {
        const auto view = result.snapshot->findView("Объект");
        EXPECT_TRUE(view);
        return makeViewPicture(*result.snapshot, view.value_or(0), highlighted, QStringLiteral("map.conf"));
    }

    mapanalyzer::AnalysisSession session{mapanalyzer::RunOptions{.writeRepairs = false}};
    mapanalyzer::RunResult result;
};

QString objectIdOf(const PictureItem &item)
{
    const qsizetype at = item.details.indexOf(QStringLiteral("ObjectID: "));
    return item.details.mid(at + 10).section(QLatin1Char(' '), 0, 0);
}

struct HighlightCase {
    const char *name;
    FindingRule rule;
    std::set<QString> highlighted; // object ids on the root view
};

TEST_F(ViewPictureOfFindings, HighlightsTheNamedPrimitivesAndNothingElse)
{
    const HighlightCase cases[] = {
        {"stacked pair", FindingRule::StackedPrimitives, {QStringLiteral("D1"), QStringLiteral("D2")}},
        {"tag shared with another view", FindingRule::DuplicateTag, {QStringLiteral("D1")}},
    };
    for (const HighlightCase &c : cases) {
        SCOPED_TRACE(c.name);
        ViewScene scene(pictureOf(locationsOf(c.rule)));
        const ViewPicture &picture = scene.picture();
        const QSize size(640, 480);
        const QImage image = scene.renderImage(size);
        const QTransform toImage = ViewScene::imageTransform(picture.bounds, size);

        std::set<QString> seen;
        QRegion allowed;
        for (const PictureItem &item : picture.items) {
            const QPoint centre = toImage.map(item.box.center()).toPoint();
            EXPECT_EQ(isHighlight(image.pixelColor(centre)), item.highlighted) << objectIdOf(item).toStdString();
            if (item.highlighted) {
                seen.insert(objectIdOf(item));
                allowed += toImage.mapRect(item.box | picture.ringBox(item)).toAlignedRect().adjusted(-2, -2, 2, 2);
            }
        }
        EXPECT_EQ(seen, c.highlighted);
        int stray = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                stray += isHighlight(image.pixelColor(x, y)) && !allowed.contains(QPoint(x, y));
        EXPECT_EQ(stray, 0) << "highlight colour outside the highlighted primitives";
    }
}

TEST_F(ViewPictureOfFindings, StackShowsItsCountOnABadge)
{
    ViewScene scene(pictureOf({}));
    const ViewPicture &picture = scene.picture();
    ASSERT_EQ(picture.stacks.size(), 1u);
    EXPECT_EQ(picture.stacks[0].at, QPointF(100, 100));
    EXPECT_EQ(picture.stacks[0].count, 2);
    // The two are not drawn as one: the second stands shifted from the first.
    std::vector<QPointF> corners;
    for (const PictureItem &item : picture.items)
        if (item.at == QPointF(100, 100))
            corners.push_back(item.marker ? item.box.center() : item.box.topLeft());
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_NE(corners[0], corners[1]);

    const QSize size(640, 480);
    const QImage image = scene.renderImage(size);
    const QRect badge = ViewScene::imageTransform(picture.bounds, size).mapRect(picture.badgeBox(picture.stacks[0])).toRect();
    int badgePixels = 0;
    for (int y = badge.top(); y <= badge.bottom(); ++y)
        for (int x = badge.left(); x <= badge.right(); ++x)
            badgePixels += isBadge(image.pixelColor(x, y));
    EXPECT_GT(badgePixels, badge.width() * badge.height() / 4);
}

TEST_F(ViewPictureOfFindings, SvgIsWellFormedAndTitlesTheHighlighted)
{
    const QByteArray svg = svgOf(pictureOf(locationsOf(FindingRule::StackedPrimitives)));
    QXmlStreamReader xml(svg);
    QStringList highlightTitles;
    QStringList allTitles;
    int depthInHighlight = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (depthInHighlight > 0 || xml.attributes().value(QLatin1String("id")) == QLatin1String("highlight"))
                ++depthInHighlight;
            if (xml.name() == QLatin1String("title")) {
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
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    ASSERT_EQ(highlightTitles.size(), 2) << highlightTitles.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(highlightTitles.filter(QStringLiteral("ObjectID: D1 ")).size() == 1);
    EXPECT_TRUE(highlightTitles.filter(QStringLiteral("ObjectID: D2 ")).size() == 1);
    // Markup in a tag reaches the reader as the text it was.
    EXPECT_EQ(allTitles.filter(QStringLiteral("DA.<&>\"'")).size(), 1) << allTitles.join(QLatin1Char('|')).toStdString();
}

class WindowOnPlacedMap : public PlacedMap {
protected:
    void SetUp() override
    {
        PlacedMap::SetUp();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        probe.run(path);
        model = static_cast<ReportTreeModel *>(probe.tv1->model());
    }

    QModelIndex lineWithText(const std::string &text) const
    {
        return model->indexOf(findNodeText(model->tree(), text));
    }

    static mapanalyzer::ReportTree::NodeId findNodeText(const mapanalyzer::ReportTree &tree, const std::string &text)
    {
        for (auto n : tree.preorder())
            if (tree.text(n) == text)
                return n;
        return mapanalyzer::ReportTree::kNone;
    }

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
    const OpenCase cases[] = {
        {"(X:100,Y:100) Объект", "Вид — Объект", 2, 1},
        {"DA.Дверь.1", "Вид — Объект", 1, 2},
        {"Объект с подвидом Этаж 1", "Вид — Объект", 0, 2},
    };
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.line);
        doubleClick(probe.tv1, lineWithText(c.line));
        auto *window = form.findChild<ViewWindow *>(QStringLiteral("viewWindow"));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(window->scene()->picture().highlightedCount, c.highlighted);
        EXPECT_EQ(window->findChild<QComboBox *>(QStringLiteral("viewChoice"))->count(), c.views);
        delete window;
    }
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
    EXPECT_EQ(written.readAll(), svgOf(window->scene()->picture()));
    // A folder that does not exist: refused, and nothing left behind.
    EXPECT_FALSE(window->savePng(dir.filePath(QStringLiteral("нет/вид.png"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("нет"))));
    delete window;
}

// The picture's save dialog opens where a picture was saved last, not in the working folder.
TEST_F(WindowOnPlacedMap, ThePictureDialogOpensInTheFolderUsedLast)
{
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("mapanalyzer"), QStringLiteral("mapanalyzer")).clear();
    ViewWindow *window = form.showOnView(lineWithText("(X:100,Y:100) Объект"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pictures")));
    const QString pictures = QDir(dir.filePath(QStringLiteral("pictures"))).absolutePath();
    std::vector<QString> offered;
    const auto save = [&](const QString &file) {
        WithModalDialogs([&] { window->findChild<QPushButton *>(QStringLiteral("pngButton"))->click(); },
                         [&](QDialog *dialog) {
                             auto *files = qobject_cast<QFileDialog *>(dialog);
                             ASSERT_NE(files, nullptr);
                             offered.push_back(files->directory().absolutePath());
                             files->selectFile(file);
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ViewCanvas *canvas = window->canvas();
    const double fitted = canvas->transform().m11();
    const QPointF centre = canvas->viewport()->rect().center();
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
    const MenuCase cases[] = {
        {"DA.Дверь.1", true, "Где используется «DA.Дверь.1»"},
        {"(X:100,Y:100) Объект", true, "Где используется…"},
        {"Тип - Дверь. Тег - DA.Дверь.2", true, "Где используется «DA.Дверь.2»"},
        {"Примитивы на карте", false, "Где используется…"},
    };
    for (const MenuCase &c : cases) {
        SCOPED_TRACE(c.line);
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

    whereUsed->queryEdit()->setText(QStringLiteral("дверь."));
    QTest::keyClick(whereUsed->queryEdit(), Qt::Key_Return);
    EXPECT_EQ(rows->rowCount(), 4);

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

} // namespace
