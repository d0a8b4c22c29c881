#pragma once
#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>
#include <string_view>

namespace mapanalyzer {

#ifdef Q_OS_WIN
// On Windows a key is the text with its collator, compared through CompareStringEx: Wine's
// sort keys keep letter case even when asked to ignore it, and a key must agree with compare().
class CollationKey {
public:
    CollationKey(const QCollator &collator, QString text) : collator_(&collator), text_(std::move(text)) {}
    int compare(const CollationKey &other) const { return collator_->compare(text_, other.text_); }

private:
    const QCollator *collator_;
    QString text_;
};
#else
using CollationKey = QCollatorSortKey;
#endif

// Case-insensitive comparison by the user's locale rules, as the sorted string lists use it.
class LocaleCollator {
public:
    // The C/POSIX locale has no collation rules of its own; it gets the Unicode default order
    // (through US English) instead of a plain code-unit compare.
    explicit LocaleCollator(const QLocale &locale = QLocale::system());

    int compare(const QString &a, const QString &b) const;
    int compare(std::string_view utf8a, std::string_view utf8b) const;
    bool equal(const QString &a, const QString &b) const { return compare(a, b) == 0; }
    bool equal(std::string_view utf8a, std::string_view utf8b) const { return compare(utf8a, utf8b) == 0; }
    // Literals would otherwise fit both QString and std::string_view.
    int compare(const char *utf8a, const char *utf8b) const
    {
        return compare(std::string_view(utf8a), std::string_view(utf8b));
    }
    bool equal(const char *utf8a, const char *utf8b) const { return compare(utf8a, utf8b) == 0; }

    // Keys that compare like compare() does, for sorted containers; they may refer to this
    // collator, which must outlive them.
#ifdef Q_OS_WIN
    CollationKey sortKey(const QString &text) const { return CollationKey(collator_, text); }
#else
    CollationKey sortKey(const QString &text) const { return collator_.sortKey(text); }
#endif

    QLocale locale() const { return collator_.locale(); }

private:
    QCollator collator_;
};

} // namespace mapanalyzer
