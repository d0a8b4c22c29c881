#pragma once
#include <QWidget>

#include <memory>

class QLabel;
class QModelIndex;
class QTreeView;

namespace mapanalyzer {

class ComparisonTreeModel;
class MapSnapshot;
class ViewWindow;
struct MapComparison;

// A window of its own for the comparison of an older map with a newer one: the changes by
// view under the new and fixed findings; a changed primitive is shown on the newer map's view
// with the changes marked; the whole can be saved as `mapcheck diff` writes it.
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
    // Saves without asking; false, after an error box, when it could not be written.
    bool saveTo(const QString &path, const QString &filter = {});

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();

    std::shared_ptr<const MapComparison> comparison_;
    std::shared_ptr<const MapSnapshot> snapshot_;
    QString oldFile_;
    QString newFile_;
    ComparisonTreeModel *model_ = nullptr;
    QTreeView *tree_ = nullptr;
};

} // namespace mapanalyzer
