#include "ModalDialogs.h"
#include "ShownWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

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
                dialog->reject();
                return;
            }
            offered = files->nameFilters();
            files->selectNameFilter(filter);
            files->selectFile(file);
            QMetaObject::invokeMethod(files, "accept");
        });
    }

    QStringList offered;
    bool seenError = false;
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

} // namespace
