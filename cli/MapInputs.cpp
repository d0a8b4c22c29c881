#include "cli/MapInputs.h"

#include "cli/CommandLine.h"
#include "map/MapError.h"
#include "map/MapPath.h"

#include <QFile>

namespace mapanalyzer {

MapInputs::MapInputs(const std::vector<std::string> &files)
{
    for (const std::string &file : files) {
        Input input;
        input.argument = file;
        input.identity = file == "-" ? FileIdentity::ofStandardInput() : FileIdentity::of(localPath(file));
        input.stream = file == "-" || (input.identity && input.identity->kind == FileIdentity::Kind::Other);
        if (input.identity)
            input.first = naming(*input.identity);
        inputs_.push_back(std::move(input));
    }
}

std::string MapInputs::shownName(std::size_t i) const
{
    return isStandardInput(i) ? std::string(kStandardInputName) : inputs_[i].argument;
}

std::optional<std::size_t> MapInputs::naming(const FileIdentity &file) const
{
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        if (inputs_[i].identity && inputs_[i].identity->sameFileAs(file))
            return i;
    return std::nullopt;
}

void MapInputs::readStreams()
{
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        if (inputs_[i].stream && !inputs_[i].first) {
            try {
                readStream(i);
            } catch (const MapError &e) {
                inputs_[i].readError = e.what();
            }
        }
}

void MapInputs::readStream(std::size_t i)
{
    const QByteArray bytes = isStandardInput(i) ? readStandardInputMap() : readMapBytes(inputs_[i].argument);
    if (!copies_)
        copies_ = std::make_unique<QTemporaryDir>();
    const QString copy = copies_->filePath(QStringLiteral("map%1.conf").arg(i));
    QFile file(copy);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw MapError("cannot keep the map in " + copy.toStdString() + ": " + file.errorString().toStdString());
    inputs_[i].copy = copy.toStdString();
}

const std::string &MapInputs::pathOf(std::size_t i) const
{
    return inputs_[i].stream ? inputs_[i].copy : inputs_[i].argument;
}

} // namespace mapanalyzer
