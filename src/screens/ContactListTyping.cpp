// Typing on the contact list: characters typed within a few seconds of each
// other filter the rows by name, number or phone-pad letters; a single key
// after a pause, or a letter of the index strip, jumps to the first row under
// that letter.

#include "screens/ContactSmartListControl.h"

#include "contacts/NameCollation.h"
#include "platform/files/Clock.h"
#include "platform/text/CharacterClass.h"
#include "platform/window/Keys.h"
#include "screens/ContactListFilters.h"
#include "screens/ContactListHooks.h"
#include "toolkit/animation/AnimationRunner.h"
#include "toolkit/animation/ListAnimation.h"
#include "toolkit/list/BaseItem.h"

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
        if (!letters) {
            const std::u16string start = m_lastTypedChar != NoTypedChar ? std::u16string(1, m_lastTypedChar) : std::u16string();
            owned = std::make_unique<LettersFilterItem>(HookPhonePadKeys(), start);
            letters = owned.get();
        } else if (elapsed > TypingPauseMilliseconds) {
            // A long pause starts a new text.
            owned = TakeTypedFilter();
            ClearFilter();
            letters->Clear();
        }
        if (virtualKey == 0) {
            letters->Append(character);
            m_lastTypedChar = character;
        } else {
            m_lastTypedChar = NoTypedChar;
            if (!letters->Text().empty()) {
                // Every row comes back, then the shorter text filters them afresh.
                if (!owned)
                    owned = TakeTypedFilter();
                ClearFilter();
                letters->RemoveLast();
            }
        }
        const std::u16string text = letters->Text();
        if (!text.empty()) {
            NarrowTypedRows(owned ? owned.release() : letters);
        } else {
            owned.reset();
            ClearFilter();
            m_lastTypedChar = NoTypedChar;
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

void ContactSmartListControl::NarrowTypedRows(LettersFilterItem* letters)
{
    RowLock lock(*this);
    m_searchIndex.Follow(AllItems());
    letters->SetVerdicts(m_searchIndex.Test(VisibleItems(), *letters));
    NarrowFilter(letters);
    letters->ClearVerdicts();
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
