// Typing on the contact list: characters typed within a few seconds of each
// other filter the rows by name, number or phone-pad letters; a single key
// after a pause, or a letter of the index strip, jumps to the first row under
// that letter.

#include "screens/ContactSmartListControl.h"

#include "contacts/ContactListItem.h"
#include "contacts/NameCollation.h"
#include "platform/files/Clock.h"
#include "platform/text/CharacterClass.h"
#include "platform/window/Keys.h"
#include "screens/ContactListFilters.h"
#include "screens/ContactListHooks.h"
#include "toolkit/animation/AnimationRunner.h"
#include "toolkit/animation/ListAnimation.h"
#include "toolkit/list/BaseItem.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace nimbrel {

namespace {

constexpr int ContactListTypingLetterJumpKey = -2;

// Keys whose press also arrives as a typed character: the character is what counts.
bool TypesACharacter(int virtualKey)
{
    return virtualKey == static_cast<int>(VK_SPACE) || (virtualKey >= 0x30 && virtualKey <= 0x39) || (virtualKey >= 0x41 && virtualKey <= 0x5A)
        || (virtualKey >= 0x60 && virtualKey <= 0x6F) || (virtualKey >= 0xBA && virtualKey <= 0xC0) || (virtualKey >= 0xDB && virtualKey <= 0xDF)
        || virtualKey == 0xE2;
}

}

Rect ContactSmartListControl::OnKey(int virtualKey, char16_t character)
{
    const bool typed = virtualKey == 0 && IsPrintableChar(character);
    const bool backspace = virtualKey == static_cast<int>(VK_BACK);
    const bool letter = virtualKey == ContactListTypingLetterJumpKey;
    if (!typed && !backspace && !letter) {
        // Control characters (the backspace among them, which arrives as a key too)
        // and the presses of typing keys are not the list's.
        if (virtualKey == 0 || TypesACharacter(virtualKey))
            return EmptyRect;
        return SmartListControl::OnKey(virtualKey, character);
    }
    const uint32_t now = GetTickCount();
    int32_t elapsed = std::numeric_limits<int32_t>::max();
    bool typing = false;
    {
        RowLock lock(*this);
        // A signed difference, so the tick count may wrap; before the first key there was a long pause.
        if (m_hadKey)
            elapsed = static_cast<int32_t>(now - m_lastKeyTick);
        typing = !letter && (elapsed < TypingPauseMilliseconds || TypedFilter() != nullptr);
    }
    if (typing)
        return TypeKey(virtualKey, character, now, elapsed);
    return JumpToLetter(virtualKey, character, now);
}

Rect ContactSmartListControl::TypeKey(int virtualKey, char16_t character, uint32_t now, int32_t elapsed)
{
    {
        RowLock lock(*this);
        ++m_filterChangeDepth;
        // Owned here while it is not the list's filter; installed, the list owns it.
        std::unique_ptr<LettersFilterItem> owned;
        LettersFilterItem* letters = TypedFilter();
        // Whether the text now filters every contact afresh, as it would
        // after clearing the filter, rather than narrowing the rows shown.
        bool afresh = false;
        // Whether the rows shown are every contact's for the text before this key.
        bool pure = ShowsPureTypedRows();
        if (!letters) {
            const std::u16string start = m_lastTypedChar != NoTypedChar ? std::u16string(1, m_lastTypedChar) : std::u16string();
            owned = std::make_unique<LettersFilterItem>(HookPhonePadKeys(), start);
            letters = owned.get();
        } else if (elapsed > TypingPauseMilliseconds) {
            // A long pause starts a new text.
            owned = TakeTypedFilter();
            letters->Clear();
            afresh = true;
        }
        if (virtualKey == 0) {
            letters->Append(character);
            m_lastTypedChar = character;
        } else {
            m_lastTypedChar = NoTypedChar;
            if (!letters->Text().empty()) {
                // The shorter text filters every contact afresh.
                if (!owned)
                    owned = TakeTypedFilter();
                letters->RemoveLast();
                afresh = true;
            }
        }
        const std::u16string text = letters->Text();
        if (text.empty()) {
            owned.reset();
            ClearFilter();
            m_lastTypedChar = NoTypedChar;
        } else if (afresh) {
            ShowTypedRowsAfresh(owned ? owned.release() : letters);
        } else {
            NarrowTypedRows(owned ? owned.release() : letters, pure);
        }
        SetScrollOffset(-MarginTop());
        if (VisibleItems().empty())
            ShowFallbackRows(text);
        m_lastKeyTick = now;
        m_hadKey = true;
        --m_filterChangeDepth;
    }
    FilterChanged();
    return Bounds();
}

void ContactSmartListControl::NarrowTypedRows(LettersFilterItem* letters, bool pure)
{
    RowLock lock(*this);
    m_searchIndex.Follow(AllItems());
    ContactTypedResults::Result kept;
    ContactSearchIndex::Verdicts verdicts = m_searchIndex.Test(VisibleItems(), *letters, &kept.senders);
    // Rows the index gave no verdict for (rows in another order) are tested one by one, their kind unknown.
    const bool allTested = verdicts.size() == VisibleItems().size();
    letters->SetVerdicts(std::move(verdicts));
    NarrowFilter(letters);
    letters->ClearVerdicts();
    if (!pure)
        return;
    // Narrowed from every contact's rows for the text before, these are every contact's for this one.
    kept.rows = VisibleItems();
    std::erase_if(kept.rows, [](IListItem* row) { return row->Kind() == RowKind::Plain; });
    if (!allTested) {
        kept.senders.clear();
        std::copy_if(kept.rows.begin(), kept.rows.end(), std::back_inserter(kept.senders),
            [](IListItem* row) { return row->Kind() == ContactRowKind::Sender; });
    }
    m_typedResults.Keep(letters->Text(), std::move(kept), m_rowsVersion);
    ShownRowsArePure();
}

void ContactSmartListControl::ShowTypedRowsAfresh(LettersFilterItem* letters)
{
    RowLock lock(*this);
    // A sender's row shows among every contact while it has unread messages.
    auto senderShown = [](IListItem* row) { return static_cast<ContactListItem*>(row)->UnreadCount() > 0; };
    const ContactTypedResults::Result* kept = m_typedResults.Find(letters->Text(), m_rowsVersion);
    // A sender whose messages were all read since has left the view of every contact.
    if (kept && !std::all_of(kept->senders.begin(), kept->senders.end(), senderShown))
        kept = nullptr;
    std::vector<IListItem*> rows;
    if (kept) {
        rows = kept->rows;
    } else {
        // Every contact's rows in list order, tested over the search index.
        const std::vector<IListItem*>& all = AllItems();
        m_searchIndex.Follow(all);
        ContactTypedResults::Result made;
        if (m_searchIndex.Covers(all)) {
            made.rows = m_searchIndex.Select(*letters, senderShown, made.senders);
        } else {
            AllContactsFilterItem allContacts;
            for (IListItem* row : all) {
                if (letters->Accepts(row) && allContacts.Accepts(row)) {
                    made.rows.push_back(row);
                    if (row->Kind() == ContactRowKind::Sender)
                        made.senders.push_back(row);
                }
            }
        }
        rows = made.rows;
        m_typedResults.Keep(letters->Text(), std::move(made), m_rowsVersion);
    }
    ShowFilteredRows(letters, std::move(rows));
    ShownRowsArePure();
}

size_t ContactSmartListControl::SearchIndexBytes() const
{
    RowLock lock(*this);
    return m_searchIndex.MemoryBytes();
}

Rect ContactSmartListControl::JumpToLetter(int virtualKey, char16_t character, uint32_t now)
{
    if (virtualKey != ContactListTypingLetterJumpKey && virtualKey != 0)
        return EmptyRect;
    if (virtualKey == 0 && !IsPrintableChar(character))
        return EmptyRect;
    int target = 0;
    {
        RowLock lock(*this);
        m_lastKeyTick = now;
        m_hadKey = true;
        // A second key soon after starts filtering with both.
        m_lastTypedChar = virtualKey == ContactListTypingLetterJumpKey ? NoTypedChar : character;
        const std::u16string letter(1, IsDecimalDigit(character) ? u'#' : character);
        const std::string letterKey = NameCollationKey(letter);
        int64_t position = 0;
        bool found = false;
        for (IListItem* row : VisibleItems()) {
            if (!IsFallbackRow(row)) {
                const auto* item = static_cast<const BaseItem*>(row);
                // Rows with unread messages are passed over: they are not where the letter's names are.
                const bool atOrAfter = !item->Text().empty()
                    && (item->SortBytes().empty() ? CompareNames(item->Text(), letter) >= 0 : item->SortBytes() >= letterKey);
                if (atOrAfter && item->Word(0) == 0) {
                    found = true;
                    break;
                }
            }
            position += row->Height();
        }
        target = found ? static_cast<int>(std::min<int64_t>(position, INT32_MAX / 4)) : GetContentHeight();
    }
    RunAnimation(OwnerWindow(), std::make_unique<ListAnimation>(*this, target, JumpMilliseconds));
    return EmptyRect;
}

}
