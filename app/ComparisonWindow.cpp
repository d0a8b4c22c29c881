/*
 * Shows a finished comparison as a tree and leads from it to two actions. Double-clicking a
 * primitive's row opens the newer map's view with the change marks laid over it, while the button
 * runs a file dialog whose answer goes to saveTo(). The comparison and the snapshot are shared, so
 * the view windows opened from here can hold them as well. Save errors end in a message box and do
 * not leave the window.
 */
#include "ComparisonWindow.h"

#include "ChangeOverlay.h"
#include "ComparisonFile.h"
#include "ComparisonTreeModel.h"
#include "ErrorBox.h"
#include "ErrorText.h"
#include "FileDialogListModel.h"
#include "RecentFolders.h"
#include "ViewWindow.h"
#include "analysis/MapSnapshot.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>

namespace mapanalyzer {

ComparisonWindow::ComparisonWindow(std::shared_ptr<const MapComparison> comparison,
                                   std::shared_ptr<const MapSnapshot> newerSnapshot, const QString &oldFile,
                                   const QString &newFile, QWidget *parent)
    : QWidget(parent, Qt::Window), comparison_(std::move(comparison)), snapshot_(std::move(newerSnapshot)),
      oldFile_(oldFile), newFile_(newFile)
{
    setObjectName(QStringLiteral("comparisonWindow"));
    // Closing destroys the window, so a pointer kept to it dangles afterwards unless it is
    // guarded.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Сравнение карт — ") + QFileInfo(newFile_).fileName());
    // Made before the controls, because buildControls() hands it to the tree and then expands the
    // rows.
    model_ = new ComparisonTreeModel(comparison_, this);
    buildControls();
    resize(760, 560);
}

void ComparisonWindow::buildControls()
{
    auto *files = new QLabel(QStringLiteral("Было: %1\nСтало: %2").arg(oldFile_, newFile_), this);
    files->setObjectName(QStringLiteral("comparedFiles"));
    files->setTextInteractionFlags(Qt::TextSelectableByMouse);

    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("comparisonTree"));
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    // Lets the tree measure one row for all, which keeps a long comparison quick to lay out; it
    // holds because each row is a single line of text.
    tree_->setUniformRowHeights(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The handler below does the toggling itself. With the built-in expansion left on, a double
    // click would toggle a row twice, and would also fold a primitive's row while opening its
    // view.
    tree_->setExpandsOnDoubleClick(false);
    // The tree stands open, every line shown as `mapcheck diff` lists it; a primitive's line
    // opens its view.
    tree_->expandAll();
    connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!model_->primitiveAt(index))
            tree_->setExpanded(index, !tree_->isExpanded(index));
        else
            showChange(index);
    });

    auto *save = new QPushButton(QStringLiteral("Сохранить сравнение…"), this);
    save->setObjectName(QStringLiteral("saveComparison"));
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &ComparisonWindow::saveAs);
    auto *hint = new QLabel(QStringLiteral("Двойной щелчок по примитиву — показать изменения на виде новой карты"), this);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(hint, 1);
    bottom->addWidget(save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(files);
    layout->addWidget(tree_, 1);
    layout->addLayout(bottom);
}

ViewWindow *ComparisonWindow::showChange(const QModelIndex &index)
{
    const PrimitiveChange *change = model_->primitiveAt(index);
    // Without a snapshot there is no picture to draw, so the row opens nothing and no error is
    // shown.
    if (!change || !snapshot_)
        return nullptr;
    // The view as a whole: the window draws all of it, the overlay marks what changed there.
    FindingLocation view;
    view.kind = FindingLocation::Kind::View;
    view.viewPath = change->view;
    auto *window = new ViewWindow(snapshot_, {view}, index.data().toString(), QFileInfo(newFile_).fileName(), this,
                                  std::make_shared<ChangeOverlay>(comparison_));
    // Whether the view exists is known only once the window is built. A primitive on a view that
    // the newer map dropped ends here: the unshown window is deleted at once and null is returned.
    if (!window->hasView()) {
        delete window;
        showErrorBox(this, QStringLiteral("Вида «%1» нет в новой карте").arg(QString::fromStdString(change->view)));
        return nullptr;
    }
    window->show();
    return window;
}

void ComparisonWindow::saveAs()
{
    QFileDialog dialog(this, QStringLiteral("Сохранить сравнение"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog); // like the report's save
    // Works on the dialog's own widgets, which exist only because the native dialog was turned off
    // above.
    FileDialogListModel::install(dialog);
    QStringList filters;
    for (const ReportFileType &type : comparisonFileTypes())
        filters << type.filter;
    dialog.setNameFilters(filters);
    // The first type's suffix goes with the filter selected at the start. It is added to names
    // typed without one.
    dialog.setDefaultSuffix(comparisonFileTypes().front().suffix);
    // Keeps the added suffix in step with the chosen filter. Otherwise a bare name would get the
    // first type's suffix, and saveTo() lets the suffix win over the filter.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        for (const ReportFileType &type : comparisonFileTypes())
            if (type.filter == filter)
                dialog.setDefaultSuffix(type.suffix);
    });
    const QString newFile = QFileInfo(newFile_).absoluteFilePath();
    // The newer map's folder is passed along as the default for the remembered one.
    dialog.setDirectory(RecentFolders::folder(RecentFolders::Kind::Report, QFileInfo(newFile).absolutePath()));
    // Inner dots become underscores, since the dialog would take what follows a dot for a suffix
    // and add none: "plant.v2.map" suggests "plant_v2_сравнение", not "plant.v2_сравнение".
    dialog.selectFile(QFileInfo(newFile).completeBaseName().replace(QLatin1Char('.'), QLatin1Char('_'))
                      + QStringLiteral("_сравнение"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // Remembered before the save, so the folder is kept even when writing fails.
    RecentFolders::remember(RecentFolders::Kind::Report, path);
    saveTo(path, dialog.selectedNameFilter());
}

bool ComparisonWindow::saveTo(const QString &path, const QString &filter)
{
    try {
        // The other open maps are asked for at each save, not stored, because they may change
        // while this window stays open. With no callback set, only the two compared maps are
        // protected.
        const OpenMaps maps(mapFiles() + (otherOpenMaps_ ? otherOpenMaps_() : QStringList()));
        saveComparisonFile(path, *comparison_, oldFile_.toStdString(), newFile_.toStdString(),
                           comparisonFileFormatFor(path, filter), maps);
        return true;
    } catch (...) {
        // Catches whatever the steps above throw, a refused overwrite as well as a failed write,
        // so no exception escapes into Qt's event loop, which does not support that.
        showErrorBox(this, errorText(std::current_exception()));
        return false;
    }
}

void ComparisonWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the window, as it closes a view window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace mapanalyzer
