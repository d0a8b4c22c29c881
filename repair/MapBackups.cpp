/*
 * Names a map's backups and finds them again. backupFileName builds a name from the stem, a mark,
 * a time stamp and an optional copy number, and backupsOf matches the same layout, so the two must
 * change together. Sorting relies on the stamp's order as text.
 */
#include "repair/MapBackups.h"

#include "map/MapPath.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace mapanalyzer {
namespace {

constexpr QLatin1StringView kMark("_prefixed_tavel_");

// The map's file name as stem and extension (with its dot); a name whose only dot leads it,
// or that has none, has no extension.
std::pair<QString, QString> stemAndExtension(const std::string &mapPath)
{
    const QString name = QFileInfo(localPath(mapPath)).fileName();
    // "a.b.xml" gives "a.b" and ".xml"; ".xml" has its dot at 0 and is all stem.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

} // namespace

std::string backupFolderFor(const std::string &mapPath, const std::string &backupFolder)
{
    if (!backupFolder.empty())
        return backupFolder;
    return QFileInfo(localPath(mapPath)).path().toStdString() + "/backup";
}

std::string backupFileName(const std::string &backupFolder, const std::string &mapPath, const QDateTime &when,
                           int copy)
{
    const auto [stem, extension] = stemAndExtension(mapPath);
    QString name = stem + kMark + when.toString(QStringLiteral("yyMMddHHmmss"));
    if (copy > 1)
        name += u'_' + QString::number(copy);
    return backupFolder + "\\" + (name + extension).toStdString();
}

std::vector<MapBackup> backupsOf(const std::string &mapPath)
{
    const auto [stem, extension] = stemAndExtension(mapPath);
    // Stem and extension are escaped so that a dot in them matches only itself, and the anchors
    // keep out names with more text around them.
    const QRegularExpression name(QLatin1Char('^') + QRegularExpression::escape(stem + kMark)
                                  + QStringLiteral(R"((\d{12})(?:_(\d+))?)") + QRegularExpression::escape(extension)
                                  + QLatin1Char('$'));
    // Searches the default folder only; backups written to another folder are not found.
    const QDir folder(localPath(backupFolderFor(mapPath)));
    std::vector<MapBackup> backups;
    for (const QString &file : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = name.match(file);
        if (match.hasMatch())
            backups.push_back({folder.filePath(file), match.captured(1),
                               match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()});
    }
    std::sort(backups.begin(), backups.end(), [](const MapBackup &a, const MapBackup &b) {
        // Newest first. Stamps are of one length, so text order is time order within a century;
        // copies compare as numbers, which puts 10 before 9.
        return std::tie(a.stamp, a.copy) > std::tie(b.stamp, b.copy);
    });
    return backups;
}

std::optional<std::string> newestBackup(const std::string &mapPath)
{
    const std::vector<MapBackup> backups = backupsOf(mapPath);
    if (backups.empty())
        return std::nullopt;
    return backups.front().path.toStdString();
}

QString backupNameFilter(const std::string &mapPath)
{
    const auto [stem, extension] = stemAndExtension(mapPath);
    // Wider than the pattern in backupsOf: the star takes any text, not just a stamp and copy
    // number.
    return stem + kMark + u'*' + extension;
}

} // namespace mapanalyzer
