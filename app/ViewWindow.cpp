/*
 * Finds which views the given locations lie on, offers them in a list, and shows the chosen one as
 * a scene built afresh for each choice. A position in the list is also a position in views_, which
 * in turn holds the snapshot's view numbers; the two must not be mixed. The path runs from the
 * list through showView to a new picture, then a scene, then the canvas. Export reads the current
 * scene's picture, so files hold what is shown, whole, whatever the zoom on screen. The snapshot
 * is shared, which keeps the data behind the pictures alive as long as the window.
 */
#include "ViewWindow.h"

#include "PictureOverlay.h"
#include "RecentFolders.h"
#include "SvgPicture.h"
#include "ViewCanvas.h"
#include "ViewScene.h"
#include "analysis/MapSnapshot.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace mapanalyzer {

using mapanalyzer::FindingLocation;

ViewWindow::ViewWindow(std::shared_ptr<const mapanalyzer::MapSnapshot> snapshot, std::vector<FindingLocation> highlighted,
                       const QString &caption, const QString &mapFile, QWidget *parent,
                       std::shared_ptr<const PictureOverlay> overlay)
    : QWidget(parent, Qt::Window), snapshot_(std::move(snapshot)), highlighted_(std::move(highlighted)), mapFile_(mapFile),
      overlay_(std::move(overlay))
{
    setObjectName(QStringLiteral("viewWindow"));
    // Closing deletes the window, so it must be made with new, and a plain pointer to it dangles
    // after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    // Each view is kept once, in the order the locations first name it; a location whose path the
    // snapshot does not find adds nothing. This must come before buildControls, which fills the
    // list from views_.
    for (const FindingLocation &at : highlighted_)
        if (const auto view = snapshot_->findView(at.viewPath))
            if (std::find(views_.begin(), views_.end(), *view) == views_.end())
                views_.push_back(*view);
    buildControls(caption);
    resize(900, 640);
    if (hasView()) {
        const int first = firstToShow();
        // If the index changes, the signal would build the scene once and the call below a second
        // time; if it stays 0, no signal comes at all. Blocking it and calling directly gives one
        // build in either case.
        const QSignalBlocker quiet(viewChoice_);
        viewChoice_->setCurrentIndex(first);
        showView(first);
    }
}

// Returns a position in views_, not a view number: with views_ holding {7, 3} and a primitive
// named only on view 3, the result is 1. The final 0 is an entry only when views_ is not empty,
// which the caller checks.
int ViewWindow::firstToShow() const
{
    // A view with something to draw: one a location names a primitive on, else any with
    // primitives (a view named as a whole, like an unlinked one, may hold none itself).
    for (std::size_t k = 0; k < views_.size(); ++k)
        for (const FindingLocation &at : highlighted_)
            if (at.kind == FindingLocation::Kind::Primitive && snapshot_->viewName(views_[k]) == at.viewPath)
                return static_cast<int>(k);
    for (std::size_t k = 0; k < views_.size(); ++k)
        if (snapshot_->primitiveCount(views_[k]) > 0)
            return static_cast<int>(k);
    return 0;
}

ViewWindow::~ViewWindow() = default;

namespace {

// Every field here must match, the source position included; the type's name takes no part, its
// GUID does.
bool samePlace(const FindingLocation &a, const FindingLocation &b)
{
    return a.kind == b.kind && a.viewPath == b.viewPath && a.objectId == b.objectId && a.typeGuid == b.typeGuid
        && a.tag == b.tag && a.x == b.x && a.y == b.y && a.place.line == b.place.line
        && a.place.column == b.place.column;
}

} // namespace

// The snapshot is compared by address, which is enough because this window's share keeps that
// address from being reused. The locations must agree in number and order: the same ones in
// another order count as different.
bool ViewWindow::shows(const mapanalyzer::MapSnapshot *snapshot, const std::vector<FindingLocation> &highlighted) const
{
    return snapshot == snapshot_.get()
        && std::equal(highlighted.begin(), highlighted.end(), highlighted_.begin(), highlighted_.end(), samePlace);
}

void ViewWindow::bringForward()
{
    // show() alone would leave a minimized window minimized.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void ViewWindow::buildControls(const QString &caption)
{
    auto *captionLabel = new QLabel(caption, this);
    captionLabel->setObjectName(QStringLiteral("caption"));
    captionLabel->setWordWrap(true);
    captionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    viewChoice_ = new QComboBox(this);
    viewChoice_->setObjectName(QStringLiteral("viewChoice"));
    for (std::size_t v : views_)
        viewChoice_->addItem(QString::fromUtf8(snapshot_->viewName(v)));
    // One view is no choice: the list only says which it is.
    viewChoice_->setEnabled(views_.size() > 1);
    if (views_.size() <= 1)
        viewChoice_->setToolTip(QStringLiteral("Найденное лежит на одном виде"));
    // Connected only after the list is filled: adding the first entry selects it, and the signal
    // would run showView while canvas_ and summary_ are still null.
    connect(viewChoice_, &QComboBox::currentIndexChanged, this, &ViewWindow::showView);

    canvas_ = new ViewCanvas(this);
    canvas_->setObjectName(QStringLiteral("viewCanvas"));

    auto *fit = new QPushButton(QStringLiteral("Вписать"), this);
    fit->setObjectName(QStringLiteral("fitButton"));
    fit->setToolTip(QStringLiteral("Весь вид в окне"));
    connect(fit, &QPushButton::clicked, canvas_, &ViewCanvas::fit);
    auto *png = new QPushButton(QStringLiteral("Сохранить PNG…"), this);
    png->setObjectName(QStringLiteral("pngButton"));
    connect(png, &QPushButton::clicked, this, &ViewWindow::askPng);
    auto *svg = new QPushButton(QStringLiteral("Сохранить SVG…"), this);
    svg->setObjectName(QStringLiteral("svgButton"));
    connect(svg, &QPushButton::clicked, this, &ViewWindow::askSvg);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Вид:"), this));
    top->addWidget(viewChoice_, 1);
    top->addWidget(fit);
    top->addWidget(png);
    top->addWidget(svg);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(captionLabel);
    layout->addLayout(top);
    layout->addWidget(canvas_, 1);
    layout->addWidget(summary_);
}

// Also reached by the list's signal, which gives -1 when nothing is chosen; such an index leaves
// the current scene as it is. Any other call replaces the scene, so pointers got earlier from
// scene() or from its picture become invalid.
void ViewWindow::showView(int choice)
{
    if (choice < 0 || static_cast<std::size_t>(choice) >= views_.size())
        return;
    const std::size_t view = views_[static_cast<std::size_t>(choice)];
    ViewPicture picture = makeViewPicture(*snapshot_, view, highlighted_, mapFile_);
    // The overlay works on the picture before the scene is made, because the scene takes its
    // rectangle from the picture's bounds in its constructor. What the overlay adds as items needs
    // the finished scene and so comes after.
    if (overlay_)
        overlay_->widen(picture);
    auto *scene = new ViewScene(std::move(picture), this);
    if (overlay_)
        overlay_->addTo(*scene);
    // The canvas gets the new scene before the old one is deleted, so it is never left without
    // one. On the first call scene_ is null and the delete does nothing.
    canvas_->setScene(scene);
    delete scene_;
    scene_ = scene;
    canvas_->fit();
    // The local picture was moved into the scene, so its name and counts are read back from there.
    // The second number in the summary includes the highlighted primitives.
    const ViewPicture &shown = scene_->picture();
    setWindowTitle(QStringLiteral("Вид — ") + shown.viewName);
    summary_->setText(QStringLiteral("Выделено: %1 · примитивов на виде: %2 · колесо — масштаб, перетаскивание — сдвиг")
                          .arg(shown.highlightedCount)
                          .arg(shown.items.size()));
}

// The longer side gets 1600 pixels and the other follows in proportion: bounds of 200 by 100 give
// 1600 by 800. Bounds of 1 by 4000 would round to a width of 0, which the lower limit raises to 1.
// Without a scene the result is a square.
QSize ViewWindow::exportSize() const
{
    const QRectF bounds = scene_ ? scene_->picture().bounds : QRectF(0, 0, 1, 1);
    constexpr int kLongSide = 1600;
    if (bounds.width() >= bounds.height())
        return QSize(kLongSide, std::max(1, qRound(kLongSide * bounds.height() / bounds.width())));
    return QSize(std::max(1, qRound(kLongSide * bounds.width() / bounds.height())), kLongSide);
}

bool ViewWindow::savePng(const QString &path)
{
    if (!scene_)
        return false;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place only on commit. The chain stops at
    // the first failure, so a failed render or write leaves an existing file as it was.
    return file.open(QIODevice::WriteOnly) && scene_->renderImage(exportSize()).save(&file, "PNG") && file.commit();
}

bool ViewWindow::saveSvg(const QString &path)
{
    if (!scene_)
        return false;
    QSaveFile file(path);
    const QByteArray svg = svgOf(scene_->picture());
    // Comparing the count with the size catches a short write as well as the -1 of an error,
    // before commit can replace anything.
    return file.open(QIODevice::WriteOnly) && file.write(svg) == svg.size() && file.commit();
}

QString ViewWindow::askFile(const QString &filter, const QString &suffix)
{
    // The view's name as a file name: characters no file system takes become "_".
    QString name = scene_ ? scene_->picture().viewName : QString();
    // A run of such characters becomes a single "_": "A/B: C" turns into "A_B_ C", and "A\\/B"
    // into "A_B".
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]+")), QStringLiteral("_"));
    const QString folder = RecentFolders::folder(RecentFolders::Kind::Picture, QDir::homePath());
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить изображение вида"),
                                                      QDir(folder).filePath(name.trimmed() + suffix), filter);
    // The folder is remembered as soon as a path is chosen, whether or not the saving then
    // succeeds; a cancelled dialog gives an empty path and changes nothing.
    if (!path.isEmpty())
        RecentFolders::remember(RecentFolders::Kind::Picture, path);
    return path;
}

void ViewWindow::askPng()
{
    const QString path = askFile(QStringLiteral("Изображение PNG (*.png)"), QStringLiteral(".png"));
    if (!path.isEmpty() && !savePng(path))
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Не удалось сохранить файл: ") + path);
}

void ViewWindow::askSvg()
{
    const QString path = askFile(QStringLiteral("Рисунок SVG (*.svg)"), QStringLiteral(".svg"));
    if (!path.isEmpty() && !saveSvg(path))
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Не удалось сохранить файл: ") + path);
}

void ViewWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the window, as it would a dialog; the controls in it leave Esc unused.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // With delete on close set, this also ends the window's life. Esc with a modifier goes on
        // to the base class.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace mapanalyzer
