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
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTreeView>

#include <functional>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace mapanalyzer {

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
    for (const QString &title : applicationTitle().split(QRegularExpression(QStringLiteral("[^A-Za-z]+"))))
        allowed << title;
    for (const QString &path : {folder, QDir::homePath(), QDir::tempPath(), QFileInfo(map).completeBaseName()})
        for (const QString &part : path.split(QRegularExpression(QStringLiteral("[^A-Za-z]+"))))
            allowed << part;
    return allowed;
}

// A report file the save cannot replace: a named pipe, or where there are none a read-only file.
QString unwritableReport(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("pipe.txt"));
#ifdef Q_OS_UNIX
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
        return path;
#endif
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner);
    return path;
}

class RussianTexts : public ShownWindow {
protected:
    void SetUp() override
    {
        ShownWindow::SetUp();
        ASSERT_TRUE(installQtTranslations(*qApp)); // as the program does
    }
};

TEST_F(RussianTexts, DialogsAndMessageBoxesSpeakOnlyRussian)
{
    const QString map = mapFrom("doors.conf");
    const QString broken = mapFrom("not_xml.conf", QStringLiteral("broken.conf"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("отчёты"))); // a folder in the file list
    QFile(dir.filePath(QStringLiteral("report.txt"))).open(QIODevice::WriteOnly);
    QAction *browse = probe.mapPathEdit->findChild<QAction *>(QStringLiteral("browse"));
    ASSERT_NE(browse, nullptr);
    const auto saveReport = [&] {
        runQuietly(map);
        action("saveReport")->trigger();
        EXPECT_TRUE(probe.waitIdle());
    };
    // In a folder of its own, so that the listings above do not show it.
    const QString unwritable = unwritableReport(dir.filePath(QStringLiteral("отчёты")));

    const struct {
        const char *what;
        std::function<void()> open;
        int dialogs;  // how many dialogs and boxes open
        QString choose = {}; // the file picked in the file dialog; none: the dialog is closed
        bool replace = false; // the answer to Qt's question before a file is replaced
    } cases[] = {
        {"missing map box", [&] { probe.run(dir.filePath(QStringLiteral("absent.conf"))); }, 1},
        {"XML error box", [&] { probe.run(broken); }, 1},
        {"browse dialog", [&] { browse->trigger(); }, 1},
        {"save dialog", saveReport, 1},
        {"replace question", saveReport, 2, dir.filePath(QStringLiteral("report.txt"))},
        {"failed save box", saveReport, 3, unwritable, true},
    };
    const QSet<QString> allowed = allowedWords(dir.path(), map);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Guarded: a dialog freed during the case may leave its address to the next one.
        QList<QPointer<QDialog>> seen;
        int opened = 0;
        // Dialogs given an answer that takes effect later: left alone meanwhile, as the
        // poll may come round before the answer does (it does under Wine).
        QList<QPointer<QDialog>> answered;
        QElapsedTimer sinceAnswer;
        QStringList texts;
        bool reading = false;
        WithModalDialogs(c.open, [&](QDialog *dialog) {
            if (reading)
                return; // the list is still being filled below
            if (answered.contains(dialog) && sinceAnswer.elapsed() < 10'000)
                return;
            if (!seen.contains(dialog)) {
                seen << dialog;
                ++opened;
                answered.clear(); // the answer came: this dialog is its outcome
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
                const bool question = qobject_cast<QFileDialog *>(dialog->parentWidget()) != nullptr;
                if (qobject_cast<QMessageBox *>(dialog))
                    EXPECT_EQ(dialog->windowTitle(), question ? dialog->parentWidget()->windowTitle() : applicationTitle());
                if (auto *files = qobject_cast<QFileDialog *>(dialog); files && !c.choose.isEmpty()) {
                    // As typed: selectFile leaves alone the name edit that has the focus.
                    files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(c.choose);
                    // Queued: Qt's question opens inside accept(), and the poll that calls this
                    // handler is not called again until the handler returns.
                    QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
                    answered << dialog;
                    sinceAnswer.start();
                    return;
                }
                if (question && c.replace) {
                    qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Yes)->click();
                    return;
                }
            }
            dialog->reject();
        });
        EXPECT_EQ(opened, c.dialogs);
        QStringList english;
        for (const QString &w : latinWords(texts))
            if (!allowed.contains(w))
                english << w;
        EXPECT_TRUE(english.isEmpty()) << english.join(QLatin1Char(' ')).toStdString() << "\nin:\n"
                                       << texts.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace

} // namespace mapanalyzer
