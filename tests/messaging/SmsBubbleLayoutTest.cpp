#include "MessagingTestSupport.h"

#include "messaging/SMSMessage.h"
#include "messaging/SMSPanel.h"
#include "messaging/SmsSmartListControl.h"
#include "platform/files/TextEncoding.h"
#include "support/PixelBounds.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "toolkit/PaintContext.h"

#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

constexpr char16_t WriterNumber[] = u"+49 151 1234567";

FileTime MinutePastTen(int minute)
{
    // 2026-05-01 10:00 UTC, in seconds since 1601.
    constexpr int64_t tenOClock = 1777593600 + 11644473600 + 10 * 3600;
    return FileTime { (tenOClock + minute * 60) * FileTimeTicksPerSecond };
}

// The texts draw in red, the date lines in green, on a black fill inside a
// blue border, so each pixel tells whose it is.
std::vector<std::u16string> ColourCodedBubbles(bool compress)
{
    std::vector<std::u16string> lines;
    for (const char16_t* side : { u"received", u"sent" }) {
        for (const char16_t* state : { u"read", u"unread" }) {
            const std::u16string prefix = u"smslist.*." + std::u16string(side) + u"." + state + u".";
            const bool unread = state == std::u16string_view(u"unread");
            lines.push_back(prefix + u"background=fill(#000000),solidborder(#0000FF," + (unread ? u"2" : u"1") + u")");
            lines.push_back(prefix + u"font=12p," + (unread ? u"bold" : u"regular") + u",Segoe UI,#FF0000");
            lines.push_back(prefix + u"info.font=9p," + (unread ? u"bold" : u"regular") + u",Segoe UI,#00FF00");
            lines.push_back(prefix + u"compressbubble=" + (compress ? u"1" : u"0"));
        }
    }
    return lines;
}

struct LayoutCase {
    Size screen;
    bool compress;
};

std::string CaseName(const ::testing::TestParamInfo<LayoutCase>& info)
{
    return std::to_string(info.param.screen.width) + "x" + std::to_string(info.param.screen.height)
        + (info.param.compress ? "Compressed" : "");
}

bool IsBubbleText(Pixel565 p) { return (p >> 11) != 0; }
bool IsBubbleDate(Pixel565 p) { return ((p >> 5) & 0x3F) != 0; }
bool IsBubbleBorder(Pixel565 p) { return (p & 0x1F) != 0; }

std::string RectText(const Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// The whole program at each screen size, with one conversation of German
// texts, a link, a word longer than any line and a text holding both.
class SmsBubbleLayoutTest : public ConversationScreenTest, public ::testing::WithParamInterface<LayoutCase> {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        SetScreenSize(GetParam().screen);
        ResetVgaScreenForTests();
        GetSettingsStore().Load(&m_provider, DefaultThemeFile);
        for (const std::u16string& line : ColourCodedBubbles(GetParam().compress))
            GetSettingsStore().ParseLine(line);
        Open();
        ASSERT_TRUE(Container().StopLoading(5000));
        Pump();
        m_writer = ListItemRef(MakeContact(nullptr, u"Anna", WriterNumber, 7));
    }

    // A line break inside a word is allowed only where the word is wider than the text box.
    void ExpectBreaksBetweenWords(SMSMessage& bubble)
    {
        SmartListControl::RowLock lock(Conversation());
        const BubbleLook look = Conversation().Look(StyleOf(bubble.IsSent(), bubble.IsCall(), bubble.IsRead()));
        const int lineWidth = look.textBox->Resolve(Rect { 0, 100, bubble.MeasuredWidth(), 200 }).Width();
        const std::u16string& text = bubble.UnwrappedText();
        const std::u16string& shown = bubble.Text();
        size_t at = 0;
        for (size_t line = 0; line < shown.size();) {
            size_t end = shown.find(u"\r\n", line);
            if (end == std::u16string::npos)
                end = shown.size();
            ASSERT_EQ(text.compare(at, end - line, shown, line, end - line), 0) << ToUtf8(shown);
            at += end - line;
            if (end < shown.size() && at > 0 && at < text.size() && text[at - 1] != u' ' && text[at] != u' ') {
                const size_t wordStart = text.rfind(u' ', at) == std::u16string::npos ? 0 : text.rfind(u' ', at) + 1;
                const size_t wordEnd = std::min(text.find(u' ', at), text.size());
                const std::u16string word = text.substr(wordStart, wordEnd - wordStart);
                EXPECT_GT(look.font->GetHandle()->TextWidth(word), lineWidth) << "broken inside \"" << ToUtf8(word) << "\"";
            }
            while (at < text.size() && text[at] == u' ')
                ++at;
            line = end + 2;
        }
        EXPECT_EQ(at, text.size()) << ToUtf8(shown);
    }

    // The bubble painted alone on black at the width it was measured for: its
    // text and date inside its border, the date below the text.
    void ExpectInkInsideTheBorder(SMSMessage& bubble)
    {
        SmartListControl::RowLock lock(Conversation());
        const Rect row { 0, 0, bubble.MeasuredWidth(), bubble.Height() };
        Surface surface(row.Width(), row.Height());
        DrawTarget(surface).FillRect(surface.Bounds(), 0);
        PaintContext context(surface);
        bubble.Paint(context, row, row, false);
        const std::string what = ToUtf8(bubble.UnwrappedText()) + (bubble.IsRead() ? " (read)" : " (unread)");
        const Rect border = BoundsOfPixels(surface, IsBubbleBorder);
        const int thickness = bubble.IsRead() ? 1 : 2;
        const Rect inside { border.left + thickness, border.top + thickness, border.right - thickness, border.bottom - thickness };
        const Rect text = BoundsOfPixels(surface, IsBubbleText);
        const Rect date = BoundsOfPixels(surface, IsBubbleDate);
        ASSERT_FALSE(text.IsEmpty()) << what;
        ASSERT_FALSE(date.IsEmpty()) << what;
        EXPECT_EQ(inside.Union(text), inside) << what << ": the text at " << RectText(text) << " leaves " << RectText(inside);
        EXPECT_EQ(inside.Union(date), inside) << what << ": the date at " << RectText(date) << " leaves " << RectText(inside);
        EXPECT_LE(text.bottom, date.top) << what << ": the date runs into the text";
    }

    ListItemRef m_writer;
};

TEST_P(SmsBubbleLayoutTest, ABubbleBreaksBetweenWordsAndKeepsEveryLineInsideItsBorderReadOrUnread)
{
    Conversations::Received(WriterNumber, u"Die Nachricht wird in einer Sprechblase angezeigt, die sich nach der L\u00e4nge des Textes richtet.",
        MinutePastTen(0), true);
    Conversations::Received(WriterNumber, u"Bitte ruf mich zur\u00fcck, sobald du die Nachricht gelesen hast, es ist wichtig.", MinutePastTen(1));
    Conversations::Sent({ WriterNumber }, u"Hier ist der Link: https://www.example.org/ein/sehr/langer/pfad/zur/seite?mit=parametern&und=mehr",
        MinutePastTen(2));
    Conversations::Received(WriterNumber, std::u16string(60, u'W'), MinutePastTen(3));
    Conversations::Received(WriterNumber,
        u"Die Sprechblase zeigt https://www.example.org/ein/sehr/langer/pfad/zur/seite/mit/noch/mehr/teilen und wird umbrochen", MinutePastTen(4),
        true);
    OpenConversation(static_cast<ContactListItem*>(m_writer.Get()));
    const std::vector<SMSMessage*> bubbles = Bubbles();
    ASSERT_EQ(bubbles.size(), 5u);
    for (SMSMessage* bubble : bubbles) {
        ExpectBreaksBetweenWords(*bubble);
        ExpectInkInsideTheBorder(*bubble);
        if (bubble->IsSent())
            continue;
        // Read and unread paint in different fonts: the bubble is measured again with the other.
        for (int round = 0; round < 2; ++round) {
            bubble->SetRead(!bubble->IsRead());
            Conversation().GetContentHeight();
            ExpectBreaksBetweenWords(*bubble);
            ExpectInkInsideTheBorder(*bubble);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, SmsBubbleLayoutTest,
    ::testing::Values(LayoutCase { { 240, 320 }, false }, LayoutCase { { 320, 240 }, false }, LayoutCase { { 480, 640 }, false },
        LayoutCase { { 640, 480 }, false }, LayoutCase { { 240, 320 }, true }, LayoutCase { { 480, 640 }, true }),
    CaseName);

}
}
