/*
 * Paints single contact rows into an in-memory surface and checks chosen pixels to see which parts
 * of a row were drawn and in what colour. Each test adds a row through the fixture, changes its
 * state, paints it with Paint and reads the result through PixelAt or LitPixels. The surface
 * starts out black, so a pixel of 0 means that the row left nothing visible there.
 */
#include "ContactListFixture.h"

#include "graphics/Image.h"
#include "graphics/Raster.h"
#include "toolkit/PaintContext.h"

namespace nimbrel::test {
namespace {

// Swaps red and blue, since a ColorRef keeps red in its lowest byte: 0xFFC956 becomes 0x56C9FF,
// with green staying in place.
Pixel565 Rgb565(int rgb)
{
    return ToPixel565(static_cast<ColorRef>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)));
}

class ContactRowPaintTest : public ContactListTest {
protected:
    void SetUp() override
    {
        ContactListTest::SetUp();
        for (std::u16string_view line : { u"contactlist.*.item.background.highlighted=fill(#FF0000)",
                 u"contactlist.*.item.background.highlighted.selected=fill(#00FF00)",
                 u"contactlist.*.item.picture.favorite.box=10,0,14,100%" })
            GetSettingsStore().ParseLine(line);
        // Settings cached before the three lines were parsed could otherwise hide them from the
        // first paint.
        ResetAllSettingCaches();
    }

    // Paints the row alone into a black 240x32 picture.
    Surface Paint(ContactListItem& row, bool highlighted)
    {
        Surface surface(240, 32);
        PaintContext context(surface);
        context.target.FillRect({ 0, 0, 240, 32 }, 0);
        SmartListControl::RowLock lock(List());
        row.Paint(context, { 0, 0, 240, 32 }, { 0, 0, 240, 32 }, highlighted);
        return surface;
    }
    // The area is half-open: its right column and bottom line are not counted.
    static int LitPixels(const Surface& surface, const Rect& area)
    {
        int lit = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                lit += surface.PixelAt(x, y) != 0;
        return lit;
    }
};

TEST_F(ContactRowPaintTest, EachRowBackgroundKeepsItsOwnSetting)
{
    ContactListItem* both = Add({ u"Both" });
    both->SetSelected(true);
    ContactListItem* highlighted = Add({ u"Highlighted" });
    // The second round paints both rows after each has been painted once, so a background
    // remembered from one row and used for the other would show as a wrong colour.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Paint(*both, true).PixelAt(120, 2), Rgb565(0x00FF00)) << round;
        EXPECT_EQ(Paint(*highlighted, true).PixelAt(120, 2), Rgb565(0xFF0000)) << round;
    }
    EXPECT_EQ(Paint(*highlighted, false).PixelAt(120, 2), 0) << "\"none\" when not highlighted";
}

TEST_F(ContactRowPaintTest, TheFavouriteStripMovesAsidWhenThereIsAPicture)
{
    ContactListItem* row = Add({ u"Fav", {}, {}, {}, {}, true });
    Surface plain = Paint(*row, false);
    EXPECT_EQ(plain.PixelAt(1, 16), Rgb565(0xFFC956));
    EXPECT_EQ(plain.PixelAt(11, 16), 0);
    {
        SmartListControl::RowLock lock(List());
        row->picture = std::make_unique<Image>(8, 8);
    }
    Surface withPicture = Paint(*row, false);
    // The box set in SetUp begins at x = 10, so x = 11 tests the moved strip and x = 1 the place
    // it left.
    EXPECT_EQ(withPicture.PixelAt(11, 16), Rgb565(0xFFC956));
    EXPECT_EQ(withPicture.PixelAt(1, 16), 0);
    GetUserSettings().Set(u"show_favorite_picture", u"0");
    EXPECT_EQ(Paint(*row, false).PixelAt(11, 16), 0);
}

TEST_F(ContactRowPaintTest, UnreadMessagesShowTheNewestTextAndTheIndicatorOnlyWithCounts)
{
    ContactListItem* row = Add({ u"Anna" });
    row->secondLine = u"WWWWWWWW";
    row->SetUnreadCount(1);
    // Counters at 0: no indicator, whatever is unread.
    const Rect counter { 240 - 49, 0, 238, 32 };
    // Ends at x = 180, left of the counter area that begins at 191, so the indicator's pixels
    // cannot be counted as text.
    const Rect secondLine { 7, 16, 180, 32 };
    Surface none = Paint(*row, false);
    EXPECT_EQ(none.PixelAt(200, 16), 0);
    EXPECT_EQ(LitPixels(none, secondLine), 0) << "the newest SMS text (empty) replaces the second line";

    row->SetSmsCount(2);
    Surface unread = Paint(*row, false);
    EXPECT_EQ(unread.PixelAt(200, 16), Rgb565(0xFFFFFF)) << "the unread indicator fills the counter area";
    row->SetUnreadCount(0);
    Surface read = Paint(*row, false);
    EXPECT_EQ(read.PixelAt(200, 16), 0);
    EXPECT_GT(LitPixels(read, secondLine), 0) << "the second line is back";
    EXPECT_EQ(LitPixels(read, counter), 0) << "the plain template is empty";
}

}
}
