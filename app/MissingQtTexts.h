#pragma once
#include <QTranslator>

namespace mapanalyzer {

// Qt's texts that its Russian catalogue (qtbase_ru, as Debian ships it for this Qt) lacks:
// the kinds the file dialog's list shows for folders, drives and links. Installed after the
// catalogue, it answers only these and leaves the rest to it.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

} // namespace mapanalyzer
