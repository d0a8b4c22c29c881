#pragma once
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QModelIndex;
class QTreeView;

namespace mapanalyzer {

class ComparisonTreeModel;
class MapSnapshot;
class ViewWindow;
struct MapComparison;

// A window of its own for the comparison of an older map with a newer one: the tree of
// `mapcheck diff --format text`; a changed primitive is shown on the newer map's view with the
// changes marked; the whole can be saved as `mapcheck diff` writes it.
class ComparisonWindow : public QWidget {
    Q_OBJECT
public:
    // The file names are shown, and written into a saved comparison, as given.
    ComparisonWindow(std::shared_ptr<const MapComparison> comparison, std::shared_ptr<const MapSnapshot> newerSnapshot,
                     const QString &oldFile, const QString &newFile, QWidget *parent = nullptr);

    ComparisonTreeModel *model() const { return model_; }
    QTreeView *tree() const { return tree_; }

    // The newer map's view of the primitive a row names, its view's changes marked; null
    // when the row names none, or its view is not in the newer map.
    ViewWindow *showChange(const QModelIndex &index);
    // Saves the comparison in a format picked in a file dialog.
    void saveAs();
    // Saves without asking; false, after an error box, when it could not be written or would
    // replace one of the compared maps or of `setOtherOpenMaps`'.
    bool saveTo(const QString &path, const QString &filter = {});
    // The two maps compared, as given.
    QStringList mapFiles() const { return {oldFile_, newFile_}; }
    // The maps open elsewhere (the main window's), which a save must not replace either.
    void setOtherOpenMaps(std::function<QStringList()> maps) { otherOpenMaps_ = std::move(maps); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();

    std::shared_ptr<const MapComparison> comparison_;
    std::shared_ptr<const MapSnapshot> snapshot_;
    QString oldFile_;
    QString newFile_;
    std::function<QStringList()> otherOpenMaps_;
    ComparisonTreeModel *model_ = nullptr;
    QTreeView *tree_ = nullptr;
};

} // namespace mapanalyzer
