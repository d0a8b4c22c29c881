// The window's Russian wording of the engine's failures, built from their data alone.
#include "ErrorText.h"

#include "map/MapError.h"
#include "map/MapNumbers.h"
#include "session/AnalysisSession.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <expat.h>
#include <gtest/gtest.h>

namespace mapanalyzer {

namespace {

using mapanalyzer::MapError;
using mapanalyzer::MapErrorDetails;
using mapanalyzer::MapErrorKind;

// Sets only the place and the parser code. Path and subject stay unset, and a test that needs them
// adds them to the returned copy: with a path the sentence opens with the file's name, without one
// it opens with the XML error.
MapErrorDetails xml(unsigned long line, unsigned long column, int code)
{
    MapErrorDetails d;
    d.kind = MapErrorKind::Xml;
    d.line = line;
    d.column = column;
    d.xmlCode = code;
    return d;
}

// A cause left out is a zero error_code, which means no error. The wording must then stop after
// the quoted path, with no colon and no reason.
MapErrorDetails file(MapErrorKind kind, const char *path, std::error_code cause = {})
{
    MapErrorDetails d;
    d.kind = kind;
    d.path = path;
    d.cause = cause;
    return d;
}

// The failure of a run on a map of these bytes, as the engine gives it.
MapError runFailure(const std::string &xml)
{
    // The directory and the map in it are deleted on return. The MapError is returned by value, so
    // it outlives them.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.conf"));
    QFile file(path);
    // Opened without the Text flag and written by explicit size, so the bytes reach the disk
    // unchanged. The expected lines and columns, and the two raw bytes of the Shift_JIS case,
    // depend on that.
    if (!file.open(QIODevice::WriteOnly) || file.write(xml.data(), static_cast<qint64>(xml.size())) != qint64(xml.size()))
        return MapError("the test could not write its map");
    // QFile buffers its writes. Without this close the session, which opens the map by its path,
    // could read a file still empty or cut short.
    file.close();
    mapanalyzer::AnalysisSession session;
    const mapanalyzer::RunResult result = session.run(path.toStdString());
    // A run that unexpectedly succeeds yields an error carrying this text instead, so the caller's
    // comparison fails and prints the reason.
    return result.failure ? *result.failure : MapError("the run did not fail: " + result.error);
}

// One view with one object, whose start tag is on line 3, column 3.
std::string mapWithObject(const std::string &type, const std::string &inside)
{
    return "<Configuration>\n<Container id=\"R\" title=\"Root\">\n  <Object id=\"A\" type=\"" + type + "\">" + inside
        + "</Object>\n</Container>\n</Configuration>\n";
}

// Its 36 characters count towards the expected columns of whatever follows it on the line, so a
// replacement must have the same length.
const std::string kDoorType = "9E8AE376-3FB7-489B-B82C-3CCF659BD11C";

// Views in views, each start tag on a line of its own.
std::string nestedViews(int depth)
{
    std::string xml = "<Configuration>\n";
    for (int i = 0; i < depth; ++i)
        xml += "<Container title=\"V\">\n";
    for (int i = 0; i < depth; ++i)
        xml += "</Container>\n";
    return xml + "</Configuration>\n";
}

// Only a MapError is caught. Another exception type passes through and fails the test under its
// own name.
template <typename Call>
MapError thrownBy(Call call)
{
    try {
        call();
    } catch (const MapError &e) {
        return e;
    }
    // Reached when the call returns normally; this text matches no expected wording, so the case
    // fails.
    return MapError("nothing was thrown");
}

// Latin words outside the quoted paths, names and values, other than formats and encodings.
QStringList latinWords(QString text)
{
    static const QStringList names{"XML", "UTF", "windows"};
    // Must come before the search, or the path in «/m/map.conf» would be reported as the words map
    // and conf. The pattern stops at the first closing quote, so words between two quoted passages
    // are still examined.
    text.remove(QRegularExpression(QStringLiteral("«[^»]*»")));
    QStringList words;
    // Two letters are the least that count as a word, which lets the lone U of U+0411 pass. In
    // windows-1251 the match is windows, which is on the list.
    for (auto it = QRegularExpression(QStringLiteral("[A-Za-z]{2,}")).globalMatch(text); it.hasNext();)
        if (const QString word = it.next().captured(); !names.contains(word))
            words << word;
    return words;
}

// Most errors here carry the bare text "English", so a wording that fell back on the engine's text
// instead of the details would show up at once. The last three come from real engine calls and
// check that the engine fills in those details.
TEST(ErrorText, EachKindKeepsTheFileThePlaceAndTheCause)
{
    MapErrorDetails unencodable;
    unencodable.kind = MapErrorKind::Unencodable;
    unencodable.subject = "U+0411";
    unencodable.encoding = "windows-1251";
    unencodable.path = "/m/map.conf";
    MapErrorDetails xmlInFile = xml(2, 7, XML_ERROR_DUPLICATE_ATTRIBUTE);
    xmlInFile.path = "/m/map.conf";
    MapErrorDetails repairBreaksXml = xml(4, 9, XML_ERROR_UNDEFINED_ENTITY);
    // The kind is replaced but line, column and code stay, since the wording puts the whole XML
    // fault in brackets inside its own sentence. The subject supplies the entity's name.
    repairBreaksXml.kind = MapErrorKind::RepairBreaksXml;
    repairBreaksXml.subject = "x";
    const auto english = [](const MapErrorDetails &d) { return MapError("English", d); };
    // Columns count from 1: the Configuration start tag takes 1 to 15, so the entity reference
    // after it is reported at column 16.
    const struct {
        const char *what;
        MapError error;
        const char *russian;
    } cases[] = {
        {"mismatched tag", english(xml(8, 24, XML_ERROR_TAG_MISMATCH)),
         "Ошибка XML в строке 8, столбец 24: закрывающий тег не соответствует открывающему"},
        {"the reader's own problem", english(xml(3, 1, mapanalyzer::kXmlProblemExternalEntity)),
         "Ошибка XML в строке 3, столбец 1: ссылка на внешнюю сущность (внешние сущности не читаются)"},
        {"a code without words", english(xml(1, 2, 9999)), "Ошибка XML в строке 1, столбец 2: ошибка разбора XML (код 9999)"},
        {"a fault in a named file", english(xmlInFile),
         "Файл «/m/map.conf»: ошибка XML в строке 2, столбец 7: повторяющийся атрибут"},
        {"unreadable", english(file(MapErrorKind::Read, "/m/map.conf", std::make_error_code(std::errc::permission_denied))),
         "Не удалось прочитать файл «/m/map.conf»: нет доступа"},
        {"no cause known", english(file(MapErrorKind::Write, "/m/r.txt")), "Не удалось записать файл «/m/r.txt»"},
        {"an unknown cause",
         english(file(MapErrorKind::Write, "/m/r.txt", std::error_code(12345, std::generic_category()))),
         "Не удалось записать файл «/m/r.txt»: системная ошибка 12345"},
        {"backup",
         english(file(MapErrorKind::Backup, "/m/backup/b.conf", std::make_error_code(std::errc::no_space_on_device))),
         "Не удалось записать резервную копию «/m/backup/b.conf»: на диске нет места; карта не изменена"},
        {"unencodable", english(unencodable),
         "Не удалось записать файл «/m/map.conf»: символ U+0411 нельзя записать в кодировке windows-1251"},
        {"not a regular file", english(file(MapErrorKind::NotRegularFile, "/m/pipe")),
         "Не удалось записать файл «/m/pipe»: это не обычный файл"},
        {"a repair that would break the XML", english(repairBreaksXml),
         "Исправленная карта не была бы правильно построенным XML (ошибка в строке 4, столбец 9: сущность «x» не "
         "объявлена в карте (внешние объявления не читаются)); карта не изменена"},
        {"an integer", thrownBy([] { mapanalyzer::parseMapInteger("12a"); }),
         "Значение «12a» не является целым числом"},
        {"another root", runFailure("<?xml version=\"1.0\"?>\n<Map/>\n"),
         "Файл не является картой: его корневой элемент «Map», а не «Configuration» (в строке 2, столбец 1)"},
        {"an entity an external subset may declare",
         runFailure("<!DOCTYPE Configuration SYSTEM \"c.dtd\">\n<Configuration>&x;</Configuration>\n"),
         "Ошибка XML в строке 2, столбец 16: сущность «x» не объявлена в карте (внешние объявления не читаются)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = errorText(c.error);
        EXPECT_EQ(text.toStdString(), c.russian) << c.error.what();
        // While the comparison above holds, this can fail only if the expected wording itself
        // contains a stray Latin word.
        EXPECT_TRUE(latinWords(text).isEmpty()) << text.toStdString();
    }
}

// The errors of the walk, the clean-up and the encoding lead with their place, in the window as
// in mapcheck's text; the words after it are the kind's own.
TEST(ErrorText, ThePlaceLeadsTheSentenceAsItLeadsMapchecks)
{
    // The errors come from real runs, so both texts are checked against one and the same failure.
    // The place is that of the offending attribute or of the element's start tag: a comment inside
    // a Tag is reported at the Tag's column 62, not at the comment.
    const struct {
        const char *what;
        MapError error;
        const char *english;
        const char *russian;
    } cases[] = {
        {"a type not a GUID", runFailure(mapWithObject("nope", "")),
         "line 3, column 18: '{nope}' is not a valid GUID value",
         "строка 3, столбец 18: значение «{nope}» не является правильным глобальным идентификатором"},
        {"a coordinate with a comma", runFailure(mapWithObject(kDoorType, "<Rect x=\"1,5x\" y=\"0\"/>")),
         "line 3, column 68: '1,5x' is not a valid floating point value",
         "строка 3, столбец 68: значение «1,5x» не является числом"},
        {"an empty coordinate", runFailure(mapWithObject(kDoorType, "<Origin x=\"\" y=\"0\"/>")),
         "line 3, column 70: Could not convert variant of type (Null) into type (Double)",
         "строка 3, столбец 70: пустое значение там, где должно быть число"},
        {"a comment in a Tag", runFailure(mapWithObject(kDoorType, "<Tag>DA.X<!--c--></Tag>")),
         "line 3, column 62: Element \"Tag\" does not contain a single text node",
         "строка 3, столбец 62: элемент «Tag» должен содержать один текстовый узел"},
        {"text and CDATA in a Tag", runFailure(mapWithObject(kDoorType, "<Tag>a<![CDATA[b]]></Tag>")),
         "line 3, column 62: Element \"Tag\" does not contain a single text node",
         "строка 3, столбец 62: элемент «Tag» должен содержать один текстовый узел"},
        {"markup in a Tag only the clean-up reads",
         runFailure("<Configuration>\n<Container>\n<Object type=\"835B4201-A874-4E62-811C-370F9E4D93CF\"><Attached/>"
                    "</Object>\n <Tag>a<b/></Tag></Container></Configuration>\n"),
         "line 4, column 2: Element \"Tag\" does not contain a single text node",
         "строка 4, столбец 2: элемент «Tag» должен содержать один текстовый узел"},
        {"an encoding the reader cannot decode",
         runFailure("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<Configuration><Container title=\"\x93\xFA\"/>"
                    "</Configuration>\n"),
         "line 1, column 21: unsupported encoding \"Shift_JIS\"", "строка 1, столбец 21: кодировка «Shift_JIS» не поддерживается"},
        {"views nested too deep", runFailure(nestedViews(1001)),
         "line 1002, column 1: views are nested more than 1000 levels deep",
         "строка 1002, столбец 1: виды вложены более чем на 1000 уровней"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(std::string(c.error.what()), c.english);
        EXPECT_EQ(errorText(c.error).toStdString(), c.russian);
    }
}

// The noun follows the last digit, 1 or 2 to 4, except that 11 to 14 take the form used for the
// rest. So 22 is worded like 3, while 1012 ends in 12 and is worded like 12.
TEST(ErrorText, TheNestingLimitIsWordedForItsNumber)
{
    const struct {
        const char *limit;
        const char *russian;
    } cases[] = {
        {"1", "на 1 уровень"},     {"3", "на 3 уровня"},     {"11", "на 11 уровней"},   {"12", "на 12 уровней"},
        {"21", "на 21 уровень"},   {"22", "на 22 уровня"},   {"1000", "на 1000 уровней"}, {"1012", "на 1012 уровней"},
    };
    for (const auto &c : cases) {
        // Line and column are left unset, so no place leads and the sentence starts with a
        // capital, unlike the nested views case above.
        MapErrorDetails d;
        d.kind = MapErrorKind::ViewsTooDeep;
        d.subject = c.limit;
        EXPECT_EQ(errorText(MapError("English", d)).toStdString(), std::string("Виды вложены более чем ") + c.russian);
    }
}

// These go through the exception_ptr form of errorText: a standard exception, a thrown int that
// has no text at all, and a MapError without details, whose own message is kept after a Russian
// prefix.
TEST(ErrorText, OtherFailuresAreNotLeftUnsaid)
{
    EXPECT_EQ(errorText(std::make_exception_ptr(std::bad_alloc())), QStringLiteral("Недостаточно памяти"));
    EXPECT_EQ(errorText(std::make_exception_ptr(42)), QStringLiteral("Неизвестная ошибка"));
    EXPECT_EQ(errorText(std::make_exception_ptr(MapError("odd"))), QStringLiteral("Ошибка: odd"))
        << "only the engine's text says what it is";
}

} // namespace

} // namespace mapanalyzer
