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
// and never written back.
class MapInputs {
public:
    explicit MapInputs(const std::vector<std::string> &files);

    std::size_t size() const { return inputs_.size(); }
    const std::string &argument(std::size_t i) const { return inputs_[i].argument; }
    // The map as reports and messages name it: the argument, "<stdin>" for "-".
    std::string shownName(std::size_t i) const;
    // The earlier argument that names the same file; nullopt for a file's first argument.
    std::optional<std::size_t> firstOfFile(std::size_t i) const { return inputs_[i].first; }
    bool isStream(std::size_t i) const { return inputs_[i].stream; }
    bool isStandardInput(std::size_t i) const { return inputs_[i].argument == "-"; }
    // The first argument that names this file; nullopt when none does.
    std::optional<std::size_t> naming(const FileIdentity &file) const;

    // Reads each stream map into its private copy, in argument order; one that cannot be
    // read keeps the cause for its run.
    void readStreams();
    // Where the run reads the map: a stream's private copy, else the argument.
    const std::string &pathOf(std::size_t i) const;
    // Why a stream could not be read; empty when it was.
    const std::string &readError(std::size_t i) const { return inputs_[i].readError; }

private:
    struct Input {
        std::string argument;
        std::optional<FileIdentity> identity;
        std::optional<std::size_t> first;
        bool stream = false;
        std::string copy;
        std::string readError;
    };
    void readStream(std::size_t i);

    std::vector<Input> inputs_;
    std::unique_ptr<QTemporaryDir> copies_; // made only when there is a stream to keep
};

} // namespace mapanalyzer
