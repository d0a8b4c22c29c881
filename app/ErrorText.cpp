/*
 * Turns a caught failure into one message for the window. The exception is rethrown to learn its
 * type; an engine error then gets the sentence of its kind, with the markers filled from its
 * details, and its position and file are put in front where needed. Between these steps an empty
 * string means that nothing is known: no cause, no place or no sentence, and in the last case the
 * engine's own text is shown.
 */
#include "ErrorText.h"

#include "OpenMaps.h"
#include "map/MapError.h"

#include <expat.h>

#include <array>
#include <new>
#include <utility>

namespace mapanalyzer {

using mapanalyzer::MapError;
using mapanalyzer::MapErrorDetails;
using mapanalyzer::MapErrorKind;

namespace {

QString quoted(const std::string &text) { return QStringLiteral("«%1»").arg(QString::fromStdString(text)); }

// ": причина", or nothing when the system gave none.
QString causeSuffix(std::error_code cause)
{
    const QString text = systemCauseText(cause);
    // The colon comes with the cause, so that "{path}{cause}; карта не изменена" still reads well
    // without one: the semicolon then follows the file name directly.
    return text.isEmpty() ? QString() : QStringLiteral(": ") + text;
}

// For a sentence put after a colon. A text that opens with a quotation mark or a lower-case letter
// comes back unchanged.
QString lowerFirst(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text;
}

// This kind has two wordings, depending on whether the character is known, so kindText comes here
// instead of searching kSentences, which holds one sentence a kind.
QString unencodableText(const MapErrorDetails &d)
{
    if (d.subject.empty())
        return QStringLiteral("Текст содержит символ, которого нет в кодировке %1").arg(QString::fromStdString(d.encoding));
    // Both values go into one arg() call: with two chained calls, a %2 inside the subject would be
    // taken for the encoding's place.
    return QStringLiteral("Символ %1 нельзя записать в кодировке %2")
        .arg(QString::fromStdString(d.subject), QString::fromStdString(d.encoding));
}

// expat's code in words; an undeclared entity is named when the reader knows its name.
QString xmlProblem(const MapErrorDetails &d)
{
    if (d.xmlCode == XML_ERROR_UNDEFINED_ENTITY && !d.subject.empty())
        return QStringLiteral("сущность %1 не объявлена в карте (внешние объявления не читаются)").arg(quoted(d.subject));
    return xmlProblemText(d.xmlCode);
}

// One sentence a kind, its data put in by fill(): {path} and {subject} quoted, {cause} as
// causeSuffix, {line}, {column}, {problem} (the XML fault), {place}, the line and column in
// brackets when they are known, and {levels}, the subject as a number of levels.
struct KindSentence {
    MapErrorKind kind;
    const char *sentence;
};

// A kind without a row here, Unencodable apart, has no sentence, and errorText falls back on the
// engine's text. Each opening brace needs its closing one: fill() relies on the pair.
constexpr KindSentence kSentences[] = {
    {MapErrorKind::Xml, "Ошибка XML в строке {line}, столбец {column}: {problem}"},
    {MapErrorKind::Read, "Не удалось прочитать файл {path}{cause}"},
    {MapErrorKind::Write, "Не удалось записать файл {path}{cause}"},
    {MapErrorKind::NotRegularFile, "Не удалось записать файл {path}: это не обычный файл"},
    {MapErrorKind::BackupFolder, "Не удалось создать папку резервных копий {path}{cause}; карта не изменена"},
    {MapErrorKind::Backup, "Не удалось записать резервную копию {path}{cause}; карта не изменена"},
    {MapErrorKind::UnsupportedEncoding, "Кодировка {subject} не поддерживается"},
    {MapErrorKind::OddUtf16, "Текст в UTF-16 содержит нечётное число байтов"},
    {MapErrorKind::NoElement, "В файле нет ни одного элемента XML"},
    {MapErrorKind::ChangedWhileRead, "Файл изменился во время чтения; анализ не выполнен"},
    {MapErrorKind::ChangedWhileAnalysed, "Файл изменился во время анализа; карта не изменена"},
    {MapErrorKind::MapLocked, "Карта записывается другим запуском; ничего не изменено"},
    {MapErrorKind::MapNotSaved, "Не удалось записать файл {path}{cause}; карта не изменена"},
    {MapErrorKind::RepairInPlace, "Не удалось исправить карту на месте в строке {line}; карта не изменена"},
    {MapErrorKind::RepairBreaksXml, "Исправленная карта не была бы правильно построенным XML (ошибка в строке {line}, "
                                    "столбец {column}: {problem}); карта не изменена"},
    {MapErrorKind::Memory, "Недостаточно памяти для анализа карты"},
    {MapErrorKind::NotANumber, "Значение {subject} не является числом"},
    {MapErrorKind::NoNumber, "Пустое значение там, где должно быть число"},
    {MapErrorKind::NotAnInteger, "Значение {subject} не является целым числом"},
    {MapErrorKind::NotAGuid, "Значение {subject} не является правильным глобальным идентификатором"},
    {MapErrorKind::NotSingleText, "Элемент {subject} должен содержать один текстовый узел"},
    {MapErrorKind::NotAMap, "Файл не является картой: его корневой элемент {subject}, а не «Configuration»{place}"},
    {MapErrorKind::ViewsTooDeep, "Виды вложены более чем на {levels}"},
};

// The kinds whose place leads their sentence, as it leads mapcheck's text.
bool placedInFront(MapErrorKind kind)
{
    // The sentences of these kinds hold neither {line} nor {place}; a kind whose sentence does
    // must stay out, or its position would be told twice.
    return kind == MapErrorKind::NotANumber || kind == MapErrorKind::NoNumber || kind == MapErrorKind::NotAnInteger
        || kind == MapErrorKind::NotAGuid || kind == MapErrorKind::NotSingleText || kind == MapErrorKind::ViewsTooDeep
        || kind == MapErrorKind::UnsupportedEncoding;
}

// "21 уровень", "3 уровня", "1000 уровней": the noun agrees with the number.
QString levelsText(const std::string &number)
{
    bool ok = false;
    // An empty text, one that is not a number or one too large for 64 bits clears ok; the text is
    // then shown as it came.
    const qulonglong n = QString::fromStdString(number).toULongLong(&ok);
    const QString digits = QString::fromStdString(number);
    if (!ok)
        return digits + QStringLiteral(" уровней");
    // The last digit alone does not decide, because 11 to 14 take the third form: 21 gives
    // «уровень» but 11 «уровней», and 122 gives «уровня» but 112, with lastTwo = 12, «уровней».
    const qulonglong lastTwo = n % 100;
    const qulonglong last = n % 10;
    if (last == 1 && lastTwo != 11)
        return digits + QStringLiteral(" уровень");
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return digits + QStringLiteral(" уровня");
    return digits + QStringLiteral(" уровней");
}

QString placeText(const MapErrorDetails &d)
{
    if (d.line == 0)
        return {};
    return QStringLiteral(" (в строке %1, столбец %2)").arg(d.line).arg(d.column);
}

// A name with no branch here is replaced by nothing, so a new marker in kSentences needs its
// branch in this function too.
QString markerText(QStringView marker, const MapErrorDetails &d)
{
    if (marker == u"path")
        return quoted(d.path);
    if (marker == u"subject")
        return quoted(d.subject);
    if (marker == u"levels")
        return levelsText(d.subject);
    if (marker == u"cause")
        return causeSuffix(d.cause);
    if (marker == u"line")
        return QString::number(d.line);
    if (marker == u"column")
        return QString::number(d.column);
    if (marker == u"problem")
        return xmlProblem(d);
    if (marker == u"place")
        return placeText(d);
    return {};
}

// In one pass, so that a marker inside a path or a value stays as it is.
QString fill(const char *sentence, const MapErrorDetails &d)
{
    const QString pattern = QString::fromUtf8(sentence);
    QString text;
    // The first character of the pattern not yet copied. In "Кодировка {subject} не
    // поддерживается" the braces stand at 10 and 18: ten characters are copied, the seven between
    // the braces go to markerText, and at becomes 19.
    qsizetype at = 0;
    for (qsizetype open = pattern.indexOf(QLatin1Char('{')); open >= 0; open = pattern.indexOf(QLatin1Char('{'), at)) {
        const qsizetype close = pattern.indexOf(QLatin1Char('}'), open);
        text += QStringView(pattern).sliced(at, open - at);
        text += markerText(QStringView(pattern).sliced(open + 1, close - open - 1), d);
        at = close + 1;
    }
    text += QStringView(pattern).sliced(at);
    return text;
}

// The sentence for the kind alone; the file is named where the kind's sentence needs it.
QString kindText(const MapErrorDetails &d)
{
    if (d.kind == MapErrorKind::Unencodable)
        return unencodableText(d);
    for (const KindSentence &s : kSentences)
        if (s.kind == d.kind)
            return fill(s.sentence, d);
    return {}; // Other
}

// These are the kinds whose sentences contain {path}, and the two must be kept in step: a kind
// missing here would have its file named twice, one listed without {path} not at all.
bool namesFileItself(MapErrorKind kind)
{
    return kind == MapErrorKind::Read || kind == MapErrorKind::Write || kind == MapErrorKind::NotRegularFile
        || kind == MapErrorKind::BackupFolder || kind == MapErrorKind::Backup || kind == MapErrorKind::MapNotSaved;
}

} // namespace

QString errorText(const MapError &error)
{
    const MapErrorDetails &d = error.details();
    QString text = kindText(d);
    // An empty text must stay empty, since the next test takes that as the sign of a kind without
    // a sentence. The sentence is joined with + and not passed through arg(), which leaves a
    // percent sign in a quoted value alone.
    if (!text.isEmpty() && d.line != 0 && placedInFront(d.kind))
        text = QStringLiteral("строка %1, столбец %2: ").arg(d.line).arg(d.column) + lowerFirst(text);
    // Only the engine's text says what this is: shown as it is rather than not at all.
    if (text.isEmpty())
        return QStringLiteral("Ошибка: ") + QString::fromUtf8(error.what());
    if (d.path.empty() || namesFileItself(d.kind))
        return text;
    // A fault inside a file read or written: encodings go only one way.
    if (d.kind == MapErrorKind::Unencodable)
        return QStringLiteral("Не удалось записать файл %1: ").arg(quoted(d.path)) + lowerFirst(text);
    return QStringLiteral("Файл %1: ").arg(quoted(d.path)) + lowerFirst(text);
}

// Rethrowing gives access to the type behind the pointer, which must not be null:
// std::rethrow_exception requires an exception to throw. The last handler takes whatever the ones
// above it did not match.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MapError &e) {
        return errorText(e);
    } catch (const SaveOverMap &) {
        return saveOverMapText();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Недостаточно памяти");
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

// Expat's codes and the reader's own share one switch, so their values must differ: equal case
// labels do not compile. The phrases begin in lower case because {problem} stands after a colon.
QString xmlProblemText(int code)
{
    switch (code) {
    case mapanalyzer::kXmlProblemEntityLimit:
        return QStringLiteral("ссылки на сущности разворачивают карту сверх допустимого размера");
    case mapanalyzer::kXmlProblemExternalEntity:
        return QStringLiteral("ссылка на внешнюю сущность (внешние сущности не читаются)");
    case mapanalyzer::kXmlProblemUnreadable:
        return QStringLiteral("файл не удалось дочитать");
    case mapanalyzer::kXmlProblemUnknown:
        return QStringLiteral("документ не является правильно построенным XML");
    case XML_ERROR_NO_MEMORY:
        return QStringLiteral("недостаточно памяти");
    case XML_ERROR_SYNTAX:
        return QStringLiteral("синтаксическая ошибка");
    case XML_ERROR_NO_ELEMENTS:
        return QStringLiteral("не найдено ни одного элемента");
    case XML_ERROR_INVALID_TOKEN:
        return QStringLiteral("документ не является правильно построенным XML (недопустимая лексема)");
    case XML_ERROR_UNCLOSED_TOKEN:
        return QStringLiteral("незакрытая лексема");
    case XML_ERROR_PARTIAL_CHAR:
        return QStringLiteral("неполный символ");
    case XML_ERROR_TAG_MISMATCH:
        return QStringLiteral("закрывающий тег не соответствует открывающему");
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
        return QStringLiteral("повторяющийся атрибут");
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        return QStringLiteral("лишние данные после корневого элемента");
    case XML_ERROR_UNDEFINED_ENTITY:
        return QStringLiteral("неопределённая сущность");
    case XML_ERROR_RECURSIVE_ENTITY_REF:
        return QStringLiteral("рекурсивная ссылка на сущность");
    case XML_ERROR_BAD_CHAR_REF:
        return QStringLiteral("ссылка на недопустимый символ");
    case XML_ERROR_MISPLACED_XML_PI:
        return QStringLiteral("объявление XML стоит не в начале документа");
    case XML_ERROR_UNKNOWN_ENCODING:
        return QStringLiteral("неизвестная кодировка");
    case XML_ERROR_INCORRECT_ENCODING:
        return QStringLiteral("кодировка, указанная в объявлении, не совпадает с настоящей");
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
        return QStringLiteral("незакрытый раздел символьных данных");
    case XML_ERROR_UNBOUND_PREFIX:
        return QStringLiteral("префикс пространства имён не объявлен");
    case XML_ERROR_XML_DECL:
        return QStringLiteral("ошибка в объявлении XML");
    default:
        return QStringLiteral("ошибка разбора XML (код %1)").arg(code);
    }
}

// A zero code means no error and gives an empty text, on which causeSuffix drops its colon as
// well.
QString systemCauseText(std::error_code cause)
{
    if (!cause)
        return {};
    static const std::array<std::pair<std::errc, const char *>, 13> known{{
        {std::errc::no_such_file_or_directory, "файл или папка не найдены"},
        {std::errc::permission_denied, "нет доступа"},
        {std::errc::operation_not_permitted, "нет доступа"},
        {std::errc::read_only_file_system, "файл только для чтения"},
        {std::errc::is_a_directory, "это папка"},
        {std::errc::not_a_directory, "в пути стоит файл, а не папка"},
        {std::errc::no_space_on_device, "на диске нет места"},
        {std::errc::file_exists, "файл с таким именем уже есть"},
        {std::errc::too_many_files_open, "открыто слишком много файлов"},
        {std::errc::filename_too_long, "слишком длинное имя"},
        {std::errc::io_error, "ошибка ввода-вывода"},
        {std::errc::device_or_resource_busy, "файл занят"},
        {std::errc::file_too_large, "файл слишком велик"},
    }};
    for (const auto &[condition, text] : known) {
        // Comparing with an errc goes through the error condition, so a system code matches too
        // when the library maps it to that errc. A code outside the table is shown by number: a
        // broken pipe on Linux gives 32.
        if (cause == condition)
            return QString::fromUtf8(text);
    }
    return QStringLiteral("системная ошибка %1").arg(cause.value());
}

} // namespace mapanalyzer
