#pragma once
#include "map/FileIdentity.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mapanalyzer {

// The maps of one call as files. Arguments that name a file already named, however spelled,
// are run once, under the first name. A map that is not a regular file (standard input, a
// pipe, a device) can be read only once: it is read into a private copy, which is analysed
// and never written back. So is a map whose name the file system accepts but Qt cannot spell
// (bytes that are not UTF-8, on Linux): it is opened by its bytes.
class MapInputs {
public:
    explicit MapInputs(const std::vector<std::string> &files);

    std::size_t size() const { return inputs_.size(); }
    const std::string &argument(std::size_t i) const { return inputs_[i].argument; }
    // The map as reports and messages name it: the argument, "<stdin>" for "-".
    std::string shownName(std::size_t i) const;
    // The earlier argument that names the same file; nullopt for a file's first argument.
    std::optional<std::size_t> firstOfFile(std::size_t i) const { return inputs_[i].first; }
    // Read once into a private copy, analysed only.
    bool isStream(std::size_t i) const { return inputs_[i].stream; }
    bool isStandardInput(std::size_t i) const { return inputs_[i].argument == "-"; }
    // What kind of map is read once: "a map from standard input", "a map that is not a regular
    // file", "a map whose name is not UTF-8"; for a stream only.
    std::string streamKind(std::size_t i) const;
    // The first argument that names this file; nullopt when none does.
    std::optional<std::size_t> naming(const FileIdentity &file) const;

    // Reads each stream map into its private copy, in argument order; one that cannot be
    // read keeps the cause for its run.
    void readStreams();
    // Where the run reads the map: a stream's private copy, else the argument.
    const std::string &pathOf(std::size_t i) const;
    // Why the map cannot be read (a folder, a stream that could not be read); empty when the
    // run may try.
    const std::string &readError(std::size_t i) const { return inputs_[i].readError; }
    // Why the map cannot be analysed before any run tries it: readError, or "Файл карты не
    // найден" in a run's words; empty when it is there.
    std::string cannotRead(std::size_t i) const;

private:
    struct Input {
        std::string argument;
        std::optional<FileIdentity> identity;
        std::optional<std::size_t> first;
        bool stream = false;
        bool byBytes = false; // a name Qt cannot spell
        std::string copy;
        std::string readError;
    };
    void readStream(std::size_t i);

    std::vector<Input> inputs_;
    std::unique_ptr<QTemporaryDir> copies_; // made only when there is a stream to keep
};

} // namespace mapanalyzer
