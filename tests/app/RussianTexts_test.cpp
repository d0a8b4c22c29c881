// Every word the window's dialogs and message boxes show is Russian, Qt's own included.
#include "ApplicationTitle.h"
#include "ModalDialogs.h"
#include "QtTranslations.h"
#include "ShownWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace {

// What a view of the dialog shows: its header and every row under its root, all columns.
void addViewTexts(QAbstractItemView *view, QStringList &texts)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
        texts << model->headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
        for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
            texts << model->index(r, c, view->rootIndex()).data().toString();
}

// Every text a user can meet in the dialog: caption, labels, buttons, tooltips, fields, lists,
// its context menus' entries.
QStringList dialogTexts(QDialog *dialog)
{
    QStringList texts{dialog->windowTitle()};
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(dialog))
            continue;
        texts << w->toolTip();
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            texts << button->text();
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            texts << edit->text() << edit->placeholderText();
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        else if (auto *view = qobject_cast<QAbstractItemView *>(w))
            addViewTexts(view, texts);
    }
    for (QAction *action : dialog->findChildren<QAction *>())
        texts << action->text() << action->toolTip();
    return texts;
}

// Words of three or more Latin letters, once paths and file names are gone.
QStringList latinWords(const QStringList &texts)
{
    static const QRegularExpression paths(QStringLiteral(R"((/[^\s«»"]*)|([\w-]+\.(conf|txt|json|html|sarif)))"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    QStringList found;
    for (QString text : texts) {
        text.remove(QLatin1Char('&')).replace(paths, QStringLiteral(" "));
        for (auto it = word.globalMatch(text); it.hasNext();)
            found << it.next().captured();
    }
    return found;
}

// Names shown on purpose: formats, control names, the program's title, folders of the machine
// the sidebar and path boxes name, and the map's name, which the report's suggested name takes.
QSet<QString> allowedWords(const QString &folder, const QString &map)
{
    QSet<QString> allowed{"JSON", "SARIF", "HTML", "XML", "PNG", "SVG", "ID", "FixObjID",
                          "txt", "json", "html", "sarif", "conf"};
    for (const QString &title : ApplicationTitle().split(QRegularExpression(QStringLiteral("[^A-Za-z]+"))))
        allowed << title;
    for (const QString &path : {folder, QDir::homePath(), QDir::tempPath(), QFileInfo(map).completeBaseName()})
        for (const QString &part : path.split(QRegularExpression(QStringLiteral("[^A-Za-z]+"))))
            allowed << part;
    return allowed;
}

class RussianTexts : public ShownWindow {
protected:
    void SetUp() override
    {
        ShownWindow::SetUp();
        ASSERT_TRUE(InstallQtTranslations(*qApp)); // as the program does
    }
};

TEST_F(RussianTexts, DialogsAndMessageBoxesSpeakOnlyRussian)
{
    const QString map = mapFrom("doors.conf");
    const QString broken = mapFrom("not_xml.conf", QStringLiteral("broken.conf"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("отчёты"))); // a folder in the file list
    QFile(dir.filePath(QStringLiteral("report.txt"))).open(QIODevice::WriteOnly);
    QAction *browse = probe.edtf1->findChild<QAction *>(QStringLiteral("browse"));
    ASSERT_NE(browse, nullptr);

    const struct {
        const char *what;
        std::function<void()> open;
        int dialogs;  // how many dialogs and boxes open
    } cases[] = {
        {"missing map box", [&] { probe.run(dir.filePath(QStringLiteral("absent.conf"))); }, 1},
        {"XML error box", [&] { probe.run(broken); }, 1},
        {"browse dialog", [&] { browse->trigger(); }, 1},
        {"save dialog",
         [&] {
             runQuietly(map);
             action("saveReport")->trigger();
         },
         1},
    };
    const QSet<QString> allowed = allowedWords(dir.path(), map);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QList<QDialog *> seen;
        QStringList texts;
        bool reading = false;
        WithModalDialogs(c.open, [&](QDialog *dialog) {
            if (reading)
                return; // the list is still being filled below
            if (!seen.contains(dialog)) {
                seen << dialog;
                if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
                    // The detailed list, filled: kinds, sizes and dates are Qt's words too.
                    files->setViewMode(QFileDialog::Detail);
                    reading = true;
                    auto *list = files->findChild<QTreeView *>(QStringLiteral("treeView"));
                    EXPECT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 2; }));
                    QTest::qWait(200); // sizes and dates come in after the names
                    reading = false;
                }
                texts << dialogTexts(dialog);
                if (auto *box = qobject_cast<QMessageBox *>(dialog))
                    texts << box->text() << box->informativeText();
                if (qobject_cast<QMessageBox *>(dialog))
                    EXPECT_EQ(dialog->windowTitle(), qobject_cast<QFileDialog *>(dialog->parentWidget())
                                                         ? dialog->parentWidget()->windowTitle()
                                                         : ApplicationTitle());
            }
            dialog->reject();
        });
        EXPECT_EQ(seen.size(), c.dialogs);
        QStringList english;
        for (const QString &w : latinWords(texts))
            if (!allowed.contains(w))
                english << w;
        EXPECT_TRUE(english.isEmpty()) << english.join(QLatin1Char(' ')).toStdString() << "\nin:\n"
                                       << texts.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
