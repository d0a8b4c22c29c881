#pragma once
#include "analysis/Finding.h"

#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;

namespace mapanalyzer {

class PictureOverlay;
class ViewCanvas;
class ViewScene;
class MapSnapshot;

// A window of its own showing a view of the map to scale, the primitives a finding (or a
// search) names highlighted; the other views they lie on are a choice away.
class ViewWindow : public QWidget {
    Q_OBJECT
public:
    // `caption` says what is highlighted; `mapFile` names the map in the places; `overlay`
    // marks more on every view shown.
    ViewWindow(std::shared_ptr<const mapanalyzer::MapSnapshot> snapshot,
               std::vector<mapanalyzer::FindingLocation> highlighted, const QString &caption, const QString &mapFile,
               QWidget *parent = nullptr, std::shared_ptr<const PictureOverlay> overlay = {});
    ~ViewWindow() override;

    // False when none of the locations lies on a view of the snapshot.
    bool hasView() const { return !views_.empty(); }
    // Whether this window shows exactly these locations of this snapshot.
    bool shows(const mapanalyzer::MapSnapshot *snapshot, const std::vector<mapanalyzer::FindingLocation> &highlighted) const;
    // Shown again in front of the others, taking the keyboard.
    void bringForward();
    // The map data it draws from.
    const mapanalyzer::MapSnapshot *snapshot() const { return snapshot_.get(); }
    ViewScene *scene() const { return scene_; }
    ViewCanvas *canvas() const { return canvas_; }
    QSize exportSize() const;

    bool savePng(const QString &path);
    bool saveSvg(const QString &path);

public slots:
    void showView(int choice);

private slots:
    void askPng();
    void askSvg();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls(const QString &caption);
    int firstToShow() const;
    QString askFile(const QString &filter, const QString &suffix);

    std::shared_ptr<const mapanalyzer::MapSnapshot> snapshot_;
    std::vector<mapanalyzer::FindingLocation> highlighted_;
    std::vector<std::size_t> views_; // the snapshot's views the locations lie on, in their order
    QString mapFile_;
    std::shared_ptr<const PictureOverlay> overlay_;
    QComboBox *viewChoice_ = nullptr;
    QLabel *summary_ = nullptr;
    ViewCanvas *canvas_ = nullptr;
    ViewScene *scene_ = nullptr;
};

} // namespace mapanalyzer
