#include "WindowProbe.h"

#include "MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <stdexcept>

namespace {

template <class T>
T *control(MainWindow &form, const char *name)
{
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
    for (auto node = tree.firstChild(parent); node != mapanalyzer::ReportTree::kNone; node = tree.nextSibling(node)) {
        out.push_back(line(depth, QString::fromStdString(tree.text(node)), tree.expanded(node)));
        addNodes(tree, node, depth + 1, out);
    }
}

} // namespace

WindowProbe::WindowProbe(MainWindow &f)
    : form(f),
      edtf1(control<QLineEdit>(f, "edtf1")),
      btnFIXMap(control<QPushButton>(f, "btnFIXMap")),
      btn3(control<QPushButton>(f, "btn3")),
      btnOPCSignal(control<QPushButton>(f, "btnOPCSignal")),
      lbl1(control<QLabel>(f, "lbl1")),
      lbl2(control<QLabel>(f, "lbl2")),
      lbl3(control<QLabel>(f, "lbl3")),
      lblCount(control<QLabel>(f, "lblCount")),
      lblNilTag(control<QLabel>(f, "lblNilTag")),
      tv1(control<QTreeView>(f, "tv1")),
      mmo1(control<QPlainTextEdit>(f, "mmo1"))
{
}

void WindowProbe::run(const QString &mapPath) const
{
    edtf1->setText(mapPath);
    click(btn3);
}

void WindowProbe::click(QPushButton *button) const
{
    QTest::mouseClick(button, Qt::LeftButton);
    waitIdle();
}

bool WindowProbe::waitIdle() const
{
    return QTest::qWaitFor([this] { return !form.busy(); }, 60000);
}

std::vector<std::string> WindowProbe::shownTree() const
{
    std::vector<std::string> out;
    addRows(*tv1, QModelIndex(), 0, out);
    return out;
}

QStringList WindowProbe::logLines() const
{
    return mmo1->toPlainText().split(QLatin1Char('\n'));
}

std::vector<std::string> ReportLines(const mapanalyzer::ReportTree &tree)
{
    std::vector<std::string> out;
    addNodes(tree, mapanalyzer::ReportTree::kNone, 0, out);
    return out;
}
