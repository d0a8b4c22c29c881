#pragma once
#include "Anchors.h"
#include "ActionController.h"
#include "ReportFile.h"
#include "ReportTreeModel.h"
#include "session/AnalysisSession.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QModelIndex;

namespace mapanalyzer {

class CaptionLabel;
class ComparisonWindow;
class CursorHelper;
class FileNameEdit;
class FindBar;
class ReportTreeView;
class RunProgressBar;
class ViewWindow;
class WhereUsedWindow;
class MapSnapshot;

// The main window: the map file to analyse, the run and repair commands, the two counters
// and the report tree. The engine does the work on a thread of its own; the window shows what
// an action returns and stays live meanwhile.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The engine state kept across runs: the hidden log and, once built, the signal index.
    // Only to be read while no action runs.
    const mapanalyzer::AnalysisSession &session() const { return actions_.session(); }
    // The map data of the report shown, for its view windows; null without one.
    std::shared_ptr<const mapanalyzer::MapSnapshot> shownSnapshot() const { return snapshot_; }
    // An action ("Выполнить", FixObjID, the signal index, a report's save) is running.
    bool busy() const { return actions_.busy(); }

public slots:
    // "Выполнить": one run of the analysis on the file named in mapPathEdit_.
    void runAnalysis();
    // "FixObjID": fresh identifiers for repeated object ids, then a new run.
    void fixObjectIds();
    // Hidden "OPC Signal": rebuilds the signal index from the map file.
    void listSignals();
    // Puts the path in mapPathEdit_ and runs on it (a path given at start-up, a dropped file).
    void openMap(const QString &path);
    // Ends the running action at its next safe point; what the window shows stays as before it,
    // under the path of the map it came from, and "Отменено" says so until the next action.
    void cancelAction();
    void openFind();
    void closeFind();
    // Saves the shown report in a format the user picks in a file dialog.
    void saveReportAs();
    // The view window for what a tree line names; null when it names no primitive or view.
    ViewWindow *showOnView(const QModelIndex &index);
    // The "where used" window, searching for `tag` when one is given.
    WhereUsedWindow *showWhereUsed(const QString &tag = {});
    // "Сравнить с…": asks for an older map, starting in the backup folder of the map in the
    // path box, and compares it with that map.
    void compareWithOlder();
    // Compares the older map with the map in the path box; the result opens in a window of its own.
    void compareWith(const QString &olderPath);

public:
    // The tree menu's entries for a line: show on view, where used.
    void addViewActions(QMenu &menu, const QModelIndex &index);

signals:
    // An action has ended and the window shows its outcome (after any message box).
    void actionFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    using Action = ActionController::Action;

    // What the tree and the counters showed before a run cleared them, to put back on a cancel.
    struct ShownReport {
        mapanalyzer::ReportTree tree;
        std::shared_ptr<const FindingPlaces> places;
        std::vector<ReportTreeModel::NodeId> expanded;
        QString count;
        bool fixObjId = false;
    };

    void createControls();
    void createActions();
    void placeControls();
    // The smallest size at which no control runs into another.
    void limitSize();
    void chainTabOrder();
    void centreOnScreen();
    QAction *addAction(const char *name, const QString &text, const QKeySequence &keys, QWidget *scope);
    void updateTitle();
    void updateActions();

    // Runs the action off the GUI thread, with the busy cursor and the progress strip.
    void startAction(Action action);
    // On the action's thread: writes the shown report; false when cancelled.
    bool saveShownReport(std::stop_token stop);
    void actionEnded();
    // What the comparison's end shows: its window, or why it failed.
    std::optional<QString> comparisonEnded();
    // Clears what the previous run showed, keeping it aside for a cancel.
    void startRun();
    void restoreShownReport();
    // Puts the shown report's map back in the path box, when a report is shown.
    void showReportPath();
    // Takes the report tree out of the result.
    void showRunResult(mapanalyzer::RunResult &result);
    void showCounters(const mapanalyzer::RunResult &result);
    // Closes the view windows drawn from another report than the one shown.
    void closeStaleViews();
    // Drops the signal index of another map; an open "Где используется" searches again.
    void forgetSignalIndex();
    void appendNewLogLines();
    static QString absolutePath(QString mapPath);
    // The maps this window has open: the shown report's, the one typed, the compared ones.
    QStringList openMapFiles() const;

    // The tree's context menu: one function, so that actions on a node are added in one place.
    void showTreeMenu(const QPoint &at);
    void fillTreeMenu(QMenu &menu, const QModelIndex &index);
    ViewWindow *openViewWindow(std::vector<mapanalyzer::FindingLocation> locations, const QString &caption);
    // The line names primitives or views a view window can show.
    bool hasPlaces(const QModelIndex &index) const;
    void showLocation(const mapanalyzer::FindingLocation &location);
    // The signal index to search; null while an action runs, or while the index is built by
    // the action this starts when there is none yet.
    const mapanalyzer::OpcSignalIndex *signalIndexForSearch();

    // The engine and the action under way; the action may read the shown report (a save).
    ActionController actions_;
    Anchors anchors_;
    ReportTreeModel *treeModel_ = nullptr;
    std::size_t shownLogLines_ = 0;
    std::shared_ptr<const mapanalyzer::MapSnapshot> snapshot_; // of the run shown
    QString snapshotFile_;                                     // its map's file name
    QString signalIndexFile_; // the map (absolute) the session's signal index was built from
    QPointer<WhereUsedWindow> whereUsed_;
    bool whereUsedWaiting_ = false; // its search waits for the action under way

    // What the action under way was started with.
    QString actionPath_; // the path box's text when the action started
    std::unique_ptr<CursorHelper> busyCursor_;
    // The report's save: where, how, and the map it names.
    QString saveFile_;
    ReportFileFormat saveFormat_ = ReportFileFormat::Text;
    std::string saveMapName_;
    OpenMaps saveOpenMaps_; // the maps open when it was asked for, which it must not replace
    QString compareOlder_; // the comparison's older map
    std::optional<ShownReport> beforeRun_;

    // The run whose report is shown: its file (absolute) and its results without the tree.
    QString shownFile_;
    std::set<std::string> expandedBeforeRun_;
    std::optional<mapanalyzer::RunResult> shownResult_;
    QString shownFileAsNamed_;
    bool reportAllowsFix_ = false; // the shown report has repeated object ids for FixObjID
    // The unbound tags of the last run that completed: shown again when a run ends before its findings.
    std::int64_t lastUnbound_ = 0;

    CaptionLabel *mapPathCaption_ = nullptr;
    FileNameEdit *mapPathEdit_ = nullptr;
    QPushButton *fixIdsButton_ = nullptr;
    QPushButton *runButton_ = nullptr;
    CaptionLabel *primitivesCaption_ = nullptr;
    CaptionLabel *primitiveCount_ = nullptr;
    CaptionLabel *unboundCaption_ = nullptr;
    CaptionLabel *unboundCount_ = nullptr;
    CaptionLabel *runState_ = nullptr;
    QPushButton *signalsButton_ = nullptr;
    ReportTreeView *reportView_ = nullptr;
    QPlainTextEdit *hiddenLog_ = nullptr;
    FindBar *findBar_ = nullptr;
    RunProgressBar *progress_ = nullptr;

    QAction *copy_ = nullptr;
    QAction *copyBranch_ = nullptr;
    QAction *expandBelow_ = nullptr;
    QAction *collapseAll_ = nullptr;
    QAction *find_ = nullptr;
    QAction *findNext_ = nullptr;
    QAction *findPrevious_ = nullptr;
    QAction *escape_ = nullptr;
    QAction *saveReport_ = nullptr;
    QAction *dryRun_ = nullptr;
    QAction *extraChecks_ = nullptr;
    QAction *compare_ = nullptr;
};

} // namespace mapanalyzer
