#pragma once
// Folders, files and process state for the tests of the repairs that write the map.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QProcess;

#include <cstdint>
#include <string>

namespace mapanalyzer::test {

// The whole file, or an empty array when it cannot be read.
QByteArray fileBytes(const QString &path);
// Creates or replaces the file with exactly these bytes.
void putBytes(const QString &path, const QByteArray &bytes);

// A temporary installation: bin/ is the working directory, settings/ holds map.conf, so the
// default backup folder "..\settings\backup" is settings/backup.
class Installation {
public:
    Installation();

    bool isValid() const { return dir_.isValid(); }
    QString path(const QString &relative) const { return dir_.filePath(relative); }
    QString bin() const { return path("bin"); }
    QString mapFile() const { return path("settings/map.conf"); }
    QString backupFolder() const { return path("settings/backup"); }
    // The file names in the backup folder, sorted.
    QStringList backups() const;

private:
    QTemporaryDir dir_;
};

// Makes `folder` the process's current directory for the guard's lifetime.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const QString &folder);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory &) = delete;
    CurrentDirectory &operator=(const CurrentDirectory &) = delete;
    bool entered() const { return entered_; }

private:
    QString previous_;
    bool entered_ = false;
};

// Whether a folder without write permission keeps this process from creating files in it;
// root passes through. Probes with a scratch folder below `parent`.
bool permissionsBind(const QString &parent);

// A primitive of the kind whose Attached child the walk removes, with more markup inside.
std::string faultyReference(const std::string &extra = "");

// Text in a codec Qt knows, with or without its byte order mark.
QByteArray encodeAs(const char *codec, const std::string &utf8, bool byteOrderMark);
// Bytes decoded by a codec Qt knows; a leading byte order mark is dropped.
QString decodeAs(const char *codec, const QByteArray &bytes);

// Identifies the file itself, not its name: an atomic replacement gives a new one.
std::uint64_t fileIdentity(const QString &path);
// The permission bits of the file (owner, group, other).
unsigned fileMode(const QString &path);

// Files in the folder, hidden ones included, sorted.
QStringList filesIn(const QString &folder);

// One mapcheck process: its exit code and both output streams.
struct CliRun {
    int exitCode = -1;
    bool crashed = false;
    std::string out;
    std::string err;
};
CliRun runMapcheck(const QStringList &args, const QString &workDir = {});
// Fills `run` from a finished mapcheck process (exit, crash, both streams).
void collectRun(QProcess &process, CliRun &run);

} // namespace mapanalyzer::test
