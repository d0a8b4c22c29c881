/*
 * Pins down the built-in type tables, the lookups over them and the GUID text format they depend
 * on. The catalogue tests first fix the size of each array and the uniqueness of its types, then
 * pass single GUIDs through name, tag-less and signal lookups. All of these go through key(),
 * which takes the bare 36-character form, so the last test holds that parser to its exact rules,
 * down to the error text.
 */
#include "analysis/PrimCatalogue.h"
#include "map/Guid.h"
#include "map/MapError.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace mapanalyzer {
namespace {

Guid key(const char *text) { return Guid::fromKey(text); }

TEST(PrimCatalogue, ArraysAndRows)
{
    EXPECT_EQ(PrimIntercom.size(), 1u);
    EXPECT_EQ(PrimDiscrete.size(), 8u);
    EXPECT_EQ(PrimControl.size(), 4u);
    EXPECT_EQ(PrimIndicator.size(), 3u);
    EXPECT_EQ(PrimExtension.size(), 3u);
    EXPECT_EQ(PrimVideo.size(), 1u);
    EXPECT_EQ(PrimTagless.size(), 13u);
    EXPECT_EQ(PrimExtra.size(), 12u);
    // The video type stands in two arrays; every other GUID once.
    EXPECT_EQ(PrimVideo[0].type, PrimTagless[0].type);
    // PrimVideo is left out of the loop because its type is already PrimTagless[0] and would fail
    // the insert. The remaining sizes add up to the total below: 1 + 8 + 4 + 3 + 3 + 13 + 12 = 44.
    std::set<std::string> guids;
    for (CatalogueArray a : {PrimIntercom, PrimDiscrete, PrimControl, PrimIndicator, PrimExtension, PrimTagless, PrimExtra})
        for (const CatalogueEntry &row : a)
            EXPECT_TRUE(guids.insert(row.type.toString()).second) << row.name;
    EXPECT_EQ(guids.size(), 44u);
    EXPECT_STREQ(PrimIntercom[0].name, "ПГУ");
    EXPECT_STREQ(PrimDiscrete[7].name, "Дискр5.(Авария)");
    EXPECT_STREQ(PrimTagless[12].name, "Проверка ЛАТ");
    EXPECT_EQ(PrimExtra[11].type.toString(), "42C10921-C713-4C58-B95F-D9A6CB608ACB");
}

TEST(PrimCatalogue, NameLookupAndTagless)
{
    // An unknown GUID, the zero one included, gives an empty name and false twice rather than an
    // error. The last two rows repeat earlier types in lower case, as letter case must not matter.
    struct Case {
        const char *guid;
        const char *name;
        bool tagless;
        bool signal;
    } cases[] = {
        {"A3CAF0C4-3F92-455B-894B-0574D6F41F13", "Видео ITV", true, false},
        {"3EF18F3D-CEA0-415E-8710-689969142D82", "Цифр.индикатор", false, false},
        {"3EF18F3D-CEA0-415E-8710-689969142D83", "Текст.поле", false, false},
        {"37D7B6B2-E834-4D7F-AEB7-D330EE8B25D9", "", true, false},  // WEB: tag-less, no name
        {"3B604787-5FFE-4588-B8D3-C6DDBE8BD64E", "", true, false},  // last tag-less row
        {"42C10921-C713-4C58-B95F-D9A6CB608ACB", "Агрегатор каналов управления", false, false},
        {"E3B35173-FB62-40A4-913F-03B2F7A2FA97", "ПГУ", false, true},
        {"9E8AE376-3FB7-489B-B82C-3CCF659BD11C", "Дверь", false, true},
        {"6A03491E-DB07-4826-BBB8-D8F9B6A45CA8", "Дискр5.(Авария)", false, true},
        {"FCA6085C-CBF0-4837-8790-578F07D23206", "Упр1.(Лампа)", false, false},
        {"E7D908CB-A29B-41B1-B153-0A3815B7C52B", "Лифт.станция груз.", false, false},
        {"835B4201-A874-4E62-811C-370F9E4D93CF", "", false, false},
        {"816730F1-500D-4005-99ED-137C51B56726", "", false, false},
        {"00000000-0000-0000-0000-000000000000", "", false, false},
        {"e3b35173-fb62-40a4-913f-03b2f7a2fa97", "ПГУ", false, true},
        {"a3caf0c4-3f92-455b-894b-0574d6f41f13", "Видео ITV", true, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(primitiveName(key(c.guid)), c.name) << c.guid;
        EXPECT_EQ(isTaglessType(key(c.guid)), c.tagless) << c.guid;
        EXPECT_EQ(isSignalType(key(c.guid)), c.signal) << c.guid;
    }
    EXPECT_EQ(catalogueName(PrimVideo, key("A3CAF0C4-3F92-455B-894B-0574D6F41F13")), "Видео ITV");
    EXPECT_EQ(catalogueName(PrimControl, key("9E8AE376-3FB7-489B-B82C-3CCF659BD11C")), "");
    // The row does carry a name, but primitiveName() returned an empty one for this same GUID
    // above: being tag-less and having a primitive name are separate answers.
    EXPECT_EQ(catalogueName(PrimTagless, key("37D7B6B2-E834-4D7F-AEB7-D330EE8B25D9")), "WEB");
}

TEST(Guid, ParseAndFormat)
{
    const Guid g = key("9e8aE376-3FB7-489B-B82C-3CCF659BD11C");
    EXPECT_EQ(g.toString(), "9E8AE376-3FB7-489B-B82C-3CCF659BD11C");
    // Bytes stand in the order of the text, so the first is 0x9E and not 0x76, as a little-endian
    // first field would give.
    EXPECT_EQ(g.bytes[0], 0x9E);
    EXPECT_EQ(g.bytes[15], 0x1C);
    EXPECT_EQ(Guid::parse("{9E8AE376-3FB7-489B-B82C-3CCF659BD11C}"), g);
    // Several of these have the right length of 36 and fail on one character or a shifted dash.
    // The braced form, which parse() accepts, is refused here too, and its message then shows
    // doubled braces.
    for (const char *bad : {"", "9E8AE376-3FB7-489B-B82C-3CCF659BD11", "9E8AE376-3FB7-489B-B82C-3CCF659BD11CC",
                            "9E8AE376+3FB7-489B-B82C-3CCF659BD11C", "9E8AE3763-FB7-489B-B82C-3CCF659BD11C",
                            "9E8AE376-3FB7-489B-B82C-3CCF659BD1 C", "9E8AE376-3FB7-489B-B82C-3CCF659BD1xC",
                            "{9E8AE376-3FB7-489B-B82C-3CCF659BD11C}", "9E8AE376-3FB7-489B-B82C-3CCF659BD11Ж"}) {
        try {
            Guid::fromKey(bad);
            // Reached only when fromKey() did not throw; without it an accepted bad key would pass
            // unnoticed.
            ADD_FAILURE() << "accepted " << bad;
        } catch (const MapError &e) {
            EXPECT_EQ(e.what(), "'{" + std::string(bad) + "}' is not a valid GUID value");
        }
    }
    EXPECT_NE(Guid::generate(), Guid::generate());
}

} // namespace
} // namespace mapanalyzer
