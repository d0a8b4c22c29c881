// How a map file is named and found on each system, and the Windows hazards of saving one:
// a map held open by another program, the read-only attribute, drive letters and UNC names.
#include "session/AnalysisSession.h"
#include "map/AtomicFile.h"
#include "map/MapError.h"
#include "map/MapPath.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace mapanalyzer {
namespace {

using namespace test;

// A run that has a faulty view reference to remove, so it saves the map. Made once: each
// object made gets a fresh id, and the tests compare the file with these bytes.
QByteArray repairableMap()
{
    static const QByteArray bytes = QByteArray::fromStdString(mapXml(faultyReference()));
    return bytes;
}

RunResult runOn(const Installation &inst, const QString &mapName)
{
    RunOptions options;
    options.backupFolder = inst.backupFolder().toStdString();
    return AnalysisSession(options).run(mapName.toStdString());
}

// Absolute, relative, either separator, Cyrillic folder and file names: each reaches the same
// file, and the clean-up saves it there.
TEST(MapFileNames, EverySpellingReachesTheMapAndTheSaveLandsInIt)
{
    struct Case {
        const char *name;
        const char *folder;  // below the installation, made first
        const char *file;    // in that folder
        bool absolute;       // else relative to bin/
        bool backslashes;    // written the Windows way
    } cases[] = {
        {"absolute, slashes", "settings", "map.conf", true, false},
        {"absolute, backslashes", "settings", "map.conf", true, true},
        {"relative, backslashes", "settings", "map.conf", false, true},
        {"relative, slashes", "settings", "map.conf", false, false},
        {"Cyrillic folder and file", "Карты объекта", "карта.conf", true, true},
        {"Cyrillic, relative", "Карты объекта", "карта.conf", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        ASSERT_TRUE(QDir(inst.path("")).mkpath(QString::fromUtf8(c.folder)));
        const QString file = inst.path(QString::fromUtf8(c.folder) + "/" + QString::fromUtf8(c.file));
        putBytes(file, repairableMap());
        CurrentDirectory here(inst.bin());
        QString name = c.absolute ? QDir::cleanPath(file) : "../" + QString::fromUtf8(c.folder) + "/" + QString::fromUtf8(c.file);
        if (c.backslashes)
            name.replace('/', '\\');
        const RunResult result = runOn(inst, name);
        ASSERT_TRUE(result.completed()) << result.error;
        EXPECT_TRUE(result.repairsWritten);
        EXPECT_NE(fileBytes(file), repairableMap()) << "the save went elsewhere";
        EXPECT_EQ(filesIn(QFileInfo(file).path()), QStringList{QString::fromUtf8(c.file)});
    }
}

#ifdef Q_OS_WIN

std::wstring native(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

// Another program's handle on the file, closed when the guard ends.
class OpenedElsewhere {
public:
    OpenedElsewhere(const QString &path, DWORD share)
        : handle_(::CreateFileW(native(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~OpenedElsewhere()
    {
        if (isOpen())
            ::CloseHandle(handle_);
    }
    OpenedElsewhere(const OpenedElsewhere &) = delete;
    OpenedElsewhere &operator=(const OpenedElsewhere &) = delete;
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

TEST(MapFileNames, DriveLettersAndBothSeparatorsNameTheSameFile)
{
    Installation inst;
    putBytes(inst.mapFile(), repairableMap());
    const QString absolute = QDir::toNativeSeparators(QFileInfo(inst.mapFile()).absoluteFilePath());
    ASSERT_EQ(absolute.mid(1, 2), ":\\") << absolute.toStdString();
    QString mixed = absolute;
    mixed.replace(mixed.lastIndexOf('\\'), 1, '/');
    for (const QString &name : {absolute, QDir::fromNativeSeparators(absolute), mixed, absolute.toLower()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(mapFileExists(name.toStdString()));
        EXPECT_EQ(readMapBytes(name.toStdString()), repairableMap());
    }
}

// A UNC name stays one: the doubled leading backslash is not taken for an empty folder.
TEST(MapFileNames, UncNamesStayUncNames)
{
    const std::string unc = "\\\\localhost\\mapanalyzer-missing-share\\settings\\map.conf";
    EXPECT_EQ(QDir::toNativeSeparators(localPath(unc)).toStdString(), unc);
    EXPECT_TRUE(QFileInfo(localPath(unc)).isAbsolute());
    EXPECT_FALSE(mapFileExists(unc));
    try {
        readMapBytes(unc);
        ADD_FAILURE() << "a missing share was read";
    } catch (const MapError &e) {
        EXPECT_NE(std::string(e.what()).find("mapanalyzer-missing-share"), std::string::npos) << e.what();
    }
}

// The map open in another program that does not share it for writing or deleting: the run
// still reads it, the save fails naming the map, and nothing changes on disk.
TEST(MapSavedOnWindows, MapHeldOpenByAnotherProgramStaysAsItWas)
{
    Installation inst;
    putBytes(inst.mapFile(), repairableMap());
    const std::uint64_t identity = fileIdentity(inst.mapFile());
    {
        OpenedElsewhere editor(inst.mapFile(), FILE_SHARE_READ);
        ASSERT_TRUE(editor.isOpen());
        const RunResult result = runOn(inst, inst.mapFile());
        EXPECT_EQ(result.outcome, RunResult::Outcome::Failed);
        EXPECT_NE(result.error.find(inst.mapFile().toStdString()), std::string::npos) << result.error;
        EXPECT_FALSE(result.repairsWritten);
    }
    EXPECT_EQ(fileBytes(inst.mapFile()), repairableMap());
    EXPECT_EQ(fileIdentity(inst.mapFile()), identity);
    EXPECT_EQ(filesIn(inst.path("settings")), QStringList{"map.conf"}) << "a temporary file stayed behind";
}

// A map marked read-only is left alone, attribute and all, before its backup: the run reports
// it as an analysis that writes nothing and says the map is read-only. A map that needs no
// repair gets its report as always.
TEST(MapSavedOnWindows, ReadOnlyAttributeKeepsTheMap)
{
    Installation inst;
    putBytes(inst.mapFile(), repairableMap());
    const std::wstring name = native(inst.mapFile());
    ASSERT_TRUE(::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
    const RunResult result = runOn(inst, inst.mapFile());
    ASSERT_TRUE(result.completed()) << result.error;
    EXPECT_TRUE(result.mapReadOnly);
    EXPECT_FALSE(result.repairsWritten);
    EXPECT_EQ(fileBytes(inst.mapFile()), repairableMap());
    EXPECT_TRUE(::GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(filesIn(inst.path("settings")), QStringList{"map.conf"});
    EXPECT_FALSE(QFileInfo::exists(inst.backupFolder()));

    putBytes(inst.path("settings/clean.conf"), QByteArray::fromStdString(mapXml(object({}))));
    ASSERT_TRUE(::SetFileAttributesW(native(inst.path("settings/clean.conf")).c_str(), FILE_ATTRIBUTE_READONLY));
    const RunResult clean = runOn(inst, inst.path("settings/clean.conf"));
    EXPECT_TRUE(clean.completed());
    EXPECT_FALSE(clean.mapReadOnly);
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::SetFileAttributesW(native(inst.path("settings/clean.conf")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Attributes such as hidden survive the replacement.
TEST(MapSavedOnWindows, ReplacementKeepsTheFileAttributes)
{
    Installation inst;
    putBytes(inst.mapFile(), "old");
    const std::wstring name = native(inst.mapFile());
    ASSERT_TRUE(::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    writeFileAtomically(inst.mapFile(), "new");
    EXPECT_EQ(fileBytes(inst.mapFile()), "new");
    EXPECT_TRUE(::GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
}

#endif

} // namespace
} // namespace mapanalyzer
