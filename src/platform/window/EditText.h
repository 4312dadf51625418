#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nimbrel {

// The two halves of a surrogate pair, which the caret never separates.
inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The text of an edit box with its caret, selection, modified flag and length
// limit: every editing rule of the box, without layout or painting.
//
// Positions count UTF-16 units from 0 to the length. The caret never rests
// between the two units of a surrogate pair nor between the CR and LF of a line
// break; text set or pasted may hold anything (lone surrogates and NUL
// included) and is kept as it is, only cut to the limit.
class EditText {
public:
    static constexpr size_t DefaultLimit = 32767;

    const std::u16string& Text() const { return m_text; }
    size_t Caret() const { return m_caret; }
    size_t Anchor() const { return m_anchor; }
    size_t SelectionStart() const { return std::min(m_caret, m_anchor); }
    size_t SelectionEnd() const { return std::max(m_caret, m_anchor); }
    bool HasSelection() const { return m_caret != m_anchor; }

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    size_t Limit() const { return m_limit; }
    // Cuts the text at once when it is longer.
    void SetLimit(size_t limit);

    // Replaces the whole text, cut to the limit; the caret goes to the start and
    // the modified flag is cleared.
    void SetText(std::u16string_view text);
    // Selects from anchor to caret (the caret is where typing goes on); both are
    // limited to the text and moved off the middle of a pair or line break.
    void Select(size_t anchor, size_t caret);
    // Moves the caret; with extend the anchor stays, otherwise the selection goes.
    void MoveCaret(size_t position, bool extend);

    // Puts text in place of the selection, cut to what the limit leaves room
    // for; the caret follows it. Sets the modified flag when anything changed.
    bool ReplaceSelection(std::u16string_view text);
    // A typed character: a new line (CR or LF) inserts CR LF; other control
    // characters are ignored. Our rule for capitals: the first letter typed
    // into an empty box is upper-cased, and nothing else is ever changed, so
    // "hello world" typed reads "Hello world" while a pasted, set or later
    // typed text keeps every letter as it came.
    bool Type(char16_t character);
    // Deletes the selection, or the character before the caret (nothing at 0).
    bool Backspace();
    // Deletes the selection, or the character after the caret (nothing at the end).
    bool DeleteForward();

    // The neighbouring caret positions, stepping over pairs and line breaks.
    size_t PreviousPosition(size_t position) const;
    size_t NextPosition(size_t position) const;
    // The position itself when the caret may rest there, else the one before.
    size_t ValidPosition(size_t position) const;

private:
    void Erase(size_t start, size_t end);

    std::u16string m_text;
    size_t m_caret { 0 };
    size_t m_anchor { 0 };
    size_t m_limit { DefaultLimit };
    bool m_modified { false };
};

// The capital of a lower-case letter of the Latin, Greek, Cyrillic and
// Armenian alphabets; any other character unchanged.
char16_t CapitalLetter(char16_t character);

}
