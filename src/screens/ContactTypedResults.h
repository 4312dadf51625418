#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class IListItem;

// The rows of every contact that the contact list showed for each length of
// the typed text, so that Backspace gives a shorter text's rows back at once
// rather than filtering every row again. A result holds only while the list
// holds the same rows in the same order (its rows version) and no search key
// changed (ContactSearchKey::Generation). Used under the list's lock only.
class ContactTypedResults {
public:
    struct Result {
        std::vector<IListItem*> rows;
        // The senders' rows among them: the only ones a count read in place
        // (all their messages read) can take out of the view of every contact.
        std::vector<IListItem*> senders;
    };

    // Keeps the rows shown for a text; results kept for other texts than its
    // beginnings, or at another rows version, are forgotten.
    void Keep(std::u16string_view text, Result result, uint64_t rowsVersion);
    // The rows kept for the text while they still hold; null otherwise.
    const Result* Find(std::u16string_view text, uint64_t rowsVersion) const;
    void Clear();
    // The bytes the kept rows take.
    size_t MemoryBytes() const;

private:
    bool Holds(uint64_t rowsVersion) const;

    // The longest text kept; result i is for its first i + 1 units.
    std::u16string m_text;
    std::vector<Result> m_results;
    std::vector<bool> m_kept;
    uint64_t m_rowsVersion { 0 };
    uint64_t m_keyGeneration { 0 };
};

}
