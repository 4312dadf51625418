#include "app/DefaultSettingProvider.h"
#include "contacts/ContactListItem.h"
#include "graphics/Image.h"
#include "platform/drawing/DrawTarget.h"
#include "platform/files/TextEncoding.h"
#include "platform/text/TextEngine.h"
#include "support/PixelBounds.h"
#include "support/ScopedScreen.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/PaintContext.h"
#include "toolkit/list/ListSlots.h"
#include "toolkit/list/SmartListControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

// The first line draws in red, the second in green and the counter in blue,
// on black, so each pixel tells whose ink it is.
constexpr std::u16string_view RowLook[] = {
    u"contactlist.*.item.background=none",
    u"contactlist.*.item.firstline.font=12p,bold,Segoe UI,#FF0000",
    u"contactlist.*.item.secondline.font=12p,regular,Segoe UI,#00FF00",
    u"contactlist.*.item.smscount.font=10p,regular,Segoe UI,#0000FF,right",
    u"contactlist.*.item.smscount.format=%s",
    u"contactlist.*.item.lastsms.background=none",
};

// A list of the contact list's type with the program's built-in settings and
// nothing else: the rows read their look from it.
class RowList : public SmartListControl {
public:
    RowList()
        : SmartListControl(WindowHandle {}, u"contactlist", u"contactlist")
    {
    }
};

// Ink of one colour alone (blended with the black ground only).
bool IsRed(Pixel565 p) { return (p >> 11) != 0 && (p & 0x07FF) == 0; }
bool IsGreen(Pixel565 p) { return ((p >> 5) & 0x3F) != 0 && (p & 0xF81F) == 0; }
bool IsBlue(Pixel565 p) { return (p & 0x1F) != 0 && (p & 0xFFE0) == 0; }
// The pictures are white.
constexpr Pixel565 PictureWhite = 0xFFFF;

class ContactRowPaintingTest : public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override
    {
        m_screen = std::make_unique<ScopedScreen>(GetParam().width, GetParam().height);
        GetUserSettings().ResetForTests();
        GetSettingsStore().Load(&m_provider, DefaultThemeFile);
        for (std::u16string_view line : RowLook)
            GetSettingsStore().ParseLine(line);
        m_list = std::make_unique<RowList>();
        SetTextInkObserverForTests([this](const TextInkSample& sample) { m_drawn.emplace_back(sample.text); });
    }
    void TearDown() override
    {
        SetTextInkObserverForTests({});
        m_rows.clear();
        m_list.reset();
        GetSettingsStore().Clear();
        GetUserSettings().ResetForTests();
    }

    // A row of the list; the test keeps it.
    ContactListItem& Row(std::u16string first, std::u16string second)
    {
        m_rows.push_back(std::make_unique<ContactListItem>(m_list.get()));
        ContactListItem& row = *m_rows.back();
        row.firstLine = std::move(first);
        row.secondLine = std::move(second);
        return row;
    }
    static void GivePicture(ContactListItem& row)
    {
        row.picture = std::make_unique<Image>(8, 8);
        DrawTarget(row.picture->GetSurface()).FillRect({ 0, 0, 8, 8 }, PictureWhite);
    }

    // The row painted alone on black, across the screen's width and as high as the list's rows.
    Surface Paint(ContactListItem& row, int height = 0)
    {
        const int width = GetParam().width;
        if (height == 0)
            height = GetListInt(*m_list, ListIntSlot::ItemHeight);
        Surface surface(width, height);
        DrawTarget(surface).FillRect(surface.Bounds(), 0);
        PaintContext context(surface);
        m_drawn.clear();
        SmartListControl::RowLock lock(*m_list);
        row.Paint(context, { 0, 0, width, height }, surface.Bounds(), false);
        return surface;
    }
    Rect Resolved(ListBoxSlot slot, int height = 0) const
    {
        if (height == 0)
            height = GetListInt(*m_list, ListIntSlot::ItemHeight);
        return GetListBox(*m_list, slot)->Resolve(Rect { 0, 0, GetParam().width, height });
    }

    std::unique_ptr<ScopedScreen> m_screen;
    DefaultSettingProvider m_provider;
    std::unique_ptr<RowList> m_list;
    std::vector<std::unique_ptr<ContactListItem>> m_rows;
    // The texts drawn by the last paint, in order.
    std::vector<std::u16string> m_drawn;
};

const std::u16string LongName = u"Lovelace, " + std::u16string(u"Augusta Ada Byron King Countess of Lovelace Mathematician and Writer");
const std::u16string LongText = u"Then bring them on Friday, together with the tables of the engine and every note you made";

struct NeighbourCase {
    const char* what;
    bool picture;
    int sms;
    int unread;
};

// A long name and a long second line stop before whatever stands right of
// them, and end in "..."; a short one is drawn whole.
TEST_P(ContactRowPaintingTest, ARowsTextsStopBeforeItsPictureAndItsCounters)
{
    const NeighbourCase cases[] = {
        { "picture", true, 0, 0 },
        { "counter", false, 12, 0 },
        { "unread counter", false, 3, 2 },
        { "picture and counter", true, 12, 0 },
    };
    for (const NeighbourCase& c : cases) {
        ContactListItem& row = Row(LongName, LongText);
        if (c.picture)
            GivePicture(row);
        row.SetSmsCount(c.sms);
        row.SetUnreadCount(c.unread);
        row.lastSmsText = LongText;
        const Surface painted = Paint(row);

        int neighbourLeft = GetParam().width;
        if (c.picture)
            neighbourLeft = Resolved(ListBoxSlot::Picture).left;
        if (c.sms > 0) {
            const Rect counter = Resolved(c.picture ? ListBoxSlot::PictureSmsCount : ListBoxSlot::SmsCount);
            const Rect text = GetListBox(*m_list, c.unread ? ListBoxSlot::SmsCountUnreadText : ListBoxSlot::SmsCountText)->Resolve(counter);
            neighbourLeft = std::min(neighbourLeft, text.left);
            EXPECT_FALSE(BoundsOfPixels(painted, IsBlue).IsEmpty()) << c.what << ": the count shows";
        }
        const Rect text = BoundsOfPixels(painted, [](Pixel565 p) { return IsRed(p) || IsGreen(p); });
        ASSERT_FALSE(text.IsEmpty()) << c.what;
        EXPECT_LE(text.right, neighbourLeft) << c.what;
        ASSERT_GE(m_drawn.size(), 2u) << c.what;
        for (const std::u16string& drawn : { m_drawn[0], m_drawn[1] }) {
            ASSERT_GT(drawn.size(), 3u) << c.what;
            EXPECT_EQ(drawn.substr(drawn.size() - 3), u"...") << c.what << ": " << ToUtf8(drawn);
        }
        EXPECT_EQ(LongName.substr(0, m_drawn[0].size() - 3), m_drawn[0].substr(0, m_drawn[0].size() - 3)) << c.what;
    }

    ContactListItem& shortRow = Row(u"Lovelace, Ada", u"+44 20 7946 0018");
    GivePicture(shortRow);
    shortRow.SetSmsCount(2);
    Paint(shortRow);
    EXPECT_EQ(m_drawn, (std::vector<std::u16string> { u"Lovelace, Ada", u"+44 20 7946 0018", u"2" }));
}

struct StackCase {
    const char* what;
    const char16_t* firstFont;
    const char16_t* first;
    const char16_t* second;
};

// With a first line in a large font, or drawn from a fallback face that
// reaches further than the face's own line, the second line moves down
// below it where the row has room, and both stay inside the row.
TEST_P(ContactRowPaintingTest, ARowsLinesStandOneBelowTheOtherByTheHeightsOfTheirFonts)
{
    const StackCase cases[] = {
        { "big text", u"18p,bold,Segoe UI,#FF0000", u"\u00c7elik, \u00c7a\u011fla", u"\u00c9mile (Soci\u00e9t\u00e9 G\u00e9n\u00e9rale)" },
        { "big text with descenders", u"18p,bold,Segoe UI,#FF0000", u"\u00c7gjpqy \u00c7gjpqy", u"\u00c9\u00c5\u00c0 (gjpqy)" },
        { "big arabic", u"18p,bold,Segoe UI,#FF0000", u"\u0627\u0644\u062d\u0633\u0646\u060c \u0644\u064a\u0644\u0649",
            u"\u00c9\u00c5\u00c0 +33 6 55 17 64 42" },
    };
    for (const StackCase& c : cases) {
        GetSettingsStore().ParseLine(u"contactlist.*.item.firstline.font=" + std::u16string(c.firstFont));
        m_list->ResetSettingCache();
        const Font& firstFont = *GetListFont(*m_list, ListFontSlot::FirstLine);
        const Font& secondFont = *GetListFont(*m_list, ListFontSlot::SecondLine);
        const int needed = firstFont.GetHandle()->MeasureLine(c.first).Height()
            + secondFont.GetHandle()->MeasureLine(c.second).Height();
        // A row just high enough for both lines, and one of the list's height.
        for (int height : { needed + Resolved(ListBoxSlot::FirstLine, needed).top, GetListInt(*m_list, ListIntSlot::ItemHeight) }) {
            ContactListItem& row = Row(c.first, c.second);
            const Surface painted = Paint(row, height);
            const Rect red = BoundsOfPixels(painted, IsRed);
            const Rect green = BoundsOfPixels(painted, IsGreen);
            ASSERT_FALSE(red.IsEmpty()) << c.what;
            ASSERT_FALSE(green.IsEmpty()) << c.what;
            if (height >= needed) {
                EXPECT_LE(red.bottom, green.top) << c.what << " in a row " << height << " high";
            }
            EXPECT_GE(red.top, 0) << c.what;
            EXPECT_LE(green.bottom, height) << c.what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ContactRowPaintingTest, ::testing::Values(Size { 240, 320 }, Size { 480, 640 }),
    [](const ::testing::TestParamInfo<Size>& info) { return std::to_string(info.param.width) + "x" + std::to_string(info.param.height); });

}
}
