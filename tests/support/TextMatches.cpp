/*
 * Runs Qt regular expressions over UTF-8 strings, converting to UTF-16 and back around the work.
 */
#include "support/TextMatches.h"

#include <QRegularExpression>
#include <QString>

namespace mapanalyzer {

std::vector<std::string> matchesOf(const std::string &text, const char *pattern, int group)
{
    const QRegularExpression expression(QString::fromUtf8(pattern));
    std::vector<std::string> found;
    // A group that took no part in a match gives an empty string, so the list keeps one entry per
    // match.
    for (const QRegularExpressionMatch &match : expression.globalMatch(QString::fromStdString(text)))
        found.push_back(match.captured(group).toStdString());
    return found;
}

std::string replacedMatches(const std::string &text, const char *pattern, const char *replacement)
{
    return QString::fromStdString(text)
        .replace(QRegularExpression(QString::fromUtf8(pattern)), QString::fromUtf8(replacement))
        .toStdString();
}

} // namespace mapanalyzer
