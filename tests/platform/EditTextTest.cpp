/*
 * Drives an edit box's text and its line layout through their public calls and compares text,
 * caret and return values after each step. EditText counts positions in UTF-16 code units but
 * moves and deletes by whole characters, so a surrogate pair or a CR LF break counts as one step
 * of two units. Most cases set the text, place the caret, edit and read back, each step building
 * on the one before. EditLayout then splits such text into lines for a given face and width, and
 * maps between positions and points.
 */
#include "platform/text/TextEngine.h"
#include "platform/window/EditLayout.h"
#include "platform/window/EditText.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

// Feeds the keys one by one, as a keyboard would, so that rules which depend on the text so far
// take part. Code 8 is sent to Backspace and every other unit to Type, line ends and control
// characters included.
EditText Typed(std::u16string_view keys, std::u16string_view start = {})
{
    EditText text;
    text.SetText(start);
    // SetText leaves the caret at 0, so without this move the keys would land before the start
    // text and u"x" typed with u"abc" could not give u"xabc".
    text.MoveCaret(start.size(), false);
    for (char16_t key : keys) {
        if (key == 8)
            text.Backspace();
        else
            text.Type(key);
    }
    return text;
}

TEST(EditText, OnlyTheFirstLetterTypedIntoAnEmptyBoxBecomesACapital)
{
    struct Case {
        const char* name;
        std::u16string start;
        std::u16string keys;
        std::u16string result;
    };
    // A hex escape takes in every hex digit after it, so the literals are split before "cd" and
    // "a"; joined up, \x08cd would be one character. The capital depends on the box being empty at
    // that moment, not on the first key ever typed: after "ab" and two backspaces, "c" becomes "C"
    // again. A typed \n or \r is stored as \r\n.
    const Case cases[] = {
        { "a sentence", u"", u"hello world", u"Hello world" },
        { "a digit first", u"", u"1abc", u"1abc" },
        { "a space first", u"", u" abc", u" abc" },
        { "a box holding text", u"x", u"abc", u"xabc" },
        { "after the box was emptied again", u"", u"ab\x08\x08" u"cd", u"Cd" },
        { "a capital stays", u"", u"ABC", u"ABC" },
        { "Latin-1", u"", u"\u00E9t\u00E9", u"\u00C9t\u00E9" },
        { "Latin Extended-A", u"", u"\u0142\u00F3d\u017A", u"\u0141\u00F3d\u017A" },
        { "Greek", u"", u"\u03B1\u03B2", u"\u0391\u03B2" },
        { "Cyrillic", u"", u"\u043F\u0440\u0438", u"\u041F\u0440\u0438" },
        { "no capital form", u"", u"\u00DF", u"\u00DF" },
        { "a new line", u"", u"a\nb\rc", u"A\r\nb\r\nc" },
        { "control characters", u"", u"\x01\t\x1B" u"a", u"A" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Typed(c.keys, c.start).Text(), c.result) << c.name;

    // Pasted text keeps its letters.
    EditText pasted;
    pasted.ReplaceSelection(u"hello");
    EXPECT_EQ(pasted.Text(), u"hello");
}

TEST(EditText, BackspaceAndDeleteTakeWholeCharactersAndNothingAtTheEdges)
{
    EditText text;
    EXPECT_FALSE(text.Backspace());
    EXPECT_FALSE(text.DeleteForward());
    EXPECT_FALSE(text.IsModified());

    // The units are a 0, CR 1, LF 2, b 3, the emoji 4 and 5, c 6. Backspace from 3 takes both
    // units of the break, which moves the emoji to 2 and 3, so the next caret position tried is 4.
    text.SetText(u"a\r\nb\U0001F600c");
    EXPECT_FALSE(text.Backspace()); // the caret starts at 0
    EXPECT_FALSE(text.IsModified());
    text.MoveCaret(3, false);
    EXPECT_TRUE(text.Backspace());
    EXPECT_EQ(text.Text(), u"ab\U0001F600c");
    EXPECT_TRUE(text.IsModified());
    text.MoveCaret(4, false);
    EXPECT_TRUE(text.Backspace());
    EXPECT_EQ(text.Text(), u"abc");
    text.MoveCaret(3, false);
    EXPECT_FALSE(text.DeleteForward());
    // With a selection, DeleteForward removes the selected "ab" and not the character after the
    // caret.
    text.Select(0, 2);
    EXPECT_TRUE(text.DeleteForward());
    EXPECT_EQ(text.Text(), u"c");
}

TEST(EditText, TheCaretNeverRestsInsideALineBreakOrAPair)
{
    EditText text;
    // The units are a 0, CR 1, LF 2 and the pair 3 and 4, so the only resting places are 0, 1, 3
    // and 5. A request for 2 or 4 goes back to the start of the character, and one past the end
    // stops at 5.
    text.SetText(u"a\r\n\U0001F600");
    text.MoveCaret(2, false);
    EXPECT_EQ(text.Caret(), 1u);
    text.MoveCaret(4, false);
    EXPECT_EQ(text.Caret(), 3u);
    EXPECT_EQ(text.NextPosition(1), 3u);
    EXPECT_EQ(text.NextPosition(3), 5u);
    EXPECT_EQ(text.PreviousPosition(5), 3u);
    EXPECT_EQ(text.PreviousPosition(3), 1u);
    text.MoveCaret(100, false);
    EXPECT_EQ(text.Caret(), 5u);
}

TEST(EditText, NothingGoesPastTheLimitWhetherSetPastedOrTyped)
{
    const std::u16string huge(100000, u'x');
    EditText text;
    text.SetText(huge);
    EXPECT_EQ(text.Text().size(), EditText::DefaultLimit);

    text.SetText(u"0123456789");
    text.MoveCaret(5, false);
    // Ten units are there already, so the paste is cut to the limit less 10. The caret ends behind
    // it, at 5 + limit - 10, which is limit - 5, and the tail "56789" is kept.
    EXPECT_TRUE(text.ReplaceSelection(huge));
    EXPECT_EQ(text.Text().size(), EditText::DefaultLimit);
    EXPECT_EQ(text.Text().substr(0, 5), u"01234");
    EXPECT_EQ(text.Text().substr(text.Text().size() - 5), u"56789");
    EXPECT_EQ(text.Caret(), EditText::DefaultLimit - 5);

    // Full: typing and pasting do nothing, a selection makes room.
    EXPECT_FALSE(text.Type(u'y'));
    EXPECT_FALSE(text.ReplaceSelection(u"yy"));
    // Replacing two units frees room for just two, so "abc" goes in as "ab" and the old "2"
    // follows it.
    text.Select(0, 2);
    EXPECT_TRUE(text.ReplaceSelection(u"abc"));
    EXPECT_EQ(text.Text().substr(0, 3), u"ab2");
    EXPECT_EQ(text.Text().size(), EditText::DefaultLimit);

    // A cut never leaves half a pair or half a line break behind.
    text.SetText(std::u16string(EditText::DefaultLimit - 1, u'a') + u"\U0001F600");
    // One unit was free and the emoji needs two, so the whole pair is dropped.
    EXPECT_EQ(text.Text().size(), EditText::DefaultLimit - 1);
    text.SetText(std::u16string(EditText::DefaultLimit - 1, u'a'));
    text.MoveCaret(EditText::DefaultLimit, false);
    // A typed \n needs two units as CR LF and one is free, so nothing is inserted.
    EXPECT_FALSE(text.Type(u'\n'));
    EXPECT_EQ(text.Text().size(), EditText::DefaultLimit - 1);
}

TEST(EditText, LoneSurrogatesAndNulAreKeptAsTheyCame)
{
    // Listed unit by unit, because a plain literal would be cut at the NUL when made into a
    // string. None of the three surrogates has its partner beside it.
    const std::u16string odd { u'a', u'\0', 0xD800, u'b', 0xDC00, 0xDBFF };
    EditText text;
    text.SetText(odd);
    EXPECT_EQ(text.Text(), odd);
    // Nothing is compared here; the loop moves and extends the caret from every index, and from
    // one past the end, to show that unpaired halves do not upset the stepping.
    for (size_t i = 0; i <= odd.size() + 1; ++i) {
        text.MoveCaret(i, false);
        text.MoveCaret(text.NextPosition(text.Caret()), true);
    }
    text.MoveCaret(3, false);
    EXPECT_TRUE(text.Backspace());
    EXPECT_EQ(text.Text(), (std::u16string { u'a', u'\0', u'b', 0xDC00, 0xDBFF }));
    text.MoveCaret(text.Text().size(), false);
    // The new low half comes behind 0xDBFF and makes a valid pair with it, yet the text still
    // grows by exactly one unit, from 5 to 6.
    EXPECT_TRUE(text.Type(0xDC00));
    EXPECT_EQ(text.Text().size(), 6u);
}

TEST(EditLayout, LinesBreakAtLineEndsAndWrapAfterSpacesOrInsideLongWords)
{
    std::shared_ptr<TextFace> face = OpenFontFace({ u"DejaVu Sans Mono", 12, 400, false });
    ASSERT_TRUE(face);
    // In a face of equal widths, line widths can be counted in cells whatever size the font gives
    // them.
    const int cell = face->TextWidth(u"x");
    ASSERT_GT(cell, 0);
    EditLayout layout;
    const std::u16string text = u"aaa bbb ccc\r\nxxxxxxxxxx\r\n";
    // Eight cells hold "aaa bbb " with its space. The lines start at 0, 8, 13, 21 and 25, and the
    // last start is also the size of the text.
    layout.Update(text, face.get(), cell * 8);
    const auto& lines = layout.Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(text.substr(lines[0].start, lines[0].length), u"aaa bbb ");
    EXPECT_FALSE(lines[0].hardEnd);
    EXPECT_EQ(text.substr(lines[1].start, lines[1].length), u"ccc");
    EXPECT_TRUE(lines[1].hardEnd);
    EXPECT_EQ(text.substr(lines[2].start, lines[2].length), u"xxxxxxxx");
    EXPECT_EQ(text.substr(lines[3].start, lines[3].length), u"xx");
    EXPECT_EQ(lines[4].length, 0u); // the caret's line after the final break

    // Where a line wraps, the caret shows at the start of the next line; End stops before the space.
    EXPECT_EQ(layout.LineOf(8), 1u);
    EXPECT_EQ(layout.LineOf(7), 0u);
    EXPECT_EQ(layout.LineEnd(0), 7u);
    EXPECT_EQ(layout.LineOf(11), 1u);
    EXPECT_EQ(layout.XOf(10), cell * 2);
    // One pixel short of two cells is nearest to the boundary after "cc", so the answer is 8 + 2.
    // Points beyond a line's end or below the last line are drawn back to the nearest position.
    EXPECT_EQ(layout.PositionAt({ cell * 2 - 1, layout.LineHeight() }), 10u);
    EXPECT_EQ(layout.PositionAt({ 1000, 0 }), 7u);
    EXPECT_EQ(layout.PositionAt({ 5, 1000 }), text.size());

    // Empty text still has one line, so the caret has a place to stand.
    layout.Update(u"", face.get(), 50);
    ASSERT_EQ(layout.Lines().size(), 1u);
    EXPECT_EQ(layout.PositionAt({ 10, 10 }), 0u);
}

}
}
