#pragma once
#include "Anchors.h"
#include "session/AnalysisSession.h"

#include <QWidget>

#include <cstddef>
#include <functional>
#include <string>

class CaptionLabel;
class FileNameEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;
class ReportTreeModel;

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

    mapanalyzer::AnalysisSession session_;
    Anchors anchors_;
    ReportTreeModel *treeModel_ = nullptr;
    std::size_t shownLogLines_ = 0;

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
