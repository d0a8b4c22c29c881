#include "ComparisonWindow.h"
#include "ModalDialogs.h"
#include "ShownWindow.h"

#include <QAction>
#include <QDir>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QMenu>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include <optional>
#ifdef Q_OS_LINUX
#include <sys/stat.h>

#include "../support/FileSizeLimit.h"
#endif

namespace mapanalyzer {

namespace {

QByteArray mapcheckOutput(const QString &format, const QString &mapPath)
{
    QProcess tool;
    tool.start(QStringLiteral(MAPCHECK_PATH), {QStringLiteral("--dry-run"), QStringLiteral("--format"), format, mapPath});
    EXPECT_TRUE(tool.waitForFinished(60000));
    return tool.readAllStandardOutput();
}

// The bytes with the HTML page's time of the run masked: the window's run and mapcheck's differ
// only there. A page must have the time.
QByteArray withoutRunTime(QByteArray bytes)
{
    static const QRegularExpression time(QStringLiteral(R"(<time datetime="[^"]*">[^<]*</time>)"));
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QStringLiteral("<!DOCTYPE html>")))
        EXPECT_TRUE(text.contains(time)) << "no time of the run";
    return text.replace(time, QStringLiteral("<time>…</time>")).toUtf8();
}

class ReportSave : public ShownWindow {
protected:
    // Answers the save dialog with this file and type, and waits for the save to end; the
    // dialog's offer is kept.
    void saveAs(const std::function<void()> &open, const QString &file, const QString &filter)
    {
        const auto openAndWait = [&] {
            open();
            EXPECT_TRUE(probe.waitIdle());
        };
        WithModalDialogs(openAndWait, [&](QDialog *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            if (!files) {
                // A message box instead of the dialog: an error while saving.
                seenError = true;
                auto *box = qobject_cast<QMessageBox *>(dialog);
                boxText = box ? box->text() : QString();
                dialog->reject();
                return;
            }
            // Qt's own question before replacing a file is not under test here.
            files->setOption(QFileDialog::DontConfirmOverwrite);
            offered = files->nameFilters();
            offeredFolder = files->directory().absolutePath();
            offeredName = files->selectedFiles().value(0);
            files->selectNameFilter(filter);
            emit files->filterSelected(filter); // as the user's pick in the list announces it
            files->selectFile(file);
            QMetaObject::invokeMethod(files, "accept");
        });
    }

    QStringList offered;
    QString offeredFolder;
    QString offeredName; // as a path in the offered folder
    bool seenError = false;
    QString boxText;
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
        EXPECT_EQ(withoutRunTime(FileBytes(file)), withoutRunTime(mapcheckOutput(QLatin1String(f.mapcheck), map)));
    }
    EXPECT_EQ(offered.size(), 4);
}

// A type typed in the name wins over the entry selected; without one the entry gives it.
TEST_F(ReportSave, TheNamesTypeWinsOverTheSelectedEntry)
{
    const QString map = mapFrom("doors.conf");
    runQuietly(map);
    struct Case {
        const char *typed;
        const char *filter;
        const char *saved;
        const char *mapcheck;
    };
    const Case cases[] = {
        {"report2.json", "Текст (*.txt)", "report2.json", "json"},
        {"report3.TXT", "SARIF (*.sarif)", "report3.TXT", "text"},
        {"report4", "Страница HTML (*.html)", "report4.html", "html"},
        {"report5.xml", "JSON (*.json)", "report5.xml", "json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        saveAs([&] { action("saveReport")->trigger(); }, dir.filePath(QLatin1String(c.typed)),
               QString::fromUtf8(c.filter));
        EXPECT_FALSE(seenError);
        EXPECT_EQ(withoutRunTime(FileBytes(dir.filePath(QLatin1String(c.saved)))),
                  withoutRunTime(mapcheckOutput(QLatin1String(c.mapcheck), map)));
    }
}

// The first save offers the map's folder, later ones the folder used last; the name is the
// map's with the day.
TEST_F(ReportSave, TheDialogOffersANameAndTheFolderUsedLast)
{
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("mapanalyzer"), QStringLiteral("mapanalyzer")).clear();
    runQuietly(mapFrom("doors.conf", QStringLiteral("plant.v2.conf")));
    const QString expectedName = QStringLiteral("plant_v2_") + QDate::currentDate().toString(Qt::ISODate);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("reports")));
    const QString reports = dir.filePath(QStringLiteral("reports"));

    saveAs([&] { action("saveReport")->trigger(); }, reports + QStringLiteral("/first.txt"), QStringLiteral("Текст (*.txt)"));
    EXPECT_EQ(offeredFolder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(QFileInfo(offeredName).completeBaseName(), expectedName);

    saveAs([&] { action("saveReport")->trigger(); }, reports + QStringLiteral("/second.txt"), QStringLiteral("Текст (*.txt)"));
    EXPECT_EQ(offeredFolder, QDir(reports).absolutePath());
    EXPECT_EQ(QFileInfo(offeredName).completeBaseName(), expectedName);

    // A remembered folder that is gone gives way to the map's.
    ASSERT_TRUE(QDir(reports).removeRecursively());
    saveAs([&] { action("saveReport")->trigger(); }, dir.filePath(QStringLiteral("third.txt")), QStringLiteral("Текст (*.txt)"));
    EXPECT_EQ(offeredFolder, QDir(dir.path()).absolutePath());
}

// The path box stays editable during a run; the report still names the map the run read.
TEST_F(ReportSave, TheReportNamesTheMapItRanOnThoughThePathBoxChangedMeanwhile)
{
    const QString map = mapFrom("doors.conf");
    probe.mapPathEdit->setText(map);
    QTest::mouseClick(probe.runButton, Qt::LeftButton);
    probe.mapPathEdit->setText(dir.filePath(QStringLiteral("typed-meanwhile.conf")));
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
    const auto openMenu = [&] {
        emit probe.reportView->customContextMenuRequested(
            probe.reportView->visualRect(row({"Обнаруженные неточности"})).center());
    };
    WithPopupMenu([&] { saveAs(openMenu, file, QStringLiteral("Текст (*.txt)")); }, [&](QMenu *menu) {
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                entries << a->text();
        menu->close();
        action("saveReport")->trigger();
    });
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

// The report never replaces a map the window has open, however the name is spelled: the box
// says so and the map stays byte for byte. The dialog's question before replacing a file is
// answered yes here, as a user would have answered it.
TEST_F(ReportSave, NotOverAMapTheWindowHasOpen)
{
    const QString map = mapFrom("doors.conf");
    const QString typed = mapFrom("placed.conf", QStringLiteral("typed.conf"));
    const QString older = mapFrom("duplicate_ids.conf", QStringLiteral("older.conf"));
    runQuietly(map);
    probe.mapPathEdit->setText(typed); // typed after the run: a run would read it next
    form.compareWith(older);
    ASSERT_TRUE(probe.waitIdle());
    ASSERT_NE(form.findChild<ComparisonWindow *>(), nullptr);
    struct Case {
        const char *what;
        QString target;
    };
    std::vector<Case> cases = {
        {"the shown report's map", map},
        {"the map typed in the path box", typed},
        {"the older map of the comparison open", older},
    };
#ifdef Q_OS_UNIX
    const QString link = dir.filePath(QStringLiteral("report.txt"));
    ASSERT_TRUE(QFile::link(map, link));
    cases.push_back({"a link to the shown report's map", link});
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = FileBytes(c.target);
        seenError = false;
        saveAs([&] { action("saveReport")->trigger(); }, c.target, QStringLiteral("Текст (*.txt)"));
        EXPECT_TRUE(seenError);
        EXPECT_EQ(boxText, QStringLiteral("Нельзя сохранить отчёт поверх карты"));
        EXPECT_EQ(FileBytes(c.target), before);
    }
#ifdef Q_OS_UNIX
    // Looked at again as the file is written: a name made a link to the map after the dialog
    // closed is refused too.
    const QString late = dir.filePath(QStringLiteral("late.txt"));
    ASSERT_TRUE(QFile::link(map, late));
    EXPECT_THROW(saveReportFile(late, MapReport{}, ReportFileFormat::Text, {}, OpenMaps({map})), SaveOverMap);
#endif
    EXPECT_EQ(FileBytes(map), FileBytes(QStringLiteral(APP_FIXTURES "/doors.conf")));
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
        {"a named pipe", pipe, 0, "это не обычный файл"},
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
        EXPECT_TRUE(boxText.contains(c.file) && boxText.contains(QString::fromUtf8(c.cause))) << boxText.toStdString();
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

} // namespace mapanalyzer
