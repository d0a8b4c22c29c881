#include "MainWindow.h"

#include "CaptionLabel.h"
#include "CursorHelper.h"
#include "ErrorBox.h"
#include "FileNameEdit.h"
#include "FindingPlaces.h"
#include "ReportTreeModel.h"
#include "ViewWindow.h"
#include "WhereUsedWindow.h"
#include "analysis/MapSnapshot.h"
#include "analysis/SignalSearch.h"
#include "repair/ObjectIdRepair.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTreeView>

#include <exception>
#include <optional>
#include <utility>

using mapanalyzer::RunResult;

namespace {

const QSize kDesignClient(731, 441);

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

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QWidget(parent), anchors_(kDesignClient)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Анализ карты ЗОРН.SCADA  ver. 2.3"));
    createControls();
    placeControls();
    chainTabOrder();
    resize(kDesignClient);
    centreOnScreen();
    edtf1->setFocus();
}

// The signal index goes with the session; nothing else needs releasing by hand.
MainWindow::~MainWindow() = default;

void MainWindow::createControls()
{
    lbl1 = makeLabel(this, "lbl1", 10, 8, QStringLiteral("Файл карты"), 86 - 10);

    edtf1 = new FileNameEdit(QStringLiteral("Карта ЗОРН.SCADA (map.conf)"), this);
    edtf1->setObjectName(QStringLiteral("edtf1"));
    edtf1->setText(QStringLiteral("..\\settings\\map.conf"));

    btnFIXMap = makeButton(this, "btnFIXMap", QStringLiteral("FixObjID"));
    btnFIXMap->setEnabled(false);
    connect(btnFIXMap, &QPushButton::clicked, this, &MainWindow::btnFIXMapClick);

    btn3 = makeButton(this, "btn3", QStringLiteral("Выполнить"));
    connect(btn3, &QPushButton::clicked, this, &MainWindow::btn3Click);

    lbl2 = makeLabel(this, "lbl2", 10, 56, QStringLiteral("Общее число примитивов карты:"), 242 - 10);
    lblCount = makeLabel(this, "lblCount", 242, 56, QStringLiteral("0"));
    lbl3 = makeLabel(this, "lbl3", 50, 78, QStringLiteral("из них непривязано тегов:"), 242 - 50);
    lblNilTag = makeLabel(this, "lblNilTag", 242, 78, QStringLiteral("0"));

    btnOPCSignal = makeButton(this, "btnOPCSignal", QStringLiteral("OPC Signal"));
    btnOPCSignal->hide();
    connect(btnOPCSignal, &QPushButton::clicked, this, &MainWindow::btnOPCSignalClick);

    treeModel_ = new ReportTreeModel(this);
    tv1 = new QTreeView(this);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setModel(treeModel_);
    tv1->setHeaderHidden(true);
    tv1->setIndentation(19);
    tv1->setUniformRowHeights(true);
    tv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv1->setSortingEnabled(false);
    tv1->setSelectionMode(QAbstractItemView::SingleSelection);
    tv1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tv1, &QTreeView::customContextMenuRequested, this, &MainWindow::treeMenu);
    connect(tv1, &QTreeView::doubleClicked, this, &MainWindow::showOnView);
    auto *whereUsed = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this);
    connect(whereUsed, &QShortcut::activated, this, [this] { showWhereUsed(); });

    mmo1 = new QPlainTextEdit(this);
    mmo1->setObjectName(QStringLiteral("mmo1"));
    mmo1->hide();
    mmo1->setUndoRedoEnabled(false); // it only ever grows; an undo copy of every run is waste
    appendNewLogLines(); // the log's first line, "mmo1"
}

void MainWindow::placeControls()
{
    using A = Anchors;
    anchors_.add(edtf1, QRect(86, 8, 639, 24), A::Left | A::Top | A::Right);
    anchors_.add(btnFIXMap, QRect(552, 35, 75, 25), A::Top | A::Right);
    anchors_.add(btn3, QRect(648, 35, 75, 25), A::Top | A::Right);
    anchors_.add(btnOPCSignal, QRect(648, 69, 75, 25), A::Left | A::Top);
    anchors_.add(tv1, QRect(8, 100, 717, 333), A::Left | A::Top | A::Right | A::Bottom);
    anchors_.add(mmo1, QRect(8, 322, 605, 111), A::Left | A::Top);
}

void MainWindow::chainTabOrder()
{
    setTabOrder(edtf1, btnFIXMap);
    setTabOrder(btnFIXMap, btn3);
    setTabOrder(btn3, btnOPCSignal);
    setTabOrder(btnOPCSignal, tv1);
    setTabOrder(tv1, mmo1);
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

std::string MainWindow::mapPath() const
{
    return edtf1->text().toStdString();
}

void MainWindow::btn3Click()
{
    runAndShow([this] {
        startRun();
        return session_.run(mapPath());
    });
}

void MainWindow::startRun()
{
    btnFIXMap->setEnabled(false);
    lblCount->setCaption(QStringLiteral("0"));
    treeModel_->clear();
    snapshot_.reset();
}

void MainWindow::runAndShow(const std::function<mapanalyzer::RunResult()> &action)
{
    std::optional<QString> failure;
    {
        const auto guard = CursorHelper::hourglass(btn3);
        try {
            RunResult result = action();
            appendNewLogLines();
            showRunResult(result);
            if (result.outcome == RunResult::Outcome::MapNotFound)
                ShowErrorBox(this, QStringLiteral("Файл карты не найден"));
            else if (result.outcome == RunResult::Outcome::Failed)
                failure = QString::fromStdString(result.error);
        } catch (const std::exception &e) {
            appendNewLogLines();
            failure = errorText(e);
        }
    }
    // Like an error escaping the handler: the guard is gone before the box appears.
    if (failure)
        ShowErrorBox(this, *failure);
}

void MainWindow::showRunResult(RunResult &result)
{
    showTree(std::move(result.tree));
    snapshot_ = result.snapshot;
    snapshotFile_ = QFileInfo(edtf1->text()).fileName();
    treeModel_->setPlaces(std::make_shared<const FindingPlaces>(treeModel_->tree(), std::move(result.findings), snapshotFile_));
    lblCount->setCaption(QString::fromStdString(result.countCaption));
    lblNilTag->setCaption(QString::fromStdString(result.nilTagCaption));
    btnFIXMap->setEnabled(result.fixObjIdEnabled);
}

void MainWindow::showTree(mapanalyzer::ReportTree tree)
{
    treeModel_->setTree(std::move(tree));
    for (const auto node : treeModel_->expandedNodes())
        tv1->expand(treeModel_->indexOf(node));
}

void MainWindow::btnFIXMapClick()
{
    btnFIXMap->setEnabled(false);
    // A failed repair starts no run: the report shown stays.
    runAndShow([this] {
        return session_.fixObjectIdsThenRun(mapPath(), [this](const mapanalyzer::ObjectIdRepairResult &) { startRun(); });
    });
}

void MainWindow::btnOPCSignalClick()
{
    std::optional<QString> failure;
    try {
        session_.rebuildSignalIndex(mapPath());
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    appendNewLogLines();
    if (failure)
        ShowErrorBox(this, *failure);
}

void MainWindow::appendNewLogLines()
{
    const auto &lines = session_.log().lines();
    if (shownLogLines_ >= lines.size())
        return;
    QStringList added;
    added.reserve(static_cast<qsizetype>(lines.size() - shownLogLines_));
    for (std::size_t i = shownLogLines_; i < lines.size(); ++i)
        added << QString::fromStdString(lines[i]);
    mmo1->appendPlainText(added.join(QLatin1Char('\n')));
    shownLogLines_ = lines.size();
}

void MainWindow::treeMenu(const QPoint &pos)
{
    QMenu menu(this);
    addViewActions(menu, tv1->indexAt(pos));
    menu.exec(tv1->viewport()->mapToGlobal(pos));
}

void MainWindow::addViewActions(QMenu &menu, const QModelIndex &index)
{
    const FindingPlaces *places = treeModel_->places();
    const auto node = treeModel_->nodeOf(index);
    const bool located = places && !places->locationsAt(treeModel_->tree(), node).empty();
    QAction *show = menu.addAction(QStringLiteral("Показать на виде"), this, [this, index] { showOnView(index); });
    show->setEnabled(located && snapshot_);
    const QString tag = places ? places->tagAt(treeModel_->tree(), node) : QString();
    const QString whereUsed = tag.isEmpty() ? QStringLiteral("Где используется…")
                                            : QStringLiteral("Где используется «%1»").arg(tag);
    menu.addAction(whereUsed, this, [this, tag] { showWhereUsed(tag); });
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
        ShowErrorBox(this, QStringLiteral("Вид строится по результатам анализа: выполните анализ карты"));
        return nullptr;
    }
    auto *window = new ViewWindow(snapshot_, std::move(locations), caption, snapshotFile_, this);
    if (!window->hasView()) {
        delete window;
        ShowErrorBox(this, QStringLiteral("Вида нет в результатах последнего анализа: выполните анализ заново"));
        return nullptr;
    }
    window->show();
    return window;
}

void MainWindow::showLocation(const mapanalyzer::FindingLocation &location)
{
    const QString caption = QString::fromStdString(location.typeName.empty() ? location.typeGuid : location.typeName)
        + QStringLiteral(" · Тег: ") + QString::fromStdString(location.tag);
    openViewWindow({location}, caption);
}

WhereUsedWindow *MainWindow::showWhereUsed(const QString &tag)
{
    if (!whereUsed_) {
        whereUsed_ = new WhereUsedWindow(
            [this](const QString &text, mapanalyzer::SignalMatch match) {
                const mapanalyzer::OpcSignalIndex *index = signalIndexForSearch();
                return index ? mapanalyzer::findSignalUses(*index, text.toStdString(), match)
                             : std::vector<mapanalyzer::SignalHit>{};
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
    // Built here, on the GUI thread, behind the busy cursor, the one time it is missing.
    if (!session_.signalIndex()) {
        std::optional<QString> failure;
        {
            const auto guard = CursorHelper::hourglass(btn3);
            try {
                session_.rebuildSignalIndex(mapPath());
            } catch (const std::exception &e) {
                failure = errorText(e);
            }
            appendNewLogLines();
        }
        if (failure) {
            ShowErrorBox(this, *failure);
            return nullptr;
        }
    }
    return session_.signalIndex();
}
