#pragma once
#include "analysis/Finding.h"
#include "analysis/SignalSearch.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QTableView;

namespace mapanalyzer {

class WhereUsedModel;

// "Где используется": the primitives bound to a tag, or to every tag holding some text.
class WhereUsedWindow : public QWidget {
    Q_OBJECT
public:
    // Gives the uses for a text; empty when there is nothing to search.
    // Nothing while the signal index is still being built; the search is then repeated by
    // searchAgain() once it is there.
    using Search = std::function<std::optional<std::vector<mapanalyzer::SignalHit>>(const QString &text,
                                                                                    mapanalyzer::SignalMatch)>;

    explicit WhereUsedWindow(Search search, QWidget *parent = nullptr);

    // The uses of exactly this tag, the tag put in the search box.
    void findTag(const QString &tag);
    // The last search once more (the signal index it waited for is built).
    void searchAgain();
    QLineEdit *queryEdit() const { return query_; }
    QTableView *table() const { return table_; }
    WhereUsedModel *model() const { return model_; }
    QLabel *summary() const { return summary_; }

public slots:
    // The uses of every tag that holds the text in the search box.
    void findPart();

signals:
    void showRequested(const mapanalyzer::FindingLocation &location);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void search(const QString &text, mapanalyzer::SignalMatch match, const QString &what);
    void showHits(std::vector<mapanalyzer::SignalHit> hits, const QString &what);

    Search search_;
    std::function<void()> last_;
    QLineEdit *query_ = nullptr;
    QTableView *table_ = nullptr;
    WhereUsedModel *model_ = nullptr;
    QLabel *summary_ = nullptr;
};

} // namespace mapanalyzer
