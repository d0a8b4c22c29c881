/*
 * Drives the main window through its own widgets and turns a report tree into text lines that
 * tests can compare. The constructor looks up the controls once by object name; run and click then
 * send mouse clicks and wait for the window to stop being busy, after which the tree and the log
 * can be read. The window's tree and the engine's tree go through the same line format, so equal
 * trees give equal vectors.
 */
#include "WindowProbe.h"

#include "MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <stdexcept>

namespace mapanalyzer {

namespace {

template <class T>
T *control(MainWindow &form, const char *name)
{
    // The widget class is part of the search: a child with the right name but another class counts
    // as missing and throws, so no null pointer reaches a test.
    T *found = form.findChild<T *>(QLatin1String(name));
    if (!found)
        throw std::runtime_error(std::string("window has no control ") + name);
    return found;
}

std::string line(int depth, const QString &text, bool expanded)
{
    return std::string(static_cast<std::size_t>(depth) * 2, ' ') + text.toStdString() + (expanded ? " [+]" : "");
}

void addRows(const QTreeView &view, const QModelIndex &parent, int depth, std::vector<std::string> &out)
{
    const QAbstractItemModel *model = view.model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        out.push_back(line(depth, index.data().toString(), view.isExpanded(index)));
        addRows(view, index, depth + 1, out);
    }
}

void addNodes(const mapanalyzer::ReportTree &tree, mapanalyzer::ReportTree::NodeId parent, int depth,
              std::vector<std::string> &out)
{
    // kNone plays two parts: as the parent it asks for the top-level nodes, as a node it ends the
    // row of siblings.
    for (auto node = tree.firstChild(parent); node != mapanalyzer::ReportTree::kNone; node = tree.nextSibling(node)) {
        out.push_back(line(depth, QString::fromUtf8(tree.text(node)), tree.expanded(node)));
        addNodes(tree, node, depth + 1, out);
    }
}

} // namespace

WindowProbe::WindowProbe(MainWindow &f)
    : form(f),
      mapPathEdit(control<QLineEdit>(f, "edtf1")),
      fixIdsButton(control<QPushButton>(f, "btnFIXMap")),
      runButton(control<QPushButton>(f, "btn3")),
      signalsButton(control<QPushButton>(f, "btnOPCSignal")),
      mapPathCaption(control<QLabel>(f, "lbl1")),
      primitivesCaption(control<QLabel>(f, "lbl2")),
      unboundCaption(control<QLabel>(f, "lbl3")),
      primitiveCount(control<QLabel>(f, "lblCount")),
      unboundCount(control<QLabel>(f, "lblNilTag")),
      reportView(control<QTreeView>(f, "tv1")),
      hiddenLog(control<QPlainTextEdit>(f, "mmo1"))
{
}

void WindowProbe::run(const QString &mapPath) const
{
    mapPathEdit->setText(mapPath);
    click(runButton);
}

void WindowProbe::click(QPushButton *button) const
{
    QTest::mouseClick(button, Qt::LeftButton);
    waitIdle();
}

bool WindowProbe::waitIdle() const
{
    // qWaitFor keeps handling events while it polls, so the window can go on working and report
    // its end.
    return QTest::qWaitFor([this] { return !form.busy(); }, 60000);
}

std::vector<std::string> WindowProbe::shownTree() const
{
    std::vector<std::string> out;
    addRows(*reportView, QModelIndex(), 0, out);
    return out;
}

QStringList WindowProbe::logLines() const
{
    // An empty log gives a list of one empty string, not an empty list.
    return hiddenLog->toPlainText().split(QLatin1Char('\n'));
}

std::vector<std::string> ReportLines(const mapanalyzer::ReportTree &tree)
{
    std::vector<std::string> out;
    addNodes(tree, mapanalyzer::ReportTree::kNone, 0, out);
    return out;
}

} // namespace mapanalyzer
