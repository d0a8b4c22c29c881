// The window's Russian wording of the engine's failures, built from their data alone.
#include "ErrorText.h"

#include "map/MapError.h"

#include <expat.h>
#include <gtest/gtest.h>

namespace {

using mapanalyzer::MapError;
using mapanalyzer::MapErrorDetails;
using mapanalyzer::MapErrorKind;

MapErrorDetails xml(unsigned long line, unsigned long column, int code)
{
    MapErrorDetails d;
    d.kind = MapErrorKind::Xml;
    d.line = line;
    d.column = column;
    d.xmlCode = code;
    return d;
}

MapErrorDetails file(MapErrorKind kind, const char *path, std::error_code cause = {})
{
    MapErrorDetails d;
    d.kind = kind;
    d.path = path;
    d.cause = cause;
    return d;
}

TEST(ErrorText, EachKindKeepsTheFileThePlaceAndTheCause)
{
    MapErrorDetails unencodable;
    unencodable.kind = MapErrorKind::Unencodable;
    unencodable.subject = "U+0411";
    unencodable.encoding = "windows-1251";
    unencodable.path = "/m/map.conf";
    MapErrorDetails xmlInFile = xml(2, 7, XML_ERROR_DUPLICATE_ATTRIBUTE);
    xmlInFile.path = "/m/map.conf";
    const struct {
        const char *what;
        MapErrorDetails details;
        const char *russian;
    } cases[] = {
        {"mismatched tag", xml(8, 24, XML_ERROR_TAG_MISMATCH),
         "Ошибка XML в строке 8, столбец 24: закрывающий тег не соответствует открывающему"},
        {"the reader's own problem", xml(3, 1, mapanalyzer::kXmlProblemExternalEntity),
         "Ошибка XML в строке 3, столбец 1: ссылка на внешнюю сущность (внешние сущности не читаются)"},
        {"a code without words", xml(1, 2, 9999), "Ошибка XML в строке 1, столбец 2: ошибка разбора XML (код 9999)"},
        {"a fault in a named file", xmlInFile,
         "Файл «/m/map.conf»: ошибка XML в строке 2, столбец 7: повторяющийся атрибут"},
        {"unreadable", file(MapErrorKind::Read, "/m/map.conf", std::make_error_code(std::errc::permission_denied)),
         "Не удалось прочитать файл «/m/map.conf»: нет доступа"},
        {"no cause known", file(MapErrorKind::Write, "/m/r.txt"), "Не удалось записать файл «/m/r.txt»"},
        {"an unknown cause", file(MapErrorKind::Write, "/m/r.txt", std::error_code(12345, std::generic_category())),
         "Не удалось записать файл «/m/r.txt»: системная ошибка 12345"},
        {"backup", file(MapErrorKind::Backup, "/m/backup/b.conf", std::make_error_code(std::errc::no_space_on_device)),
         "Не удалось записать резервную копию «/m/backup/b.conf»: на диске нет места; карта не изменена"},
        {"unencodable", unencodable,
         "Не удалось записать файл «/m/map.conf»: символ U+0411 нельзя записать в кодировке windows-1251"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorText(MapError("English", c.details)), QString::fromUtf8(c.russian)) << c.what;
}

TEST(ErrorText, OtherFailuresAreNotLeftUnsaid)
{
    EXPECT_EQ(ErrorText(std::make_exception_ptr(std::bad_alloc())), QStringLiteral("Недостаточно памяти"));
    EXPECT_EQ(ErrorText(std::make_exception_ptr(42)), QStringLiteral("Неизвестная ошибка"));
    EXPECT_EQ(ErrorText(std::make_exception_ptr(MapError("odd"))), QStringLiteral("Ошибка: odd"))
        << "only the engine's text says what it is";
}

} // namespace
