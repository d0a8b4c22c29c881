/*
 * Compares text case-insensitively through one QCollator, turning UTF-8 views into QString first
 * so that both forms follow the same order.
 */
#include "map/LocaleCollator.h"

namespace mapanalyzer {
namespace {

QLocale collatingLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString fromUtf8(std::string_view utf8)
{
    // The size is passed because a view need not end in a null byte.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

LocaleCollator::LocaleCollator(const QLocale &locale)
    : collator_(collatingLocale(locale))
{
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

int LocaleCollator::compare(const QString &a, const QString &b) const
{
    return collator_.compare(a, b);
}

int LocaleCollator::compare(std::string_view utf8a, std::string_view utf8b) const
{
    return collator_.compare(fromUtf8(utf8a), fromUtf8(utf8b));
}

} // namespace mapanalyzer
