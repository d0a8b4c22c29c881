#include "ModalDialogs.h"
#include "ShownWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <optional>
#ifdef Q_OS_LINUX
#include <sys/stat.h>

#include "../support/FileSizeLimit.h"
#endif

namespace {

QByteArray mapcheckOutput(const QString &format, const QString &mapPath)
{
    QProcess tool;
    tool.start(QStringLiteral(MAPCHECK_PATH), {QStringLiteral("--dry-run"), QStringLiteral("--format"), format, mapPath});
    EXPECT_TRUE(tool.waitForFinished(60000));
    return tool.readAllStandardOutput();
}

class ReportSave : public ShownWindow {
protected:
    // Answers the save dialog with this file and type; the type the dialog offered first is kept.
    void saveAs(const std::function<void()> &open, const QString &file, const QString &filter)
    {
        WithModalDialogs(open, [&](QDialog *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            if (!files) {
                // A message box instead of the dialog: an error while saving.
                seenError = true;
                auto *box = qobject_cast<QMessageBox *>(dialog);
                errorText = box ? box->text() : QString();
                dialog->reject();
                return;
            }
            // Qt's own question before replacing a file is not under test here.
            files->setOption(QFileDialog::DontConfirmOverwrite);
            offered = files->nameFilters();
            files->selectNameFilter(filter);
            files->selectFile(file);
            QMetaObject::invokeMethod(files, "accept");
        });
    }

    QStringList offered;
    bool seenError = false;
    QString errorText;
};

// The window writes the very bytes the command-line tool prints for the same map.
TEST_F(ReportSave, EachFormatIsWhatMapcheckWrites)
{
    const QString map = mapFrom("doors.conf");
    runQuietly(map);
    struct Format {
        const char *filter;
        const char *mapcheck;
        const char *file;
    };
    const Format formats[] = {
        {"Текст (*.txt)", "text", "report.txt"},
        {"JSON (*.json)", "json", "report.json"},
        {"Страница HTML (*.html)", "html", "report.html"},
        {"SARIF (*.sarif)", "sarif", "report.sarif"},
    };
    for (const Format &f : formats) {
        SCOPED_TRACE(f.mapcheck);
        const QString file = dir.filePath(QLatin1String(f.file));
        saveAs([&] { action("saveReport")->trigger(); }, file, QString::fromUtf8(f.filter));
        EXPECT_FALSE(seenError);
        EXPECT_EQ(FileBytes(file), mapcheckOutput(QLatin1String(f.mapcheck), map));
    }
    EXPECT_EQ(offered.size(), 4);
}

// The path box stays editable during a run; the report still names the map the run read.
TEST_F(ReportSave, TheReportNamesTheMapItRanOnThoughThePathBoxChangedMeanwhile)
{
    const QString map = mapFrom("doors.conf");
    probe.edtf1->setText(map);
    QTest::mouseClick(probe.btn3, Qt::LeftButton);
    probe.edtf1->setText(dir.filePath(QStringLiteral("typed-meanwhile.conf")));
    ASSERT_TRUE(probe.waitIdle());

    const QString file = dir.filePath(QStringLiteral("report.sarif"));
    saveAs([&] { action("saveReport")->trigger(); }, file, QStringLiteral("SARIF (*.sarif)"));
    EXPECT_EQ(FileBytes(file), mapcheckOutput(QStringLiteral("sarif"), map));
}

TEST_F(ReportSave, TheTreesContextMenuOffersIt)
{
    runQuietly(mapFrom("doors.conf"));
    const QString file = dir.filePath(QStringLiteral("from-menu.txt"));
    QStringList entries;
    // The menu is a popup, not a modal dialog: picked from a timer while it is open.
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        pick.stop();
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                entries << a->text();
        menu->close();
        action("saveReport")->trigger();
    });
    pick.start(5);
    saveAs([&] { emit probe.tv1->customContextMenuRequested(probe.tv1->visualRect(row({"Обнаруженные неточности"})).center()); },
           file, QStringLiteral("Текст (*.txt)"));
    EXPECT_TRUE(entries.contains(QStringLiteral("Сохранить отчёт как…"))) << entries.join(", ").toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("Копировать")));
    EXPECT_TRUE(entries.contains(QStringLiteral("Анализ без записи в карту")));
    EXPECT_FALSE(FileBytes(file).isEmpty());
}

TEST_F(ReportSave, AFailedSaveSaysSoAndNothingIsOfferedWithoutACompletedRun)
{
    EXPECT_FALSE(action("saveReport")->isEnabled()) << "no report yet";
    const auto boxes = CloseMessageBoxes([&] { probe.run(mapFrom("not_xml.conf")); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(action("saveReport")->isEnabled()) << "a failed run has no whole report";

    runQuietly(mapFrom("doors.conf"));
    ASSERT_TRUE(action("saveReport")->isEnabled());
    saveAs([&] { action("saveReport")->trigger(); }, dir.filePath(QStringLiteral("no-such-folder/report.txt")),
           QStringLiteral("Текст (*.txt)"));
    EXPECT_TRUE(seenError);
}

#ifdef Q_OS_LINUX
using mapanalyzer::test::FileSizeLimit;
#endif

// A save that cannot be done shows an error and leaves what was there; a pipe is not replaced
// by a plain file, and a write broken off is not taken for a saved report.
TEST_F(ReportSave, ASaveThatCannotBeDoneShowsAnError)
{
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "no named pipes or file size limits here";
#else
    runQuietly(mapFrom("doors.conf"));
    const QString pipe = dir.filePath("pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString earlier = dir.filePath("earlier.txt");
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("earlier report\n") == 15);
    }
    struct Case {
        const char *what;
        QString file;
        rlim_t sizeLimit; // 0: none
        const char *cause;
    } cases[] = {
        {"a named pipe", pipe, 0, "Не удалось записать файл"},
        {"a disk that fills up", earlier, 100, "файл слишком велик"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        seenError = false;
        {
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(c.sizeLimit);
            saveAs([&] { action("saveReport")->trigger(); }, c.file, QStringLiteral("Текст (*.txt)"));
        }
        EXPECT_TRUE(seenError);
        EXPECT_TRUE(errorText.contains(c.file) && errorText.contains(QString::fromUtf8(c.cause))) << errorText.toStdString();
    }
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    EXPECT_EQ(FileBytes(earlier), "earlier report\n");
    EXPECT_EQ(QDir(dir.path()).entryList({"*.txt*"}, QDir::AllEntries | QDir::Hidden | QDir::System).size(), 2)
        << "no temporary file left behind";
#endif
}

} // namespace
