/*
 * Works out what each map argument names and from which path it can be read. The constructor
 * records identity, repeats and early errors; readStreams then copies inputs that cannot be used
 * by name into a temporary folder. After that pathOf gives the argument or the copy, and
 * cannotRead the reason a map is unusable. The path of a stream is empty until readStreams has
 * run.
 */
#include "cli/MapInputs.h"

#include "cli/CommandLine.h"
#include "map/MapError.h"
#include "map/MapPath.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace mapanalyzer {

namespace {

constexpr const char *kMapNotFound = "Файл карты не найден"; // a run's words
constexpr const char *kFolder = "it is a folder, not a map file";

#ifndef _WIN32
// Whether Qt, which spells every name as UTF-8, opens the file of this name: not when its bytes
// are not UTF-8 (or would change on the way, as a leading byte order mark would).
bool qtSpells(const std::string &name)
{
    // Bytes that are not UTF-8 decode to a replacement character, so a lone byte FF comes back as
    // EF BF BD and the names differ.
    return QString::fromStdString(name).toStdString() == name;
}

// The name as the system takes it, a backslash a folder separator as everywhere in mapcheck.
std::string nativeName(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

QByteArray readByName(const std::string &name)
{
    const int fd = ::open(nativeName(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw MapError(std::string("cannot read the file: ") + std::strerror(errno));
    QFile file;
    // Once open succeeds, the QFile owns the descriptor and closes it on every way out; when it
    // fails, the descriptor is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw MapError("cannot read the file: " + file.errorString().toStdString());
    }
    QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading broke off, so only error() tells a cut map
    // from a whole one.
    if (file.error() != QFileDevice::NoError)
        throw MapError("cannot read the file: " + file.errorString().toStdString());
    return bytes;
}
#endif

} // namespace

MapInputs::MapInputs(const std::vector<std::string> &files)
{
    for (const std::string &file : files) {
        Input input;
        input.argument = file;
#ifndef _WIN32
        input.byBytes = file != "-" && !qtSpells(file);
#endif
        if (file == "-")
            input.identity = FileIdentity::ofStandardInput();
#ifndef _WIN32
        else if (input.byBytes)
            input.identity = FileIdentity::ofNativeName(nativeName(file).c_str());
#endif
        else
            input.identity = FileIdentity::of(localPath(file));
        input.stream = file == "-" || input.byBytes
            || (input.identity && input.identity->kind == FileIdentity::Kind::Other);
        // The input is not yet in the list, so it is compared with earlier ones only: for a, b, a
        // the third gets `first` 0 and the others none.
        if (input.identity)
            input.first = naming(*input.identity);
        if (input.identity && input.identity->kind == FileIdentity::Kind::Folder)
            input.readError = kFolder;
        else if (input.byBytes && !input.identity)
            input.readError = kMapNotFound;
        inputs_.push_back(std::move(input));
    }
}

std::string MapInputs::shownName(std::size_t i) const
{
    return isStandardInput(i) ? std::string(kStandardInputName) : inputs_[i].argument;
}

std::string MapInputs::streamKind(std::size_t i) const
{
    if (isStandardInput(i))
        return "a map from standard input";
    if (inputs_[i].byBytes)
        return "a map whose name is not UTF-8";
    return "a map that is not a regular file";
}

std::optional<std::size_t> MapInputs::naming(const FileIdentity &file) const
{
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        if (inputs_[i].identity && inputs_[i].identity->sameFileAs(file))
            return i;
    return std::nullopt;
}

// Repeats are skipped, since a stream yields its bytes once, and so are inputs already known to be
// bad. A failed read is stored for cannotRead, and the remaining streams are still read. Call it
// once: a second call would read them again.
void MapInputs::readStreams()
{
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        if (inputs_[i].stream && !inputs_[i].first && inputs_[i].readError.empty()) {
            try {
                readStream(i);
            } catch (const MapError &e) {
                inputs_[i].readError = e.what();
            }
        }
}

void MapInputs::readStream(std::size_t i)
{
    QByteArray bytes;
    if (isStandardInput(i))
        bytes = readStandardInputMap();
    else
#ifndef _WIN32
        bytes = inputs_[i].byBytes ? readByName(inputs_[i].argument) : readMapBytes(inputs_[i].argument);
#else
        bytes = readMapBytes(inputs_[i].argument);
#endif
    if (!copies_)
        copies_ = std::make_unique<QTemporaryDir>();
    const QString copy = copies_->filePath(QStringLiteral("map%1.conf").arg(i));
    QFile file(copy);
    // Writes are buffered, so a full disk may show only at flush. `copy` is set after that and
    // never names a half-written map.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw MapError("cannot keep the map in " + copy.toStdString() + ": " + file.errorString().toStdString());
    inputs_[i].copy = copy.toStdString();
}

// A repeated stream gets no copy of its own and gives an empty path, so callers must take the path
// of the input it repeats.
const std::string &MapInputs::pathOf(std::size_t i) const
{
    return inputs_[i].stream ? inputs_[i].copy : inputs_[i].argument;
}

// When a repeated stream cannot be read, the error is kept with its first input only.
std::string MapInputs::cannotRead(std::size_t i) const
{
    if (!inputs_[i].readError.empty())
        return inputs_[i].readError;
    if (!inputs_[i].stream && !mapFileExists(pathOf(i)))
        return kMapNotFound;
    return {};
}

} // namespace mapanalyzer
