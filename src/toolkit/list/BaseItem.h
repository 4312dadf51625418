#pragma once

#include "toolkit/list/IListItem.h"

#include <array>
#include <cstdint>
#include <string>

namespace nimbrel {

// A row indexed by a text: the base of the contact rows (which keep their sort
// key in the text) and of the letter separators. Five words are kept for the
// data of derived rows; they start at zero.
class BaseItem : public IListItem {
public:
    static constexpr int WordCount = 5;

    explicit BaseItem(SmartListControl* owner);

    // The first unit of the text; a space when it is empty.
    char16_t GetIndexLetter() override;

    const std::u16string& Text() const { return m_text; }
    void SetText(std::u16string text) { m_text = std::move(text); }
    // Bytes that order rows by their text with a plain byte comparison (a
    // collation key of the text), for lists that sort many rows often; empty
    // until whoever fills the text computes them.
    const std::string& SortBytes() const { return m_sortBytes; }
    void SetSortBytes(std::string bytes);
    // The first eight sort bytes as one big-endian number (zeros past the
    // end): two rows whose prefixes differ order as their prefixes do, so
    // most comparisons read no more than the row itself.
    uint64_t SortPrefix() const { return m_sortPrefix; }
    // Out-of-range indexes read 0 and write nothing.
    int32_t Word(int index) const { return index >= 0 && index < WordCount ? m_words[index] : 0; }
    void SetWord(int index, int32_t value)
    {
        if (index >= 0 && index < WordCount)
            m_words[index] = value;
    }

protected:
    // Next to the text's length, which the list order reads first.
    uint64_t m_sortPrefix { 0 };
    std::u16string m_text;
    std::string m_sortBytes;
    std::array<int32_t, WordCount> m_words {};
};

}
