/*
 * Checks how report nodes reach the clipboard as indented text, and how a subtree is opened and
 * the tree closed. The copy cases are data: paths of node texts from a root down, the action to
 * trigger and the text expected. The fixture turns the paths into a selection, the action copies
 * from it and the test compares the clipboard. A run on doors.conf has to come first, because the
 * paths name nodes of its report.
 */
#include "ShownWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

namespace mapanalyzer {

namespace {

const QStringList kDoor = {"Примитивы на карте", "Дискретные датчики - 3", "Дверь - 3"};
// Built from kDoor, which must stay above: objects of one file are initialised in the order of
// their definitions.
const QStringList kDoorUnbound = kDoor + QStringList{"Не привязанны к тегам (на видах):"};
const QStringList kUnboundTags = {"Обнаруженные неточности", "Непривязанные теги - 1 (следует исправить в SCADA)"};
const QStringList kUnlinked = {"Обнаруженные неточности", "Отстутвие связей между Видами - 1 (следует исправить в SCADA)"};
const QStringList kSharedTag = kDoor + QStringList{"Дублирование тегов (по видам):", "Тег - DA.Дверь.1"};

// Blanks count from the copied node, not from the root: the door node sits two levels down in the
// report yet starts at column 0.
const char *const kDoorText = "Дверь - 3\n"
                              "  Не привязанны к тегам (на видах):\n"
                              "    1 Объект : Этаж 1\n"
                              "  Дублирование тегов (по видам):\n"
                              "    Тег - DA.Дверь.1\n"
                              "      1 Объект : Этаж 1\n"
                              "      2 Объект : Этаж 1\n";

struct Copied {
    const char *what;
    std::vector<QStringList> selected; // in the order they are picked
    const char *action;                // the window's action that copies
    const char *text;
};

// copyBranch counts from the root instead: the tag node has four ancestors, so it stands after 4 *
// 2 = 8 blanks. Siblings of those ancestors stay out.
const Copied kCopies[] = {
    {"a node with its subtree, two blanks a level", {kDoor}, "copyNodes", kDoorText},
    {"a node below another selected one comes once", {kDoorUnbound, kDoor}, "copyNodes", kDoorText},
    {"several nodes in report order, not picking order",
     {kUnlinked, kUnboundTags},
     "copyNodes",
     "Непривязанные теги - 1 (следует исправить в SCADA)\n"
     "  Объект : Этаж 1\n"
     "    Дверь\n"
     "Отстутвие связей между Видами - 1 (следует исправить в SCADA)\n"
     "  Объект с подвидом Этаж 1\n"},
    {"a leaf", {kUnlinked + QStringList{"Объект с подвидом Этаж 1"}}, "copyNodes", "Объект с подвидом Этаж 1\n"},
    {"a branch: the node below its ancestors",
     {kSharedTag},
     "copyBranch",
     "Примитивы на карте\n"
     "  Дискретные датчики - 3\n"
     "    Дверь - 3\n"
     "      Дублирование тегов (по видам):\n"
     "        Тег - DA.Дверь.1\n"
     "          1 Объект : Этаж 1\n"
     "          2 Объект : Этаж 1\n"},
};

class ReportCopy : public ShownWindow {
protected:
    void select(const std::vector<QStringList> &paths)
    {
        QItemSelectionModel *selection = probe.reportView->selectionModel();
        // Select below only adds, so that several paths pile up; the previous call's picks have to
        // go first.
        selection->clearSelection();
        for (const QStringList &path : paths)
            selection->select(row(path), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

TEST_F(ReportCopy, SelectedNodesComeWithEverythingBelowThem)
{
    runQuietly(mapFrom("doors.conf"));
    // Checked on its own, since select() works on the selection model and bypasses the view's
    // mode.
    EXPECT_EQ(probe.reportView->selectionMode(), QAbstractItemView::ExtendedSelection);
    for (const Copied &c : kCopies) {
        SCOPED_TRACE(c.what);
        // The first two cases expect the same text; without this the second could pass on what the
        // first left.
        QApplication::clipboard()->clear();
        select(c.selected);
        action(c.action)->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(c.text));
    }
}

// Ctrl+C belongs to the tree: in the path box it still copies the path.
TEST_F(ReportCopy, CtrlCCopiesTheTreeOnlyWhereTheTreeHasTheFocus)
{
    const QString path = mapFrom("doors.conf");
    runQuietly(path);
    select({kDoor});
    probe.reportView->setFocus();
    QTest::keyClick(probe.reportView, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(kDoorText));

    probe.mapPathEdit->setFocus();
    // A line edit copies only selected text; with none selected the clipboard would still hold the
    // tree's text.
    probe.mapPathEdit->selectAll();
    QTest::keyClick(probe.mapPathEdit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), path);
}

TEST_F(ReportCopy, ExpandAllBelowOpensTheWholeSubtreeAndCollapseAllClosesEverything)
{
    runQuietly(mapFrom("doors.conf"));
    probe.reportView->setCurrentIndex(row(kDoor));
    action("expandBelow")->trigger();
    for (const QStringList &path : {kDoor, kDoorUnbound, kSharedTag})
        EXPECT_TRUE(probe.reportView->isExpanded(row(path))) << path.join(" / ").toStdString();
    EXPECT_FALSE(probe.reportView->isExpanded(row({"Используемые скрипты в Текстовое поле"}))) << "only below the node";

    action("collapseAll")->trigger();
    // isExpanded tells a node's own state even under a closed ancestor, so kDoor must really be
    // closed, not just hidden.
    for (const QStringList &path : {kDoor, QStringList{"Примитивы на карте"}, QStringList{"Обнаруженные неточности"}})
        EXPECT_FALSE(probe.reportView->isExpanded(row(path))) << path.join(" / ").toStdString();
}

} // namespace

} // namespace mapanalyzer
