/*
 * Applies edits to the text of an edit box while keeping caret and selection on places where they
 * may rest. Positions from callers pass through ValidPosition and cuts to the limit through FitTo;
 * both rest on SplitsUnit. Typing, and deleting a selection, ends in ReplaceSelection; deleting a
 * single character goes through Erase, whose callers set the modified flag.
 */
#include "platform/window/EditText.h"

#include <algorithm>

namespace nimbrel {

namespace {

// Whether a cut at `at` would split something that belongs together.
bool SplitsUnit(std::u16string_view text, size_t at)
{
    // Both ends are whole cuts, and leaving here keeps the two reads below inside the text.
    if (at == 0 || at >= text.size())
        return false;
    char16_t before = text[at - 1];
    char16_t after = text[at];
    return (IsHighSurrogate(before) && IsLowSurrogate(after)) || (before == u'\r' && after == u'\n');
}

// The longest start of the text, at most `room` units, that ends on a whole unit.
std::u16string_view FitTo(std::u16string_view text, size_t room)
{
    if (text.size() <= room)
        return text;
    size_t end = room;
    // With room 1, CR LF is cut to nothing rather than to a lone CR. SplitsUnit is false at 0, so
    // the end cannot wrap below it.
    if (SplitsUnit(text, end))
        --end;
    return text.substr(0, end);
}

}

char16_t CapitalLetter(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 32);
    // 0xF7 is the division sign, which sits among the letters and has no capital.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<char16_t>(c - 32);
    if (c == 0xFF)
        return 0x178;
    // Has to precede the paired run below, where the odd 0x131 would become 0x130, the dotted
    // capital.
    if (c == 0x131)
        return u'I';
    // Latin Extended-A pairs its letters: capital first, except in two runs where the small one comes first.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? static_cast<char16_t>(c - 1) : c;
    // Here the odd code is the capital: 0x13A gives 0x139.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c : static_cast<char16_t>(c - 1);
    // Final sigma shares the capital of ordinary sigma; taking off 32 would give 0x3A2, which is
    // no letter.
    if (c == 0x3C2)
        return 0x3A3;
    if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB))
        return static_cast<char16_t>(c - 32);
    if (c == 0x3AC)
        return 0x386;
    if (c >= 0x3AD && c <= 0x3AF)
        return static_cast<char16_t>(c - 37);
    if (c == 0x3CC)
        return 0x38C;
    if (c == 0x3CD || c == 0x3CE)
        return static_cast<char16_t>(c - 63);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    if (c >= 0x561 && c <= 0x586)
        return static_cast<char16_t>(c - 48);
    return c;
}

void EditText::SetLimit(size_t limit)
{
    m_limit = limit;
    if (m_text.size() > limit) {
        m_text.resize(FitTo(m_text, limit).size());
        m_caret = std::min(m_caret, m_text.size());
        m_anchor = std::min(m_anchor, m_text.size());
    }
}

void EditText::SetText(std::u16string_view text)
{
    m_text = std::u16string(FitTo(text, m_limit));
    m_caret = 0;
    m_anchor = 0;
    m_modified = false;
}

// In a text of a, CR, LF, b, position 2 becomes 1 and position 9 becomes 4.
size_t EditText::ValidPosition(size_t position) const
{
    position = std::min(position, m_text.size());
    return SplitsUnit(m_text, position) ? position - 1 : position;
}

void EditText::Select(size_t anchor, size_t caret)
{
    m_anchor = ValidPosition(anchor);
    m_caret = ValidPosition(caret);
}

void EditText::MoveCaret(size_t position, bool extend)
{
    m_caret = ValidPosition(position);
    if (!extend)
        m_anchor = m_caret;
}

// From 3 in a, CR, LF, b the step lands on 2, inside the line break, and so goes on to 1.
size_t EditText::PreviousPosition(size_t position) const
{
    position = ValidPosition(position);
    if (position == 0)
        return 0;
    --position;
    return SplitsUnit(m_text, position) ? position - 1 : position;
}

size_t EditText::NextPosition(size_t position) const
{
    position = ValidPosition(position);
    if (position >= m_text.size())
        return m_text.size();
    ++position;
    return SplitsUnit(m_text, position) ? position + 1 : position;
}

// Needs start <= end, both valid positions.
void EditText::Erase(size_t start, size_t end)
{
    m_text.erase(start, end - start);
    m_caret = start;
    m_anchor = start;
}

bool EditText::ReplaceSelection(std::u16string_view text)
{
    const size_t start = SelectionStart();
    const size_t end = SelectionEnd();
    const size_t kept = m_text.size() - (end - start);
    // The selection's units count as free: with limit 10, a full text and 3 units selected, 7 are
    // kept and 3 fit.
    const size_t room = m_limit > kept ? m_limit - kept : 0;
    std::u16string_view inserted = FitTo(text, room);
    // With a selection, empty text is still a change: that is how Backspace and DeleteForward
    // remove it.
    if (start == end && inserted.empty())
        return false;
    m_text.replace(start, end - start, inserted);
    m_caret = start + inserted.size();
    m_anchor = m_caret;
    m_modified = true;
    return true;
}

bool EditText::Type(char16_t character)
{
    if (character == u'\r' || character == u'\n')
        return ReplaceSelection(u"\r\n");
    if (character < 0x20 || character == 0x7F)
        return false;
    // Tested before the selection is replaced, so typing over a fully selected text keeps the
    // letter's case.
    if (m_text.empty())
        character = CapitalLetter(character);
    return ReplaceSelection(std::u16string_view(&character, 1));
}

bool EditText::Backspace()
{
    if (HasSelection())
        return ReplaceSelection({});
    if (m_caret == 0)
        return false;
    Erase(PreviousPosition(m_caret), m_caret);
    m_modified = true;
    return true;
}

bool EditText::DeleteForward()
{
    if (HasSelection())
        return ReplaceSelection({});
    if (m_caret >= m_text.size())
        return false;
    Erase(m_caret, NextPosition(m_caret));
    m_modified = true;
    return true;
}

}
