#pragma once
#include "analysis/ReportTree.h"

#include <QString>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace mapanalyzer {

class MainWindow;

// The window's controls, found by their names as a user-facing test would see them.
struct WindowProbe {
    explicit WindowProbe(MainWindow &form);

    // Types the map path, clicks "Выполнить" with the mouse and waits for the run to end.
    void run(const QString &mapPath) const;
    // Clicks the button with the mouse and waits for the action it started to end.
    void click(QPushButton *button) const;
    // Waits until no action runs (a minute at most); false when one still does.
    bool waitIdle() const;
    // One line per tree row, parents first: two blanks per level, the text, " [+]" when expanded.
    std::vector<std::string> shownTree() const;
    QStringList logLines() const;

    MainWindow &form;
    QLineEdit *mapPathEdit;
    QPushButton *fixIdsButton;
    QPushButton *runButton;
    QPushButton *signalsButton;
    QLabel *mapPathCaption;
    QLabel *primitivesCaption;
    QLabel *unboundCaption;
    QLabel *primitiveCount;
    QLabel *unboundCount;
    QTreeView *reportView;
    QPlainTextEdit *hiddenLog;
};

// The same lines for a report tree as the engine returned it.
std::vector<std::string> ReportLines(const mapanalyzer::ReportTree &tree);

} // namespace mapanalyzer
