#include "MainWindow.h"

#include "ApplicationTitle.h"
#include "CaptionLabel.h"
#include "ComparisonWindow.h"
#include "CursorHelper.h"
#include "ErrorBox.h"
#include "ErrorText.h"
#include "ExtraChecks.h"
#include "FileDialogListModel.h"
#include "FileNameEdit.h"
#include "FindBar.h"
#include "FindingPlaces.h"
#include "IdsLeftNote.h"
#include "session/FreedMemory.h"
#include "RecentFolders.h"
#include "ReportFile.h"
#include "ReportTreeModel.h"
#include "ReportTreeView.h"
#include "RunProgressBar.h"
#include "SavedMapToolTip.h"
#include "ViewWindow.h"
#include "WhereUsedWindow.h"
#include "output/RunCounters.h"
#include "analysis/MapSnapshot.h"
#include "analysis/SignalSearch.h"
#include "repair/MapBackups.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace mapanalyzer {

using mapanalyzer::RunResult;

namespace {

QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

const QSize kDesignClient(731, 441);

// The design's place for a button, widened to the left when its text needs more room; its
// right edge stays, or moves left to `rightLimit` (its last pixel's right).
QRect widenedLeftward(QWidget *button, QRect design, int rightLimit = std::numeric_limits<int>::max())
{
    const int width = std::max(design.width(), button->sizeHint().width());
    const int right = std::min(design.right() + 1, rightLimit);
    return QRect(right - width, design.y(), width, design.height());
}

// `room` is the distance to the control on the label's right, which it must not run into.
CaptionLabel *makeLabel(QWidget *parent, const char *name, int x, int y, const QString &text,
                        int room = CaptionLabel::kUnlimited)
{
    auto *label = new CaptionLabel(parent, room);
    label->setObjectName(QLatin1String(name));
    label->move(x, y);
    label->setCaption(text);
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

// The one local file a drag carries, or an empty text.
QString droppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().constFirst().isLocalFile())
        return {};
    return data->urls().constFirst().toLocalFile();
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QWidget(parent), anchors_(kDesignClient)
{
    setObjectName(QStringLiteral("Form1"));
    updateTitle();
    createControls();
    createActions();
    placeControls();
    chainTabOrder();
    resize(kDesignClient);
    centreOnScreen();
    setAcceptDrops(true);
    mapPathEdit_->setFocus();
}

// A save under way reads the shown report, which goes before the actions: it is waited for
// first. A search under way reads the tree model, which goes before the tree view: it is
// ended first.
MainWindow::~MainWindow()
{
    actions_.stopAndWait();
    reportView_->endSearch();
}

void MainWindow::createControls()
{
    mapPathCaption_ = makeLabel(this, "lbl1", 10, 8, QStringLiteral("Файл карты"), 86 - 10);

    mapPathEdit_ = new FileNameEdit(QStringLiteral("Карта ЗОРН.SCADA (map.conf)"), this);
    mapPathEdit_->setObjectName(QStringLiteral("edtf1"));
    mapPathEdit_->setText(QStringLiteral("..\\settings\\map.conf"));
    mapPathEdit_->setAcceptDrops(false); // a file dropped here is run like one dropped anywhere else
    connect(mapPathEdit_, &QLineEdit::returnPressed, this, &MainWindow::runAnalysis);

    fixIdsButton_ = makeButton(this, "btnFIXMap", QStringLiteral("FixObjID"));
    connect(fixIdsButton_, &QPushButton::clicked, this, &MainWindow::fixObjectIds);

    runButton_ = makeButton(this, "btn3", QStringLiteral("Выполнить"));
    connect(runButton_, &QPushButton::clicked, this, &MainWindow::runAnalysis);

    // Under the path: says that the report shown is not that of the action just stopped.
    runState_ = makeLabel(this, "lblRunState", 86, 38, QString(), 552 - 86);
    runState_->hide();

    const auto [primitives, unbound] = mapanalyzer::runCounters(0, 0);
    primitivesCaption_ = makeLabel(this, "lbl2", 10, 56, qText(primitives.caption), 242 - 10);
    primitiveCount_ = makeLabel(this, "lblCount", 242, 56, qText(primitives.value));
    unboundCaption_ = makeLabel(this, "lbl3", 50, 78, qText(unbound.caption), 242 - 50);
    unboundCount_ = makeLabel(this, "lblNilTag", 242, 78, qText(unbound.value));

    signalsButton_ = makeButton(this, "btnOPCSignal", QStringLiteral("OPC Signal"));
    signalsButton_->hide();
    connect(signalsButton_, &QPushButton::clicked, this, &MainWindow::listSignals);

    treeModel_ = new ReportTreeModel(this);
    reportView_ = new ReportTreeView(treeModel_, this);
    reportView_->setObjectName(QStringLiteral("tv1"));
    reportView_->setHeaderHidden(true);
    reportView_->setIndentation(19);
    reportView_->setUniformRowHeights(true);
    reportView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reportView_->setSortingEnabled(false);
    reportView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(reportView_, &QWidget::customContextMenuRequested, this, &MainWindow::showTreeMenu);
    // A double-click shows a line's places; only a line without any folds or unfolds.
    reportView_->setExpandsOnDoubleClick(false);
    connect(reportView_, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!hasPlaces(index))
            reportView_->setExpanded(index, !reportView_->isExpanded(index));
        else
            showOnView(index);
    });
    auto *whereUsed = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this);
    connect(whereUsed, &QShortcut::activated, this, [this] { showWhereUsed(); });

    hiddenLog_ = new QPlainTextEdit(this);
    hiddenLog_->setObjectName(QStringLiteral("mmo1"));
    hiddenLog_->hide();
    hiddenLog_->setUndoRedoEnabled(false); // only appended to: an undo history would hold the log twice
    hiddenLog_->setUndoRedoEnabled(false); // it only ever grows; an undo copy of every run is waste
    appendNewLogLines(); // the log's first line, "mmo1"

    findBar_ = new FindBar(this);
    connect(findBar_, &FindBar::textChanged, reportView_, &ReportTreeView::setSearchText);
    connect(reportView_, &ReportTreeView::matchesChanged, this,
            [this] { findBar_->showCount(reportView_->currentMatch(), reportView_->matchCount()); });
    connect(findBar_, &FindBar::closeRequested, this, &MainWindow::closeFind);

    progress_ = new RunProgressBar(this);
    connect(progress_, &RunProgressBar::cancelRequested, this, &MainWindow::cancelAction);
    connect(&actions_, &ActionController::finished, this, &MainWindow::actionEnded);
    connect(&actions_, &ActionController::repairEnded, this, &MainWindow::startRun, Qt::QueuedConnection);
    connect(&actions_, &ActionController::progressed, progress_, [this](int phase, double fraction) {
        const auto runPhase = static_cast<mapanalyzer::RunPhase>(phase);
        progress_->showPhase(runPhase, fraction);
        if (runPhase == mapanalyzer::RunPhase::Writing)
            updateActions(); // Esc no longer cancels
    });
}

QAction *MainWindow::addAction(const char *name, const QString &text, const QKeySequence &keys, QWidget *scope)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(keys);
    // Copy and the like belong to the tree, so that the path box keeps its own Ctrl+C.
    action->setShortcutContext(scope == this ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
    scope->addAction(action);
    return action;
}

void MainWindow::createActions()
{
    copy_ = addAction("copyNodes", QStringLiteral("Копировать"), QKeySequence::Copy, reportView_);
    connect(copy_, &QAction::triggered, reportView_, &ReportTreeView::copySelection);
    copyBranch_ = addAction("copyBranch", QStringLiteral("Копировать ветвь"), {}, reportView_);
    connect(copyBranch_, &QAction::triggered, reportView_, &ReportTreeView::copySelectionBranch);
    expandBelow_ = addAction("expandBelow", QStringLiteral("Развернуть всё ниже"), {}, reportView_);
    connect(expandBelow_, &QAction::triggered, reportView_, &ReportTreeView::expandAllBelowCurrent);
    collapseAll_ = addAction("collapseAll", QStringLiteral("Свернуть всё"), {}, reportView_);
    connect(collapseAll_, &QAction::triggered, reportView_, &QTreeView::collapseAll);

    find_ = addAction("find", QStringLiteral("Найти…"), QKeySequence::Find, this);
    connect(find_, &QAction::triggered, this, &MainWindow::openFind);
    findNext_ = addAction("findNext", QStringLiteral("Следующее совпадение"), QKeySequence(Qt::Key_F3), this);
    connect(findNext_, &QAction::triggered, findBar_, &FindBar::nextRequested);
    findPrevious_ = addAction("findPrevious", QStringLiteral("Предыдущее совпадение"),
                              QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(findPrevious_, &QAction::triggered, findBar_, &FindBar::previousRequested);
    const auto step = [this](int by) {
        reportView_->stepToMatch(by);
        findBar_->showCount(reportView_->currentMatch(), reportView_->matchCount());
    };
    connect(findBar_, &FindBar::nextRequested, this, [step] { step(+1); });
    connect(findBar_, &FindBar::previousRequested, this, [step] { step(-1); });

    // Esc cancels a running action, or else closes the search.
    escape_ = addAction("escape", QStringLiteral("Отмена"), QKeySequence(Qt::Key_Escape), this);
    connect(escape_, &QAction::triggered, this, [this] { busy() ? cancelAction() : closeFind(); });

    saveReport_ = addAction("saveReport", QStringLiteral("Сохранить отчёт как…"), QKeySequence::Save, this);
    connect(saveReport_, &QAction::triggered, this, &MainWindow::saveReportAs);
    dryRun_ = addAction("dryRun", QStringLiteral("Анализ без записи в карту"), QKeySequence(Qt::CTRL | Qt::Key_D), this);
    dryRun_->setCheckable(true);
    connect(dryRun_, &QAction::toggled, this, &MainWindow::updateTitle);
    connect(dryRun_, &QAction::toggled, this, &MainWindow::updateActions);
    // Remembered across starts; the next run checks the rules it selects.
    extraChecks_ = addAction("extraChecks", QStringLiteral("Дополнительные проверки"), {}, this);
    extraChecks_->setCheckable(true);
    connect(extraChecks_, &QAction::toggled, this, [this](bool on) {
        ExtraChecks::remember(on);
        RunOptions options = actions_.session().options();
        options.rules = ExtraChecks::rules(on);
        actions_.session().setOptions(options);
    });
    extraChecks_->setChecked(ExtraChecks::remembered());
    compare_ = addAction("compareWith", QStringLiteral("Сравнить с…"), QKeySequence(Qt::CTRL | Qt::Key_K), this);
    connect(compare_, &QAction::triggered, this, &MainWindow::compareWithOlder);
    updateActions();
}

void MainWindow::placeControls()
{
    using A = Anchors;
    anchors_.add(mapPathEdit_, QRect(86, 8, 639, 24), A::Left | A::Top | A::Right);
    // The buttons take the width their text needs, never less than drawn, keeping their
    // right edges; FixObjID keeps its gap to "Выполнить".
    const QRect run = widenedLeftward(runButton_, QRect(648, 35, 75, 25));
    anchors_.add(runButton_, run, A::Top | A::Right);
    anchors_.add(fixIdsButton_, widenedLeftward(fixIdsButton_, QRect(552, 35, 75, 25), run.left() - 21), A::Top | A::Right);
    anchors_.add(signalsButton_, QRect(648, 69, 75, 25), A::Left | A::Top);
    anchors_.add(reportView_, QRect(8, 100, 717, 333), A::Left | A::Top | A::Right | A::Bottom);
    anchors_.add(hiddenLog_, QRect(8, 322, 605, 111), A::Left | A::Top);
    // Neither moves a control above: the search sits in the free strip right of the counters,
    // the progress along the bottom edge inside the tree (which is empty while a run goes on).
    anchors_.add(findBar_, QRect(330, 66, 395, 30), A::Left | A::Top | A::Right);
    anchors_.add(progress_, QRect(10, 408, 713, 23), A::Left | A::Right | A::Bottom);
    limitSize();
}

void MainWindow::limitSize()
{
    // Called with every control at its design place. Narrower, the buttons would run into the
    // counters (their row reaches down to them), the search strip or the path box would lose
    // their room; lower, the tree would have no line above the progress strip.
    const auto toRightEdge = [](const QWidget *w) { return kDesignClient.width() - w->geometry().left(); };
    const auto rightMargin = [](const QWidget *w) { return kDesignClient.width() - 1 - w->geometry().right(); };
    const int counters = primitiveCount_->x() + primitiveCount_->fontMetrics().horizontalAdvance(QStringLiteral("0000000"));
    const int width = std::max({counters + 10 + toRightEdge(fixIdsButton_),
                                findBar_->x() + findBar_->minimumSizeHint().width() + rightMargin(findBar_),
                                mapPathEdit_->x() + mapPathEdit_->minimumSizeHint().width() + 60 + rightMargin(mapPathEdit_)});
    const int progressToBottom = kDesignClient.height() - progress_->y();
    const int height = reportView_->y() + std::max(reportView_->minimumSizeHint().height(), progressToBottom + 2 * reportView_->fontMetrics().height());
    setMinimumSize(width, height);
}

void MainWindow::chainTabOrder()
{
    setTabOrder(mapPathEdit_, fixIdsButton_);
    setTabOrder(fixIdsButton_, runButton_);
    setTabOrder(runButton_, signalsButton_);
    setTabOrder(signalsButton_, reportView_);
    setTabOrder(reportView_, hiddenLog_);
}

void MainWindow::centreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    anchors_.apply(size());
}

void MainWindow::updateTitle()
{
    const bool dryRun = dryRun_ && dryRun_->isChecked();
    setWindowTitle(dryRun ? applicationTitle() + QStringLiteral(" — анализ без записи") : applicationTitle());
}

void MainWindow::updateActions()
{
    const bool idle = !busy();
    const bool hasReport = treeModel_->rowCount() > 0;
    for (QAction *a : {copy_, copyBranch_, expandBelow_, collapseAll_, find_})
        a->setEnabled(idle && hasReport);
    saveReport_->setEnabled(idle && shownResult_ && shownResult_->completed());
    dryRun_->setEnabled(idle);
    extraChecks_->setEnabled(idle); // the session's options are the running task's
    compare_->setEnabled(idle);
    // The shown report and its map's path go together: the path is not edited under an action.
    mapPathEdit_->setReadOnly(!idle);
    mapPathEdit_->browseAction()->setEnabled(idle);
    // FixObjID exists to write the map: with writing off it would do nothing, so it says why not.
    const bool dryRun = dryRun_->isChecked();
    fixIdsButton_->setEnabled(idle && reportAllowsFix_ && !dryRun);
    fixIdsButton_->setToolTip(dryRun ? QStringLiteral("Недоступно в режиме анализа без записи") : QString());
    escape_->setEnabled(idle ? findBar_->isVisible() : !progress_->writing());
    findNext_->setEnabled(findBar_->isVisible());
    findPrevious_->setEnabled(findBar_->isVisible());
}

QString MainWindow::absolutePath(QString mapPath)
{
    return QFileInfo(mapPath.replace(QLatin1Char('\\'), QLatin1Char('/'))).absoluteFilePath();
}

void MainWindow::openMap(const QString &path)
{
    if (busy())
        return;
    mapPathEdit_->setText(QDir::toNativeSeparators(path));
    runAnalysis();
}

void MainWindow::runAnalysis()
{
    startAction(Action::Run);
}

void MainWindow::fixObjectIds()
{
    if (!fixIdsButton_->isEnabled())
        return;
    startAction(Action::FixObjectIds);
}

void MainWindow::listSignals()
{
    startAction(Action::SignalIndex);
}

void MainWindow::startAction(Action action)
{
    if (busy())
        return; // one action at a time: the session serves one caller
    closeFind();
    // A run and a comparison take the path typed; the others work on the shown report's map,
    // whatever was typed since.
    const bool typedPath = action == Action::Run || action == Action::Compare || shownFile_.isEmpty();
    actionPath_ = typedPath ? mapPathEdit_->text() : shownFileAsNamed_;
    if (action == Action::FixObjectIds)
        mapPathEdit_->setText(actionPath_); // its report will stand under this path
    if (action != Action::Compare) // a comparison leaves the report and what is said of it alone
        runState_->hide();
    saveMapName_ = shownFileAsNamed_.toStdString();
    busyCursor_.reset(new CursorHelper(CursorHelper::hourglass(runButton_)));
    signalsButton_->setEnabled(false);
    if (action == Action::Run)
        startRun();
    progress_->begin(action == Action::SaveReport ? QStringLiteral("Сохранение отчёта…") : QString());
    actions_.start({.action = action,
                    .mapPath = actionPath_.toStdString(),
                    .writeRepairs = !dryRun_->isChecked(),
                    .olderPath = compareOlder_.toStdString(),
                    .save = [this](std::stop_token stop) { return saveShownReport(stop); }});
    updateActions();
}

void MainWindow::actionEnded()
{
    progress_->hide();
    appendNewLogLines();
    std::optional<QString> failure;
    const bool cancelledNow = actions_.cancelled();
    const Action action = actions_.action();
    const std::exception_ptr error = actions_.error();
    std::optional<RunResult> &result = actions_.runResult();
    const bool comparing = action == Action::Compare;
    if ((cancelledNow || error) && !comparing) {
        restoreShownReport();
        showReportPath();
    }
    if (cancelledNow && comparing) {
        // Nothing to show and nothing changed: the window stays as it was.
    } else if (cancelledNow) {
        runState_->setCaption(QStringLiteral("Отменено"));
        runState_->show();
    } else if (error) {
        failure = errorText(error);
        if (action == Action::FixObjectIds)
            reportAllowsFix_ = false; // a repair that failed would fail again on the same map
    } else if (comparing) {
        failure = comparisonEnded();
    } else if (action == Action::SignalIndex) {
        signalIndexFile_ = absolutePath(actionPath_);
    } else if (result) {
        showRunResult(*result);
        if (result->outcome == RunResult::Outcome::MapNotFound)
            failure = QStringLiteral("Файл карты не найден");
        else if (result->outcome == RunResult::Outcome::Failed)
            failure = result->failure ? actionPath_ + QStringLiteral(": ") + errorText(*result->failure)
                                      : QString::fromStdString(result->error);
        else if (result->mapReadOnly) // the report is shown all the same, as if nothing were to be written
            failure = QStringLiteral("Карта только для чтения; ничего не изменено");
        else if (result->writeRefusal)
            failure = errorText(*result->writeRefusal);
        if (result->completed() && result->idRepair)
            if (const std::optional<QString> note = idsLeftNote(*result->idRepair))
                failure = failure ? *failure + QStringLiteral("\n\n") + *note : *note;
    }
    const bool reportReplaced = action != Action::SaveReport;
    beforeRun_.reset();
    actions_.clear();
    expandedBeforeRun_.clear();
    if (reportReplaced)
        returnFreedMemory(); // the report replaced, or the one kept aside for a cancel, is gone now
    signalsButton_->setEnabled(true);
    // Like an error escaping the handler: the cursor and the button are back before the box.
    busyCursor_.reset();
    updateActions();
    if (failure)
        showErrorBox(this, *failure);
    const bool searchWaited = std::exchange(whereUsedWaiting_, false);
    if (searchWaited && whereUsed_ && !cancelledNow)
        whereUsed_->searchAgain();
    emit actionFinished();
}

std::optional<QString> MainWindow::comparisonEnded()
{
    using Outcome = mapanalyzer::MapFileComparison::Outcome;
    std::optional<mapanalyzer::MapFileComparison> &comparison = actions_.comparison();
    if (!comparison)
        return std::nullopt;
    const QString failed = QDir::toNativeSeparators(QString::fromStdString(comparison->failedPath));
    if (comparison->outcome == Outcome::MapNotFound)
        return QStringLiteral("Файл карты не найден: ") + failed;
    if (comparison->outcome == Outcome::Failed)
        return comparison->failure ? failed + QStringLiteral(": ") + errorText(*comparison->failure)
                                    : QString::fromStdString(comparison->error);
    auto *window = new ComparisonWindow(std::make_shared<const mapanalyzer::MapComparison>(std::move(comparison->comparison)),
                                        std::move(comparison->newerSnapshot), QDir::toNativeSeparators(compareOlder_),
                                        actionPath_, this);
    window->setOtherOpenMaps([this] { return openMapFiles(); });
    window->show();
    return std::nullopt;
}

void MainWindow::compareWithOlder()
{
    if (busy())
        return;
    const QString newer = absolutePath(mapPathEdit_->text());
    const QString backups = QString::fromStdString(mapanalyzer::backupFolderFor(newer.toStdString()));
    QFileDialog dialog(this, QStringLiteral("Сравнить с более ранней картой"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog); // like the browse dialog of the path box
    FileDialogListModel::install(dialog);
    // The backups the clean-ups left are what a map is most often compared with; the map's own
    // come first, since another map's backups share the folder.
    const bool inBackups = QDir(backups).exists();
    QStringList filters{QStringLiteral("Карта ЗОРН.SCADA (*.conf)"), QStringLiteral("Все файлы (*)")};
    if (inBackups)
        filters.prepend(QStringLiteral("Резервные копии карты (%1)")
                            .arg(mapanalyzer::backupNameFilter(newer.toStdString())));
    dialog.setNameFilters(filters);
    dialog.setDirectory(inBackups ? backups : QFileInfo(newer).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    compareWith(dialog.selectedFiles().constFirst());
}

void MainWindow::compareWith(const QString &olderPath)
{
    if (busy())
        return;
    compareOlder_ = olderPath;
    startAction(Action::Compare);
}

void MainWindow::startRun()
{
    if (!beforeRun_) {
        expandedBeforeRun_ = reportView_->expandedPaths();
        ShownReport shown;
        shown.expanded = reportView_->expandedNodes();
        shown.count = primitiveCount_->text();
        shown.fixObjId = reportAllowsFix_;
        shown.places = treeModel_->sharedPlaces();
        shown.tree = treeModel_->takeTree();
        beforeRun_ = std::move(shown);
    }
    reportAllowsFix_ = false;
    primitiveCount_->setCaption(QStringLiteral("0"));
    updateActions();
}

void MainWindow::restoreShownReport()
{
    if (!beforeRun_)
        return;
    treeModel_->setTree(std::move(beforeRun_->tree));
    treeModel_->setPlaces(std::move(beforeRun_->places));
    for (const ReportTreeModel::NodeId node : beforeRun_->expanded)
        reportView_->expand(reportView_->indexOfNode(node));
    primitiveCount_->setCaption(beforeRun_->count);
    reportAllowsFix_ = beforeRun_->fixObjId;
}

void MainWindow::showReportPath()
{
    if (!shownFile_.isEmpty())
        mapPathEdit_->setText(shownFileAsNamed_);
}

void MainWindow::showRunResult(RunResult &result)
{
    const QString file = absolutePath(actionPath_);
    const bool sameFile = file == shownFile_;
    shownFile_ = file;
    shownFileAsNamed_ = actionPath_;
    mapanalyzer::ReportTree tree = std::move(result.tree);
    result.tree = {};
    describeSave(tree, result);
    // Before the findings move to the tree's places below; a fresh copy, as an assignment would
    // keep a bigger report's capacity.
    shownResult_.emplace(result);
    treeModel_->setTree(std::move(tree));
    snapshot_ = result.snapshot;
    snapshotFile_ = QFileInfo(actionPath_).fileName();
    treeModel_->setPlaces(
        std::make_shared<const FindingPlaces>(treeModel_->tree(), std::move(result.findings), result.findingLinks,
                                             snapshotFile_));
    reportView_->expandAsReported(sameFile ? expandedBeforeRun_ : std::set<std::string>{});
    showCounters(result);
    reportAllowsFix_ = result.fixObjIdEnabled;
    closeStaleViews();
    if (file != signalIndexFile_)
        forgetSignalIndex();
}

void MainWindow::showCounters(const RunResult &result)
{
    const std::int64_t unboundTags = result.unbound.value_or(lastUnbound_);
    if (result.completed())
        lastUnbound_ = unboundTags;
    const auto [primitives, unbound] = mapanalyzer::runCounters(result.primitives, unboundTags);
    primitiveCount_->setCaption(qText(primitives.value));
    unboundCount_->setCaption(qText(unbound.value));
}

void MainWindow::closeStaleViews()
{
    // A view window of a replaced report would show places that may have moved, and keep that
    // report's map data alive.
    for (ViewWindow *open : findChildren<ViewWindow *>(Qt::FindDirectChildrenOnly))
        if (open->snapshot() != snapshot_.get())
            delete open;
}

void MainWindow::forgetSignalIndex()
{
    // The index names another map's primitives: built again for this one when a search needs it.
    if (!actions_.session().signalIndex())
        return;
    actions_.session().releaseSignalIndex();
    if (whereUsed_ && whereUsed_->isVisible())
        QTimer::singleShot(0, whereUsed_, &WhereUsedWindow::searchAgain);
}

void MainWindow::appendNewLogLines()
{
    const auto &lines = actions_.session().log().lines();
    if (shownLogLines_ >= lines.size())
        return;
    QStringList added;
    added.reserve(static_cast<qsizetype>(lines.size() - shownLogLines_));
    for (std::size_t i = shownLogLines_; i < lines.size(); ++i)
        added << QString::fromStdString(lines[i]);
    hiddenLog_->appendPlainText(added.join(QLatin1Char('\n')));
    shownLogLines_ = lines.size();
}

void MainWindow::cancelAction()
{
    if (!busy() || actions_.stopRequested() || progress_->writing())
        return;
    actions_.requestStop();
    progress_->showCancelling();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window goes at once; the task waits on destruction for the engine's next safe point
    // (a save under way is finished, never cut short).
    cancelAction();
    QWidget::closeEvent(event);
}

void MainWindow::openFind()
{
    if (busy() || treeModel_->rowCount() == 0)
        return;
    reportView_->beginSearch();
    findBar_->open();
    reportView_->setSearchText(findBar_->edit()->text());
    updateActions();
}

void MainWindow::closeFind()
{
    if (!findBar_->isVisible())
        return;
    const bool hadFocus = findBar_->isAncestorOf(QApplication::focusWidget());
    findBar_->hide();
    reportView_->endSearch();
    if (hadFocus)
        reportView_->setFocus();
    updateActions();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!busy() && !droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QString file = droppedFile(event->mimeData());
    if (busy() || file.isEmpty())
        return;
    event->acceptProposedAction();
    openMap(file);
}

void MainWindow::saveReportAs()
{
    if (busy() || !shownResult_ || !shownResult_->completed())
        return;
    QFileDialog dialog(this, QStringLiteral("Сохранить отчёт"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog); // like the browse dialog of the path box
    FileDialogListModel::install(dialog);
    QStringList filters;
    for (const ReportFileType &type : reportFileTypes())
        filters << type.filter;
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(reportFileTypes().front().suffix);
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString &filter) { dialog.setDefaultSuffix(reportFileTypeOf(filter).suffix); });
    dialog.setDirectory(RecentFolders::folder(RecentFolders::Kind::Report, QFileInfo(shownFile_).absolutePath()));
    dialog.selectFile(suggestedReportName(shownFile_, QDate::currentDate()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    saveFile_ = dialog.selectedFiles().constFirst();
    saveOpenMaps_ = OpenMaps(openMapFiles());
    if (saveOpenMaps_.contains(saveFile_)) {
        showErrorBox(this, saveOverMapText());
        return;
    }
    RecentFolders::remember(RecentFolders::Kind::Report, saveFile_);
    saveFormat_ = reportFileFormatFor(saveFile_, dialog.selectedNameFilter());
    startAction(Action::SaveReport);
}

// On the task's thread. The report is not changed meanwhile: whatever would change it waits
// while an action runs, so it is only read here, as the window reads it to paint.
bool MainWindow::saveShownReport(std::stop_token stop)
{
    mapanalyzer::MapReport report;
    report.file = saveMapName_;
    report.result = *shownResult_;
    report.result.tree = treeModel_->tree();
    return saveReportFile(saveFile_, std::move(report), saveFormat_, stop, saveOpenMaps_);
}

QStringList MainWindow::openMapFiles() const
{
    QStringList maps{shownFile_, mapPathEdit_->text()};
    for (const ComparisonWindow *open : findChildren<ComparisonWindow *>(Qt::FindDirectChildrenOnly))
        maps += open->mapFiles();
    return maps;
}

void MainWindow::showTreeMenu(const QPoint &at)
{
    QMenu menu(this);
    fillTreeMenu(menu, reportView_->indexAt(at));
    menu.exec(reportView_->viewport()->mapToGlobal(at));
}

void MainWindow::fillTreeMenu(QMenu &menu, const QModelIndex &index)
{
    menu.addAction(copy_);
    menu.addAction(copyBranch_);
    menu.addSeparator();
    menu.addAction(expandBelow_);
    menu.addAction(collapseAll_);
    menu.addAction(find_);
    menu.addSeparator();
    addViewActions(menu, index);
    menu.addSeparator();
    menu.addAction(saveReport_);
    menu.addAction(compare_);
    menu.addAction(dryRun_);
    menu.addAction(extraChecks_);
}

void MainWindow::addViewActions(QMenu &menu, const QModelIndex &index)
{
    const FindingPlaces *places = treeModel_->places();
    const auto node = treeModel_->nodeOf(index);
    QAction *show = menu.addAction(QStringLiteral("Показать на виде"), this, [this, index] { showOnView(index); });
    show->setEnabled(hasPlaces(index) && snapshot_);
    const QString tag = places ? places->tagAt(treeModel_->tree(), node) : QString();
    const QString whereUsed = tag.isEmpty() ? QStringLiteral("Где используется…")
                                            : QStringLiteral("Где используется «%1»").arg(tag);
    menu.addAction(whereUsed, this, [this, tag] { showWhereUsed(tag); });
}

bool MainWindow::hasPlaces(const QModelIndex &index) const
{
    const FindingPlaces *places = treeModel_->places();
    return index.isValid() && places && !places->locationsAt(treeModel_->tree(), treeModel_->nodeOf(index)).empty();
}

ViewWindow *MainWindow::showOnView(const QModelIndex &index)
{
    const FindingPlaces *places = treeModel_->places();
    if (!places || !snapshot_)
        return nullptr;
    std::vector<mapanalyzer::FindingLocation> locations = places->locationsAt(treeModel_->tree(), treeModel_->nodeOf(index));
    if (locations.empty())
        return nullptr;
    return openViewWindow(std::move(locations), index.data(Qt::DisplayRole).toString());
}

ViewWindow *MainWindow::openViewWindow(std::vector<mapanalyzer::FindingLocation> locations, const QString &caption)
{
    if (!snapshot_) {
        showErrorBox(this, QStringLiteral("Вид строится по результатам анализа: выполните анализ карты"));
        return nullptr;
    }
    // The same places shown again: the window that shows them comes forward.
    for (ViewWindow *open : findChildren<ViewWindow *>(Qt::FindDirectChildrenOnly))
        if (open->isVisible() && open->shows(snapshot_.get(), locations)) {
            open->bringForward();
            return open;
        }
    auto *window = new ViewWindow(snapshot_, std::move(locations), caption, snapshotFile_, this);
    if (!window->hasView()) {
        delete window;
        showErrorBox(this, QStringLiteral("Вида нет в результатах последнего анализа: выполните анализ заново"));
        return nullptr;
    }
    window->show();
    return window;
}

void MainWindow::showLocation(const mapanalyzer::FindingLocation &location)
{
    const QString caption = QString::fromUtf8((location.typeName.empty() ? location.typeGuid : location.typeName).view())
        + QStringLiteral(" · Тег: ") + QString::fromUtf8(location.tag.view());
    openViewWindow({location}, caption);
}

WhereUsedWindow *MainWindow::showWhereUsed(const QString &tag)
{
    if (!whereUsed_) {
        whereUsed_ = new WhereUsedWindow(
            [this](const QString &text,
                   mapanalyzer::SignalMatch match) -> std::optional<std::vector<mapanalyzer::SignalHit>> {
                const mapanalyzer::OpcSignalIndex *index = signalIndexForSearch();
                if (!index)
                    return std::nullopt;
                return mapanalyzer::findSignalUses(*index, text.toStdString(), match);
            },
            this);
        connect(whereUsed_, &WhereUsedWindow::showRequested, this, &MainWindow::showLocation);
    }
    whereUsed_->show();
    whereUsed_->raise();
    whereUsed_->activateWindow();
    if (!tag.isEmpty())
        whereUsed_->findTag(tag);
    return whereUsed_;
}

const mapanalyzer::OpcSignalIndex *MainWindow::signalIndexForSearch()
{
    // The session serves one action at a time, and the index is built as the hidden button
    // builds it, off this thread; the search is repeated when the action has ended.
    if (!busy() && !actions_.session().signalIndex())
        startAction(Action::SignalIndex);
    if (busy()) {
        whereUsedWaiting_ = true;
        return nullptr;
    }
    return actions_.session().signalIndex();
}

} // namespace mapanalyzer
