/*
 * Answers Qt's text lookups from a fixed table of Russian words, matching context and source text
 * exactly and ignoring the disambiguation and the plural number.
 */
#include "MissingQtTexts.h"

#include <cstring>

namespace mapanalyzer {

namespace {

struct Text {
    const char *context;
    const char *source;
    const char *russian;
};

// Qt 6 moved these into a context of their own, which the catalogue does not have yet.
constexpr Text kTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "Папка"},
    {"QAbstractFileIconProvider", "File Folder", "Папка"},
    {"QAbstractFileIconProvider", "Drive", "Диск"},
    {"QAbstractFileIconProvider", "Shortcut", "Ярлык"},
    {"QAbstractFileIconProvider", "Alias", "Псевдоним"},
    {"QAbstractFileIconProvider", "Unknown", "Неизвестно"},
    {"QAbstractFileIconProvider", "File", "Файл"},
};

} // namespace

QString MissingQtTexts::translate(const char *context, const char *sourceText, const char *, int) const
{
    // std::strcmp must not be given a null pointer.
    if (!context || !sourceText)
        return {};
    for (const Text &text : kTexts) {
        if (std::strcmp(text.context, context) == 0 && std::strcmp(text.source, sourceText) == 0)
            return QString::fromUtf8(text.russian);
    }
    // A null string, unlike an empty one, tells QCoreApplication that this translator has no
    // answer, so it asks the one installed before.
    return {};
}

} // namespace mapanalyzer
