/*
 * Runs tag searches through the callback given at construction and shows the hits in a table with
 * a summary line under it. A search for a whole tag or for part of one is first stored in last_ as
 * a closure and then run, so searchAgain() can repeat the same request. When the callback has no
 * answer yet, the table is emptied and the summary says that the search will be repeated. A double
 * click on a row leaves the window as showRequested with that row's location.
 */
#include "WhereUsedWindow.h"

#include "WhereUsedModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace mapanalyzer {

using mapanalyzer::SignalMatch;

WhereUsedWindow::WhereUsedWindow(Search search, QWidget *parent)
    : QWidget(parent, Qt::Window), search_(std::move(search))
{
    setObjectName(QStringLiteral("whereUsedWindow"));
    setWindowTitle(QStringLiteral("Где используется"));

    query_ = new QLineEdit(this);
    query_->setObjectName(QStringLiteral("whereUsedQuery"));
    query_->setPlaceholderText(QStringLiteral("Тег или часть тега"));
    query_->setClearButtonEnabled(true);
    connect(query_, &QLineEdit::returnPressed, this, &WhereUsedWindow::findPart);
    auto *find = new QPushButton(QStringLiteral("Найти"), this);
    find->setObjectName(QStringLiteral("whereUsedFind"));
    find->setAutoDefault(false);
    connect(find, &QPushButton::clicked, this, &WhereUsedWindow::findPart);

    model_ = new WhereUsedModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("whereUsedTable"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setToolTip(QStringLiteral("Двойной щелчок — показать на виде"));
    // The table shows model_ directly, so the clicked row is also the model's row; with a sorting
    // or filtering proxy between them the index would have to be mapped back first.
    connect(table_, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { emit showRequested(model_->location(index.row())); });

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("whereUsedSummary"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Тег:"), this));
    top->addWidget(query_, 1);
    top->addWidget(find);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    layout->addWidget(summary_);
    resize(820, 420);
}

void WhereUsedWindow::findTag(const QString &tag)
{
    // setText() does not emit returnPressed, so filling the box does not start a search by part.
    query_->setText(tag);
    // The closure keeps its own copy of the tag: a repeat looks for the same one even if the box
    // has been edited since.
    last_ = [this, tag] { search(tag, SignalMatch::Whole, QStringLiteral("тег «%1»").arg(tag)); };
    last_();
}

void WhereUsedWindow::findPart()
{
    const QString text = query_->text();
    last_ = [this, text] { search(text, SignalMatch::Part, QStringLiteral("теги, содержащие «%1»").arg(text)); };
    last_();
}

void WhereUsedWindow::searchAgain()
{
    // last_ is empty until the first search, and calling an empty std::function throws.
    if (last_)
        last_();
}

void WhereUsedWindow::search(const QString &text, SignalMatch match, const QString &what)
{
    std::optional<std::vector<mapanalyzer::SignalHit>> hits = search_(text, match);
    // An empty vector is not this case: it is a finished search that found nothing, and it goes on
    // to showHits().
    if (!hits) {
        model_->setHits({});
        summary_->setText(QStringLiteral("Строится индекс сигналов карты: поиск будет повторён, когда он будет готов"));
        return;
    }
    showHits(std::move(*hits), what);
}

void WhereUsedWindow::showHits(std::vector<mapanalyzer::SignalHit> hits, const QString &what)
{
    model_->setHits(std::move(hits));
    table_->resizeColumnsToContents();
    // Primitives are counted as the report counts them, once each; a primitive bound to
    // several of the tags found has a row for each, and then the rows are counted too.
    const int primitives = model_->primitiveCount();
    const int rows = model_->rowCount();
    // The text in `what` goes in last, since each arg() fills the lowest-numbered marker left: a
    // tag that itself holds "%1" would otherwise swallow a number.
    summary_->setText(rows == primitives ? QStringLiteral("Примитивов: %1 (%2)").arg(primitives).arg(what)
                                         : QStringLiteral("Примитивов: %1, строк: %2 (%3)").arg(primitives).arg(rows).arg(what));
}

void WhereUsedWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the window, as it would a dialog; the controls in it leave Esc unused.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace mapanalyzer
