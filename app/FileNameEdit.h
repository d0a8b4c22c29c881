#pragma once
#include <QLineEdit>

class QAction;
class QFileDialog;

namespace mapanalyzer {

// A file-name edit with a browse button inside its right end (also Alt+Down). The browse
// dialog offers only the files that match the edit's filter and puts the chosen path in the edit.
class FileNameEdit : public QLineEdit {
    Q_OBJECT
public:
    // nameFilter in the dialog's form, e.g. "Карта ЗОРН.SCADA (map.conf)".
    explicit FileNameEdit(const QString &nameFilter, QWidget *parent = nullptr);

    QAction *browseAction() const { return browse_; }

public slots:
    void browse();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void prepareDialog(QFileDialog &dialog) const;

    QString nameFilter_;
    QAction *browse_;
};

} // namespace mapanalyzer
