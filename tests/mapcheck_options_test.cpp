// mapcheck's options, standard input and several maps per call, as a user runs them.
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mapanalyzer {
namespace {

using namespace test;

// Runs mapcheck with the given bytes on its standard input and returns what collectRun gathers
// from the finished process. An empty workDir leaves the working directory of the test process in
// force.
CliRun withInput(const QStringList &args, const std::string &input, const QString &workDir = {})
{
    QProcess process;
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(QStringLiteral(MAPCHECK_PATH), args);
    process.write(QByteArray::fromStdString(input));
    // The channel closes only after the buffered bytes are written, so the tool gets the whole
    // input and then an end of file. Without this, a tool reading to the end would wait until the
    // 60 second limit.
    process.closeWriteChannel();
    CliRun run;
    // waitForFinished is also false when the program could not be started, so the flag covers that
    // as well as a run past the limit.
    run.crashed = !process.waitForFinished(60000);
    collectRun(process, run);
    return run;
}

// An unreadable or missing file gives an empty array. The callers compare with a map that is not
// empty, so a file that has vanished fails the comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString q(const std::string &text) { return QString::fromStdString(text); }

const std::string kClean = mapXml(object({.type = kDoor, .tag = "DA.A", .x = 1, .y = 1}));
// Two doors share one tag at different places. The rule counts places, not tags, so the tests
// below expect 2 for this map, and exit status 1.
const std::string kDuplicateTag = mapXml(object({.type = kDoor, .tag = "DA.A", .x = 1, .y = 1})
                                         + object({.type = kDoor, .tag = "DA.A", .x = 2, .y = 2}));
// One object carrying an attached view, which the runs below report as 1 faulty view reference
// left in place.
const std::string kAttached =
    mapXml(object({.type = kAttachedKind, .extra = "<Attached>x</Attached><AttachedView>x</AttachedView>"}));

// Each bad command line must end with status 2, which keeps it apart from the 1 that findings
// give, print nothing on standard output and explain itself on standard error.
TEST(MapcheckOptions, BadOptionsAndValues)
{
    QTemporaryDir dir;
    const QString map = q(writeFile(dir, "map.conf", kClean));
    // Readable but in the wrong form, so it reaches the "not a mapcheck baseline" message, while
    // the absent path stops earlier at "cannot read the baseline".
    const QString notBaseline = q(writeFile(dir, "notes.txt", "hello\n"));
    // A missing value is tried both as an empty text after "=" and as an option that ends the
    // line. The --jobs cases sit just outside the range: 0 is below 1, and 1000000 is one above
    // 999999. A trailing comma in a rule list makes an empty rule name, which is refused too.
    struct Case {
        QStringList args;
        // A fragment that must occur somewhere in standard error, so the text around it may change
        // without breaking the case.
        const char *message;
    } cases[] = {
        {{"--format", "xml", map}, "--format takes text, json, sarif, lines or html, not \"xml\""},
        {{"--format=", map}, "--format needs a value"},
        {{"--format"}, "--format needs a value"},
        {{"--no-such-option", map}, "unknown option --no-such-option"},
        {{"-x", map}, "unknown option -x"},
        {{"--dry-run=yes", map}, "--dry-run takes no value"},
        {{"--version=2"}, "--version takes no value"},
        {{"--log", map}, "--log adds the hidden log to JSON output"},
        {{"--log", "--format=sarif", map}, "--log adds the hidden log"},
        {{"--log", "--summary", "--format=json", map}, "--log and --summary"},
        {{"--summary", "--format", "html", map}, "--summary prints text or JSON"},
        {{"--disable", "duplicate-tags", map}, "unknown rule \"duplicate-tags\""},
        {{"--disable=duplicate-tag,", map}, "unknown rule \"\""},
        {{"--enable", "empty-views", map}, "--enable: unknown rule \"empty-views\""},
        {{"--disable", "all", map}, "--disable: unknown rule \"all\""},
        {{"--baseline=", map}, "--baseline needs a value"},
        {{"--baseline"}, "--baseline needs a value"},
        {{"--write-baseline"}, "--write-baseline needs a value"},
        {{"--baseline", dir.filePath("absent"), map}, "cannot read the baseline"},
        {{"--baseline", notBaseline, map}, "not a mapcheck baseline"},
        {{"-", "-"}, "standard input (-) can be read only once"},
        {{"--fix-ids", "-"}, "a map from standard input cannot be rewritten"},
        {{"--signals", map, map}, "--signals takes one map file"},
        {{"--signals", "--format", "sarif", map}, "--signals prints CSV or JSON"},
        {{"--signals", "--disable", "unbound-tag", map}, "--signals prints the signal index only"},
        {{"--signals", "--enable", "all", map}, "--signals prints the signal index only"},
        {{"--jobs", "0", map}, "--jobs takes a whole number from 1 to 999999, not \"0\""},
        {{"--jobs=", map}, "--jobs needs a value"},
        {{"--jobs", "-2", map}, "not \"-2\""},
        {{"--jobs", "4x", map}, "not \"4x\""},
        {{"--jobs", "1000000", map}, "not \"1000000\""},
        {{"--jobs"}, "--jobs needs a value"},
    };
    for (const Case &c : cases) {
        const CliRun cli = runMapcheck(c.args);
        const std::string args = c.args.join(' ').toStdString();
        EXPECT_EQ(cli.exitCode, 2) << args;
        EXPECT_EQ(cli.out, "") << args;
        EXPECT_NE(cli.err.find(c.message), std::string::npos) << args << "\n" << cli.err;
    }
}

// The version text is checked only for its leading name and final line end, so a new version
// number does not break the test.
TEST(MapcheckOptions, VersionAndEqualsSpelling)
{
    const CliRun version = runMapcheck({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with("mapcheck ") && version.out.ends_with("\n")) << version.out;

    QTemporaryDir dir;
    const QString map = q(writeFile(dir, "map.conf", kDuplicateTag));
    const CliRun spaced = runMapcheck({"--format", "json", "--disable", "unbound-tag", map});
    const CliRun joined = runMapcheck({"--format=json", "--disable=unbound-tag", map});
    // Both statuses are pinned to 1 before the outputs are compared. Otherwise two runs refused
    // for the same reason, with equally empty output, would pass as equal.
    EXPECT_EQ(spaced.exitCode, 1);
    EXPECT_EQ(joined.exitCode, 1);
    EXPECT_EQ(joined.out, spaced.out);
}

// A disabled rule loses its section and its summary row, and its findings no longer affect the
// exit status. The same map goes from status 1 to 0 once duplicate-tag is left out.
TEST(MapcheckOptions, DisabledRulesNeitherPrintNorCount)
{
    QTemporaryDir dir;
    const QString map = q(writeFile(dir, "map.conf", kDuplicateTag));
    const CliRun all = runMapcheck({"--summary", map});
    EXPECT_EQ(all.exitCode, 1);
    EXPECT_TRUE(all.out.starts_with("duplicate-tag: 2\nunbound-tag: 0\n")) << all.out;

    // The comma-separated list turns off two rules in one option. The unbound tags section must
    // still be there, which shows that only the named rules went away.
    const CliRun without = runMapcheck({"--disable", "duplicate-tag,unlinked-view", map});
    EXPECT_EQ(without.exitCode, 0) << without.out;
    // The Russian section titles are compared byte for byte with the report, so they have to keep
    // exactly the spelling the tool prints.
    EXPECT_EQ(without.out.find("Дублирование тегов - "), std::string::npos) << without.out;
    EXPECT_EQ(without.out.find("Отстутвие связей"), std::string::npos) << without.out;
    EXPECT_NE(without.out.find("\n  Непривязанные теги - 0\n"), std::string::npos) << without.out;
    const CliRun summary = runMapcheck({"--summary", "--disable=duplicate-tag", map});
    // With duplicate-tag off, the first row is the next rule's. The row is dropped, not printed
    // with a count of 0.
    EXPECT_TRUE(summary.out.starts_with("unbound-tag: 0\n")) << summary.out;
}

// A rule that is off by default is in no output until asked for; then it prints after the
// others in every format and counts, unless left out again. The rules off by default, their ids,
// section lines and order, are written out here rather than read from the registry, so that a
// change to any of them is seen.
TEST(MapcheckOptions, EnabledRulesPrintAfterTheOthersAndCount)
{
    QTemporaryDir dir;
    // The door's tag is unique and the added view has no content, so empty-view is the one rule
    // with something to report, and the usual run ends with 0.
    const QString map = q(writeFile(dir, "map.conf", mapXml(object({.type = kDoor, .tag = "DA.A", .x = 1, .y = 1})
                                                            + view("Пустой", "e1", ""))));
    const CliRun usual = runMapcheck({"--summary", map});
    EXPECT_EQ(usual.exitCode, 0) << usual.out;
    const CliRun enabled = runMapcheck({"--summary", "--enable", "empty-view", map});
    EXPECT_EQ(enabled.exitCode, 1);
    // Comparing with the usual output plus one line proves two things at once: the new row comes
    // last, and the rows before it are unchanged.
    EXPECT_EQ(enabled.out, usual.out + "empty-view: 1\n");
    const CliRun all = runMapcheck({"--summary", "--enable=all", map});
    EXPECT_EQ(all.out, usual.out
                           + "duplicate-view-id: 0\n"
                             "empty-view: 1\n"
                             "zero-size-primitive: 0\n"
                             "dangling-view-link: 0\n"
                             "tag-form: 0\n");
    // The text report has to list the same five rules in the same order as the summary, straight
    // after the last of the usual sections, with the empty view's path under its own section.
    const CliRun allText = runMapcheck({"--enable=all", map});
    EXPECT_NE(allText.out.find("\n  Отстутвие связей между Видами - 0\n"
                               "  Дублирование ID видов - 0\n"
                               "  Пустые виды - 1 (следует исправить в SCADA)\n"
                               "    Root : Пустой\n"
                               "  Примитивы нулевого размера - 0\n"
                               "  Ссылки на несуществующие виды - 0\n"
                               "  Неверная запись тегов - 0\n"),
              std::string::npos)
        << allText.out;
    // --disable takes a rule out again even when --enable=all has asked for it. The status falls
    // back to 0 because the only finding belonged to that rule.
    const CliRun leftOut = runMapcheck({"--summary", "--enable=all", "--disable=empty-view", map});
    EXPECT_EQ(leftOut.exitCode, 0) << leftOut.out;

    const CliRun text = runMapcheck({"--enable", "empty-view", map});
    EXPECT_NE(text.out.find("\n  Отстутвие связей между Видами - 0\n  Пустые виды - 1 (следует исправить в SCADA)\n"
                            "    Root : Пустой\n"),
              std::string::npos)
        << text.out;
    // Each format is run twice, since finding the rule id after --enable means little unless it is
    // absent without it.
    for (const char *format : {"json", "sarif", "lines", "html"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(runMapcheck({"--format", format, map}).out.find("empty-view"), std::string::npos);
        EXPECT_NE(runMapcheck({"--format", format, "--enable", "empty-view", map}).out.find("empty-view"),
                  std::string::npos);
    }
}

// The run on standard input gets no --dry-run, yet must match a dry run on the same map in status
// and output. Only the name in its messages differs: <stdin> stands where a path would be.
TEST(MapcheckOptions, StandardInputIsOnlyAnalysed)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("bin");
    const QString map = q(writeFile(dir, "map.conf", kAttached));
    const CliRun fromFile = runMapcheck({"--dry-run", map}, dir.filePath("bin"));
    const CliRun fromInput = withInput({"-"}, kAttached, dir.filePath("bin"));
    EXPECT_EQ(fromInput.exitCode, fromFile.exitCode);
    EXPECT_EQ(fromInput.out, fromFile.out);
    EXPECT_NE(fromInput.err.find("<stdin>: 1 faulty view reference(s) left in place"), std::string::npos)
        << fromInput.err;
    EXPECT_EQ(readAll(map), QByteArray::fromStdString(kAttached));
    // Both runs worked in bin, so a file written beside that folder would show up here as a third
    // entry. The list comes sorted by name, which fixes the order expected.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"bin", "map.conf"}));

    // The unclosed element makes the input unreadable as XML. The failure goes to standard error
    // alone, and standard output stays empty for whatever program reads the lines.
    const CliRun broken = withInput({"--format=lines", "-"}, "<Configuration>");
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_EQ(broken.out, "");
    EXPECT_TRUE(broken.err.starts_with("mapcheck: <stdin>: XML error")) << broken.err;
}

// The status of a call is the highest of its maps: 0 for no findings, 1 for findings, 2 for a map
// that could not be read. For example, findings, absent and clean together give 2, although the
// last map is fine.
TEST(MapcheckOptions, SeveralMapsInArgumentOrderWithTheWorstStatus)
{
    QTemporaryDir dir;
    const QString clean = q(writeFile(dir, "clean.conf", kClean));
    const QString findings = q(writeFile(dir, "findings.conf", kDuplicateTag));
    const QString broken = q(writeFile(dir, "broken.conf", "<Configuration>"));
    const QString absent = dir.filePath("absent.conf");
    struct Case {
        QStringList files;
        int exitCode;
    } cases[] = {
        {{clean, clean}, 0},
        {{clean, findings}, 1},
        {{findings, absent, clean}, 2},
        {{broken, findings}, 2},
    };
    for (const Case &c : cases) {
        const CliRun text = runMapcheck(QStringList{"--dry-run"} + c.files);
        EXPECT_EQ(text.exitCode, c.exitCode) << c.files.join(' ').toStdString();
        // Each search starts just past the previous heading, so the headings must follow argument
        // order, and the pair of equal names needs two of them. If one is missing, npos plus one
        // wraps to 0 and the next search starts over, with the failure already recorded.
        std::size_t at = 0;
        for (const QString &file : c.files) { // headed in argument order, failures included
            at = text.out.find("==> " + file.toStdString() + " <==\n", at);
            EXPECT_NE(at, std::string::npos) << file.toStdString() << "\n" << text.out;
            ++at;
        }
        const QJsonArray maps = QJsonDocument::fromJson(QByteArray::fromStdString(
                                                            runMapcheck(QStringList{"--dry-run", "--format=json"} + c.files).out))
                                    .array();
        // The loop below indexes both lists by the same number, so a difference in size has to
        // stop the test here.
        ASSERT_EQ(maps.size(), c.files.size());
        for (qsizetype i = 0; i < maps.size(); ++i) {
            EXPECT_EQ(maps[i].toObject().value("file").toString(), c.files[i]);
            // The "error" key must be present for exactly the absent and the broken map. For the
            // others, the check after this one looks at an empty string and holds by itself.
            EXPECT_EQ(maps[i].toObject().contains("error"), c.files[i] == absent || c.files[i] == broken);
            EXPECT_FALSE(maps[i].toObject().value("error").toString().contains(QFileInfo(c.files[i]).fileName()))
                << "\"file\" names it";
        }
    }
    // A failing first map does not stop the next one: its message goes to standard error, and the
    // findings of the second are still printed.
    const CliRun failing = runMapcheck({"--dry-run", absent, findings});
    EXPECT_NE(failing.err.find(absent.toStdString() + ": Файл карты не найден"), std::string::npos) << failing.err;
    EXPECT_NE(failing.out.find("Дублирование тегов - 2"), std::string::npos) << failing.out;

    const QJsonObject sarif = QJsonDocument::fromJson(QByteArray::fromStdString(
                                                          runMapcheck({"--dry-run", "--format", "sarif", clean, findings}).out))
                                  .object();
    const QJsonArray runs = sarif.value("runs").toArray();
    // Several maps share one SARIF run, each of them an artifact of it, instead of getting a run
    // apiece.
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].toObject().value("artifacts").toArray().size(), 2);

    const CliRun html = runMapcheck({"--dry-run", "--format", "html", clean, absent, findings});
    EXPECT_EQ(html.exitCode, 2);
    // The closing tag shows that the page is finished even though the map in the middle could not
    // be read.
    EXPECT_NE(html.out.find("</html>"), std::string::npos);
}

// However many maps run at once, the output is the same, byte for byte, in argument order,
// and so are the messages: each map's come before its report.
TEST(MapcheckOptions, JobsChangeNothingButHowManyMapsRunAtOnce)
{
    QTemporaryDir dir;
    QStringList maps;
    // Even numbers are clean and odd ones have duplicates, so neighbouring reports differ and a
    // swap in the output would be noticed.
    for (int i = 0; i < 7; ++i)
        maps << q(writeFile(dir, "map" + std::to_string(i) + ".conf", i % 2 ? kDuplicateTag : kClean));
    maps.insert(2, q(writeFile(dir, "broken.conf", "<Configuration><View></Configuration>")));
    // The positions count after the earlier insertion. The order becomes map0, map1, broken, map2,
    // absent, map3 to map6, which puts both failures among good maps.
    maps.insert(4, dir.filePath("absent.conf"));
    // filePath keeps the "./", so this is a second spelling of map1.conf and brings the skipped
    // file message into the comparison.
    maps << dir.filePath("./map1.conf");
    const QStringList forms[] = {{"--format=text"}, {"--format=text", "--summary"}, {"--format=json"},
                                 {"--format=json", "--summary"}, {"--format=sarif"}, {"--format=lines"},
                                 {"--format=html"}};
    // The page dates each run to the second.
    const std::regex runTime("<time datetime=\"[^\"]*\">[^<]*</time>");
    for (const QStringList &form : forms) {
        SCOPED_TRACE(form.join(' ').toStdString());
        // The run with one job is the reference for the others. There are ten arguments, so 2 jobs
        // have to take turns while 16 are more than there are maps.
        const CliRun one = runMapcheck(QStringList{"--dry-run", "--jobs=1"} + form + maps);
        for (const char *jobs : {"2", "16"}) {
            const CliRun many = runMapcheck(QStringList{"--dry-run", "--jobs", jobs} + form + maps);
            // The broken and the absent map hold the status at 2 in every form.
            EXPECT_EQ(many.exitCode, 2);
            EXPECT_EQ(std::regex_replace(many.out, runTime, ""), std::regex_replace(one.out, runTime, "")) << jobs;
            EXPECT_EQ(many.err, one.err) << jobs;
        }
    }
    const CliRun text = runMapcheck(QStringList{"--dry-run", "--jobs=3"} + maps);
    EXPECT_LT(text.err.find("broken.conf"), text.err.find("absent.conf")) << text.err;
    EXPECT_LT(text.err.find("absent.conf"), text.err.find("the same file as")) << text.err;
}

// Names of one file, however spelled, run once under the first; the others are reported skipped
// and do not count.
TEST(MapcheckOptions, AFileNamedTwiceRunsOnce)
{
    QTemporaryDir dir;
    writeFile(dir, "map.conf", kDuplicateTag);
    writeFile(dir, "other.conf", kClean);
    QStringList names{"map.conf", "other.conf", "./map.conf"};
#ifdef Q_OS_UNIX
    // A hard link is a separate directory entry for the same file. No tidying of the path turns it
    // into map.conf, so the tool has to compare the files themselves to notice it.
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath("map.conf")).constData(),
                     QFile::encodeName(dir.filePath("linked.conf")).constData()), 0);
    names << "linked.conf";
#endif
    // The first two names are different files and are analysed. All the later ones lead to
    // map.conf again.
    const QStringList skipped = names.mid(2);

    const CliRun text = runMapcheck(QStringList{"--dry-run"} + names, dir.path());
    EXPECT_EQ(text.exitCode, 1);
    std::string notes;
    for (const QString &name : skipped)
        notes += "mapcheck: " + name.toStdString() + ": the same file as map.conf; skipped\n";
    // Whole equality, so standard error may hold one note for each skipped name, in argument
    // order, and nothing else.
    EXPECT_EQ(text.err, notes);
    std::size_t reports = 0;
    // This line occurs once in each analysed map's report, so counting it counts the maps really
    // run: 2, however many names were given.
    for (std::size_t at = 0; (at = text.out.find("Общее число примитивов карты", at)) != std::string::npos; ++at)
        ++reports;
    EXPECT_EQ(reports, 2u) << text.out;
    // A skipped name still gets its heading, with nothing under it, and so the output ends on the
    // heading of the last one.
    EXPECT_TRUE(text.out.ends_with("==> " + skipped.last().toStdString() + " <==\n")) << text.out;

    const QJsonArray maps = QJsonDocument::fromJson(QByteArray::fromStdString(
                                                        runMapcheck(QStringList{"--dry-run", "--format=json"} + names, dir.path()).out))
                                .array();
    ASSERT_EQ(maps.size(), names.size());
    EXPECT_EQ(maps[0].toObject().value("primitives").toInt(), 2);
    for (qsizetype i = 2; i < names.size(); ++i)
        EXPECT_EQ(maps[i].toObject(), (QJsonObject{{"file", names[i]}, {"skipped", true}, {"sameAs", "map.conf"}}));

    const QJsonObject run = QJsonDocument::fromJson(QByteArray::fromStdString(
                                                         runMapcheck(QStringList{"--dry-run", "--format=sarif"} + names, dir.path()).out))
                                .object()["runs"][0].toObject();
    EXPECT_EQ(run["results"].toArray().size(), 2) << "the duplicate tag's two places, once";
    const QJsonObject invocation = run["invocations"][0].toObject();
    // Skipping a repeated name is not a failure, so the run stays successful and the notifications
    // have level "note".
    EXPECT_TRUE(invocation["executionSuccessful"].toBool());
    const QJsonArray notifications = invocation["toolExecutionNotifications"].toArray();
    ASSERT_EQ(notifications.size(), skipped.size());
    for (qsizetype i = 0; i < skipped.size(); ++i) {
        EXPECT_EQ(notifications[i]["level"].toString(), "note");
        EXPECT_EQ(notifications[i]["message"]["text"].toString(), "the same file as map.conf; skipped");
        EXPECT_EQ(notifications[i]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"].toString(),
                  skipped[i]);
    }
}

// A map from a pipe can be read only once: it is read once and only analysed, as one from
// standard input, and FixObjID, which would rewrite it, refuses it before reading.
TEST(MapcheckOptions, MapsFromPipesAreOnlyAnalysed)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "no named pipes or process substitution here";
#else
    QTemporaryDir dir;
    const QString map = q(writeFile(dir, "map.conf", kAttached));
    const QString pipe = dir.filePath("pipe");
    // Opening a named pipe blocks until the other end is opened too, which is why the script below
    // starts its writer in the background before running mapcheck.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The regular file under --dry-run is the reference. The piped runs get no such option and
    // must still give the same status and output.
    const CliRun fromFile = runMapcheck({"--dry-run", map});
    struct Case {
        const char *what;
        const char *shell;
        const char *script; // $0 mapcheck, $1 the map, $2 the named pipe
    } cases[] = {
        {"a named pipe", "/bin/sh", R"(cat "$1" > "$2" & "$0" "$2"; status=$?; kill $! 2>/dev/null; exit $status)"},
        {"process substitution", "/bin/bash", R"("$0" <(cat "$1"))"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QProcess shell;
        // After -c and the script, the remaining arguments become $0, $1 and $2. The second script
        // has no use for $2.
        shell.start(c.shell, {"-c", c.script, MAPCHECK_PATH, map, pipe});
        CliRun run;
        run.crashed = !shell.waitForFinished(60000);
        collectRun(shell, run);
        EXPECT_EQ(run.exitCode, fromFile.exitCode) << run.err;
        EXPECT_EQ(run.out, fromFile.out);
        // The path in the middle is the named pipe in one case and a name supplied by the shell in
        // the other, so only the start and the end of the message are compared.
        EXPECT_TRUE(run.err.starts_with("mapcheck: /")
                    && run.err.ends_with(": 1 faulty view reference(s) left in place: a map that is not a regular "
                                         "file is only analysed\n"))
            << run.err;
        EXPECT_EQ(readAll(map), QByteArray::fromStdString(kAttached));
        // QDir leaves named pipes out of a listing unless System is given, and the pipe is
        // expected here.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  (QStringList{"map.conf", "pipe"}));
    }

    // Nothing writes to the pipe at this point, so an ordinary open for reading would block.
    // Getting the message at all shows that the refusal comes first.
    const CliRun fixIds = runMapcheck({"--fix-ids", pipe});
    EXPECT_EQ(fixIds.exitCode, 2);
    EXPECT_EQ(fixIds.err, "mapcheck: " + pipe.toStdString()
                              + ": --fix-ids rewrites the map file; a map that is not a regular file cannot be "
                                "rewritten; nothing was written\n");
#endif
}

// A single map has no "==>" heading in text and is one JSON object, not an array of one. Programs
// that read either form depend on the opening characters checked here.
TEST(MapcheckOptions, OneMapKeepsItsFormerOutput)
{
    QTemporaryDir dir;
    const QString map = q(writeFile(dir, "map.conf", kDuplicateTag));
    const CliRun text = runMapcheck({"--dry-run", map});
    EXPECT_TRUE(text.out.starts_with("Примитивы на карте\n")) << text.out;
    EXPECT_TRUE(text.out.ends_with("из них непривязано тегов: 0\n")) << text.out;
    const CliRun json = runMapcheck({"--dry-run", "--format", "json", map});
    EXPECT_TRUE(json.out.starts_with("{\"primitives\": 2, ")) << json.out;
}

} // namespace
} // namespace mapanalyzer
