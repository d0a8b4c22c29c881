/*
 * Finds the latest backup beside a map from the file names alone, keeping the greatest name that
 * fits the backup pattern; modification times play no part.
 */
#include "repair/NewestBackup.h"

#include "map/MapPath.h"
#include "repair/MapCleanup.h"

#include <QDir>
#include <QRegularExpression>

#include <tuple>

namespace mapanalyzer {

std::optional<std::string> newestBackup(const std::string &mapPath)
{
    const QDir folder(localPath(backupFolderFor(mapPath)));
    static const QRegularExpression name(QStringLiteral(R"(^map_prefixed_tavel_(\d{12})(?:_(\d+))?\.conf$)"));
    std::optional<std::tuple<QString, int, QString>> newest; // stamp, suffix, file
    for (const QString &file : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = name.match(file);
        if (!match.hasMatch())
            continue;
        const int suffix = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        // The stamp has a fixed width and starts with the year, so text order is time order. The
        // suffix is compared as a number, which puts _10 after _9.
        const auto candidate = std::make_tuple(match.captured(1), suffix, file);
        if (!newest || candidate > *newest)
            newest = candidate;
    }
    if (!newest)
        return std::nullopt;
    return folder.filePath(std::get<2>(*newest)).toStdString();
}

} // namespace mapanalyzer
