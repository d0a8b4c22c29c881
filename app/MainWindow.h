#pragma once
#include "Anchors.h"
#include "session/AnalysisSession.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class CaptionLabel;
class FileNameEdit;
class QMenu;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QTreeView;
class ReportTreeModel;
class ViewWindow;
class WhereUsedWindow;
namespace mapanalyzer {
class MapSnapshot;
}

// The main window: the map file to analyse, the run and repair commands, the two counters
// and the report tree. The engine does the work; the window shows what a run returns.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The engine state kept across runs: the hidden log and, once built, the signal index.
    const mapanalyzer::AnalysisSession &session() const { return session_; }

public slots:
    // "Выполнить": one run of the analysis on the file named in edtf1.
    void btn3Click();
    // "FixObjID": fresh identifiers for repeated object ids, then a new run.
    void btnFIXMapClick();
    // Hidden "OPC Signal": rebuilds the signal index from the map file.
    void btnOPCSignalClick();
    // The view window for what a tree line names; null when it names no primitive or view.
    ViewWindow *showOnView(const QModelIndex &index);
    // The "where used" window, searching for `tag` when one is given.
    WhereUsedWindow *showWhereUsed(const QString &tag = {});

public:
    // The tree menu's entries for a line: show on view, where used.
    void addViewActions(QMenu &menu, const QModelIndex &index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    void placeControls();
    void chainTabOrder();
    void centreOnScreen();

    // Runs `action` with the busy cursor and shows its result or its error.
    void runAndShow(const std::function<mapanalyzer::RunResult()> &action);
    // Clears what the previous run showed.
    void startRun();
    // Takes the report tree out of the result.
    void showRunResult(mapanalyzer::RunResult &result);
    void showTree(mapanalyzer::ReportTree tree);
    void appendNewLogLines();
    std::string mapPath() const;
    void treeMenu(const QPoint &pos);
    ViewWindow *openViewWindow(std::vector<mapanalyzer::FindingLocation> locations, const QString &caption);
    void showLocation(const mapanalyzer::FindingLocation &location);
    // Builds the signal index when there is none yet; null when that fails.
    const mapanalyzer::OpcSignalIndex *signalIndexForSearch();

    mapanalyzer::AnalysisSession session_;
    Anchors anchors_;
    ReportTreeModel *treeModel_ = nullptr;
    std::size_t shownLogLines_ = 0;
    std::shared_ptr<const mapanalyzer::MapSnapshot> snapshot_; // of the run shown
    QString snapshotFile_;                                     // its map's file name
    QPointer<WhereUsedWindow> whereUsed_;

    CaptionLabel *lbl1 = nullptr;
    FileNameEdit *edtf1 = nullptr;
    QPushButton *btnFIXMap = nullptr;
    QPushButton *btn3 = nullptr;
    CaptionLabel *lbl2 = nullptr;
    CaptionLabel *lblCount = nullptr;
    CaptionLabel *lbl3 = nullptr;
    CaptionLabel *lblNilTag = nullptr;
    QPushButton *btnOPCSignal = nullptr;
    QTreeView *tv1 = nullptr;
    QPlainTextEdit *mmo1 = nullptr;
};
