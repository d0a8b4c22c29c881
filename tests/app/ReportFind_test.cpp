/*
 * Drives the report's search bar with keys, as a user would, and reads the result back from the
 * tree, the match counter and the current node. Each test starts from a finished run on
 * doors.conf, whose report holds the needle "дверь.1" in two nodes. A search filters the tree and
 * selects the first match, keys step through the matches, and Esc, an empty text or a new run
 * brings a full tree back. The expansion the user had must survive the filtering.
 */
#include "ShownWindow.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

namespace mapanalyzer {

namespace {

class ReportFind : public ShownWindow {
protected:
    void SetUp() override
    {
        // An override replaces the base SetUp, so it is called here, and before the run that
        // relies on the fixture.
        ShownWindow::SetUp();
        runQuietly(mapFrom("doors.conf"));
    }
    // The bar and its parts are found by object name, hidden or not; a name changed in the window
    // has to change here too.
    QWidget *bar() const { return form.findChild<QWidget *>(QStringLiteral("findBar")); }
    QLineEdit *findText() const { return form.findChild<QLineEdit *>(QStringLiteral("findText")); }
    QString countText() const { return form.findChild<QLabel *>(QStringLiteral("findCount"))->text(); }
    QString current() const { return probe.reportView->currentIndex().data().toString(); }

    void find(const QString &text)
    {
        QTest::keyClick(probe.reportView, Qt::Key_F, Qt::ControlModifier);
        // A failed ASSERT leaves only find(), not the calling test. Later calls send Ctrl+F while
        // the bar is already open, and it has to stay open.
        ASSERT_TRUE(bar()->isVisible());
        // setText emits textChanged but not textEdited, so a search hooked to typing alone would
        // not start here.
        findText()->setText(text);
    }
};

// Matches and their ancestors, opened; everything else gone.
const std::vector<std::string> kDoorOneShown = {
    "Примитивы на карте [+]",
    "  Дискретные датчики - 3 [+]",
    "    Дверь - 3 [+]",
    "      Дублирование тегов (по видам): [+]",
    "        Тег - DA.Дверь.1",
    "Обнаруженные неточности [+]",
    "  Дублирование тегов - 2 (следует уточнить в SCADA) [+]",
    "    DA.Дверь.1",
};

TEST_F(ReportFind, FiltersToMatchesAndAncestorsWhateverTheLetterCase)
{
    EXPECT_FALSE(bar()->isVisible()) << "hidden until asked for";
    // The needles mix the case of Latin and Cyrillic letters, so folding ASCII alone would not do.
    for (const char *needle : {"дверь.1", "ДВЕРЬ.1", "Da.ДвЕрЬ.1", "DA.Дверь.1"}) {
        SCOPED_TRACE(needle);
        find(QString::fromUtf8(needle));
        EXPECT_EQ(probe.shownTree(), kDoorOneShown);
        // Eight rows are shown but only two hold the needle; the six ancestors do not count.
        EXPECT_EQ(countText(), QStringLiteral("1 из 2"));
        EXPECT_EQ(current(), QStringLiteral("Тег - DA.Дверь.1")) << "the first match is selected";
        EXPECT_TRUE(findText()->hasFocus());
    }
}

TEST_F(ReportFind, OnlyMatchesAreHighlighted)
{
    find(QStringLiteral("дверь.1"));
    // Looked up after find(), as filtering changes the rows of the view's model.
    const QModelIndex match = row({"Обнаруженные неточности", "Дублирование тегов - 2 (следует уточнить в SCADA)", "DA.Дверь.1"});
    EXPECT_TRUE(match.data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(match.parent().data(Qt::BackgroundRole).isValid()) << "an ancestor is only a way to a match";
}

TEST_F(ReportFind, NothingFoundEmptiesTheTreeAndSaysSo)
{
    find(QStringLiteral("нет такого текста"));
    // Ancestors stay only for the sake of a match, so without one even the top level is empty.
    EXPECT_EQ(probe.reportView->model()->rowCount(), 0);
    EXPECT_EQ(countText(), QStringLiteral("нет совпадений"));
}

TEST_F(ReportFind, EnterAndF3StepForwardShiftF3BackRoundTheEnds)
{
    find(QStringLiteral("дверь.1"));
    struct Step {
        QWidget *to;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *lands;
        const char *count;
    };
    // Each step goes on from where the one before landed, starting at match 1: 2, round the end to
    // 1, back round to 2, 1, and round to 2 again. Moving a row changes what the later ones must
    // expect.
    const Step steps[] = {
        {findText(), Qt::Key_Return, Qt::NoModifier, "DA.Дверь.1", "2 из 2"},
        {findText(), Qt::Key_F3, Qt::NoModifier, "Тег - DA.Дверь.1", "1 из 2"},
        {findText(), Qt::Key_F3, Qt::ShiftModifier, "DA.Дверь.1", "2 из 2"},
        {probe.reportView, Qt::Key_F3, Qt::ShiftModifier, "Тег - DA.Дверь.1", "1 из 2"},
        {findText(), Qt::Key_Return, Qt::ShiftModifier, "DA.Дверь.1", "2 из 2"},
    };
    for (const Step &s : steps) {
        QTest::keyClick(s.to, static_cast<Qt::Key>(s.key), s.modifiers);
        EXPECT_EQ(current(), QString::fromUtf8(s.lands));
        EXPECT_EQ(countText(), QString::fromUtf8(s.count));
    }
}

TEST_F(ReportFind, EscClosesAndBringsBackTheFullTreeAsTheUserHadOpenedItKeepingTheFoundNodeInSight)
{
    // The user's own expansion, unlike the report's: one node more open, one root closed.
    probe.reportView->expand(row({"Примитивы на карте", "Дискретные датчики - 3"}));
    probe.reportView->collapse(row({"Обнаруженные неточности"}));
    const auto before = probe.shownTree();

    find(QStringLiteral("дверь.1"));
    // If the filter changed nothing, the comparisons with before further down would prove nothing.
    ASSERT_NE(probe.shownTree(), before);
    QTest::keyClick(findText(), Qt::Key_F3); // the match under the root the user closed
    ASSERT_EQ(current(), QStringLiteral("DA.Дверь.1"));
    QTest::keyClick(findText(), Qt::Key_Escape);
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_TRUE(probe.reportView->hasFocus());
    EXPECT_EQ(current(), QStringLiteral("DA.Дверь.1")) << "the found node stays current";
    const QModelIndex found = probe.reportView->currentIndex();
    // Being partly in sight is enough. A row under a closed ancestor has an empty rectangle, which
    // intersects nothing.
    EXPECT_TRUE(probe.reportView->viewport()->rect().intersects(probe.reportView->visualRect(found))) << "and in sight";
    for (QModelIndex up = found.parent(); up.isValid(); up = up.parent())
        EXPECT_TRUE(probe.reportView->isExpanded(up)) << up.data().toString().toStdString();
    // Beside the way to it (all closed before), the tree is as the user had it.
    for (QModelIndex up = found.parent(); up.isValid(); up = up.parent())
        probe.reportView->collapse(up);
    EXPECT_EQ(probe.shownTree(), before);

    find(QString()); // opened again with nothing to look for: the full tree, as it was
    EXPECT_EQ(probe.shownTree(), before);
    // Here the bar stays open: emptying the text must restore the expansion without Esc.
    findText()->setText(QStringLiteral("Табло"));
    findText()->clear();
    EXPECT_EQ(probe.shownTree(), before) << "clearing the text brings the expansion back";
}

TEST_F(ReportFind, ARunClosesTheSearchAndShowsTheNewReportWhole)
{
    find(QStringLiteral("дверь.1"));
    const QString other = mapFrom("duplicate_ids.conf", QStringLiteral("other.conf"));
    runQuietly(other);
    EXPECT_FALSE(bar()->isVisible());
    // A second engine reads the same map, so the expected lines do not come from the window under
    // test.
    mapanalyzer::AnalysisSession engine;
    EXPECT_EQ(probe.shownTree(), ReportLines(engine.run(other.toStdString()).tree));
}

} // namespace

} // namespace mapanalyzer
