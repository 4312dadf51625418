/*
 * Checks how contact names are ordered and lower-cased, and how event counts are filled into a
 * template. Name order has two forms, a direct comparison and a string key per name, and the first
 * test holds both to the same answer. The tests share no state.
 */
#include "contacts/ContactRowPainting.h"
#include "contacts/NameCollation.h"
#include "platform/files/TextEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace nimbrel::test {
namespace {

TEST(NameOrder, KeysOrderAsTheCollatorDoesAndCaseTogether)
{
    std::vector<std::u16string> names = { u"b", u"BOB", u"Émile", u"ÉMILE", u"émile", u"Emma", u"Ärger", u"Adam", u"Zoë", u"Иван", u"Борис",
        u"王芳", u"7 Eleven", u"#", u"O'Brien", u"Öz", u"", u"a" };
    for (const auto& a : names) {
        for (const auto& b : names) {
            const int compared = CompareNames(a, b);
            const std::string ka = NameCollationKey(a);
            const std::string kb = NameCollationKey(b);
            // Both signs are checked, so a comparison of zero, as for a name paired with itself,
            // also demands equal keys.
            EXPECT_EQ(compared < 0, ka < kb);
            EXPECT_EQ(compared > 0, ka > kb);
        }
    }
    // Capitals do not go before every small letter, whatever the process locale.
    EXPECT_TRUE(NameLess(u"b", u"BOB"));
    EXPECT_TRUE(NameLess(u"BOB", u"c"));
    EXPECT_TRUE(NameLess(u"Adam", u"Ärger"));
    EXPECT_TRUE(NameLess(u"Ärger", u"Émile"));
    EXPECT_TRUE(NameLess(u"ÉMILE", u"EMMA"));
    EXPECT_TRUE(NameLess(u"e", u"ÉMILE"));
}

TEST(NameOrder, SimpleCaseMappingKeepsTheLength)
{
    EXPECT_EQ(LowerCaseText(u"ÉMILE"), u"émile");
    EXPECT_EQ(LowerCaseText(u"ΣΑΣ").size(), 3u);
    EXPECT_EQ(LowerCaseText(u"İ").size(), 1u) << "no full mapping that grows the text";
    const std::u16string unpaired { u'A', char16_t(0xD800), u'B' };
    EXPECT_EQ(LowerCaseText(unpaired), (std::u16string { u'a', char16_t(0xD800), u'b' }));
    EXPECT_EQ(LowerCaseChar(u'Ж'), u'ж');
    EXPECT_TRUE(IsPrintableChar(u' '));
    EXPECT_TRUE(IsPrintableChar(u'ж'));
    EXPECT_FALSE(IsPrintableChar(u'\b'));
    EXPECT_FALSE(IsPrintableChar(char16_t(0xDC00)));
}

TEST(EventCounts, TemplatesShowCountsAndLoseSeparatorsBesideEmptyOnes)
{
    struct Case {
        const char16_t* format;
        int unread, sms, calls;
        const char16_t* expected;
    };
    // A digit after the percent sign is the highest count that stays hidden: %1u gives nothing for
    // 1 but "2" for 2. In the first case only 3 passes its limit, so both slashes go as well.
    const Case cases[] = {
        { u"%0u/%0s/%0c", 0, 3, 0, u"3" },
        { u"(%u)", 0, 0, 0, u"0" },
        { u"%1u", 1, 5, 0, u"" },
        { u"%1u", 2, 5, 0, u"2" },
        { u"%0u - %s calls %c", 4, 12, 7, u"4 - 12 calls 7" },
        { u"", 9, 9, 9, u"" },
        { u"%%u %x", 1, 0, 0, u"%1 %x" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatEventCounts(c.format, c.unread, c.sms, c.calls), c.expected) << ToUtf8(c.format);
}

}
}
