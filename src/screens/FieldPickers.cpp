#include "screens/FieldPickers.h"

#include "contacts/ContactListItem.h"
#include "contacts/NameCollation.h"
#include "core/TextRoutines.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactScreenHost.h"
#include "screens/ContactSmartListControl.h"
#include "toolkit/list/SimpleItem.h"
#include "toolkit/list/SmartListControl.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <utility>

namespace nimbrel {

namespace {

// How many rows ahead the walk over the rows asks for their memory.
constexpr size_t PrefetchDistance = 8;

// A well-mixed hash of a short text, read eight bytes at a time.
uint32_t HashText(std::u16string_view text)
{
    constexpr uint64_t Multiplier = 0x9E3779B97F4A7C15ull;
    uint64_t hash = Multiplier ^ text.size();
    const char16_t* units = text.data();
    size_t left = text.size();
    for (; left >= 4; left -= 4, units += 4) {
        uint64_t chunk;
        std::memcpy(&chunk, units, sizeof chunk);
        hash = (std::rotl(hash, 29) ^ chunk) * Multiplier;
    }
    uint64_t tail = 0;
    for (size_t i = 0; i < left; ++i)
        tail |= uint64_t { units[i] } << (16 * i);
    hash = (std::rotl(hash, 29) ^ tail) * Multiplier;
    return static_cast<uint32_t>(hash >> 32) ^ static_cast<uint32_t>(hash);
}

}

// The distinct texts in the order first seen, copied into one buffer: an
// open-addressing table over it, so collecting allocates nothing per row and
// compares against texts that lie close together.
class ContactValuesPicker::ValueSink {
public:
    void Add(std::u16string_view text)
    {
        if (m_entries.size() * 2 >= m_slots.size())
            Grow();
        const uint32_t hash = HashText(text);
        for (size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
            const Slot found = m_slots[slot];
            if (found.entry == 0) {
                m_entries.push_back({ m_pool.size(), text.size() });
                m_pool.append(text);
                m_slots[slot] = { hash, static_cast<uint32_t>(m_entries.size()) };
                return;
            }
            if (found.hash == hash) {
                const Entry& entry = m_entries[found.entry - 1];
                if (entry.length == text.size() && std::memcmp(m_pool.data() + entry.offset, text.data(), text.size() * sizeof(char16_t)) == 0)
                    return;
            }
        }
    }
    size_t Count() const { return m_entries.size(); }
    std::u16string_view Text(size_t index) const { return std::u16string_view(m_pool).substr(m_entries[index].offset, m_entries[index].length); }

private:
    struct Slot {
        uint32_t hash { 0 };
        uint32_t entry { 0 }; // 1 + the entry's index; 0 for a free slot
    };
    struct Entry {
        size_t offset;
        size_t length;
    };

    void Grow()
    {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(std::max<size_t>(m_slots.size() * 2, 1024)));
        m_mask = m_slots.size() - 1;
        for (const Slot& moved : old) {
            if (moved.entry == 0)
                continue;
            size_t slot = moved.hash & m_mask;
            while (m_slots[slot].entry != 0)
                slot = (slot + 1) & m_mask;
            m_slots[slot] = moved;
        }
    }

    std::u16string m_pool;
    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;
    size_t m_mask { 0 };
};

SmartListControl* ContactValuesPicker::Source() const
{
    if (m_source)
        return m_source;
    ContactContainerPanel* page = HostMainContactScreen();
    return page ? page->ContactList() : nullptr;
}

std::vector<std::u16string> ContactValuesPicker::Values()
{
    std::vector<std::u16string> values;
    ForEachSortedValue([&](std::u16string_view value) { values.emplace_back(value); });
    return values;
}

void ContactValuesPicker::ForEachSortedValue(const std::function<void(std::u16string_view value)>& visit)
{
    SmartListControl* source = Source();
    if (!source)
        return;
    ValueSink values;
    {
        // The loading thread changes the rows: they are read under the list's
        // lock, and only the distinct values are copied out; the sorting waits.
        SmartListControl::RowLock lock(*source);
        // Rows come in few kinds: the kind test is made once per kind in a row.
        const std::type_info* lastKind = nullptr;
        bool lastIsContact = false;
        const std::vector<IListItem*>& rows = source->AllItems();
        for (size_t i = 0; i < rows.size(); ++i) {
            // The rows lie apart in memory: the next ones are fetched while this one is read.
            if (i + PrefetchDistance < rows.size())
                __builtin_prefetch(rows[i + PrefetchDistance]);
            IListItem* item = rows[i];
            const std::type_info& kind = typeid(*item);
            if (&kind != lastKind) {
                lastKind = &kind;
                lastIsContact = dynamic_cast<ContactListItem*>(item) != nullptr;
            }
            if (lastIsContact)
                Collect(*static_cast<ContactListItem*>(item), values);
        }
    }
    // Sorted by collation keys, each made once, rather than by comparing
    // texts with the collator over and over.
    struct Keyed {
        std::string key;
        std::u16string_view text;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(values.Count());
    for (size_t i = 0; i < values.Count(); ++i)
        keyed.push_back({ NameCollationKey(values.Text(i)), values.Text(i) });
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.text.empty() || b.text.empty())
            return a.text.empty() && !b.text.empty();
        const int order = a.key.compare(b.key);
        // Texts the collation holds equal keep one order.
        return order != 0 ? order < 0 : a.text < b.text;
    });
    for (const Keyed& entry : keyed)
        visit(entry.text);
}

void ContactValuesPicker::Fill(SmartListControl& list, EditControl&)
{
    ForEachSortedValue([&](std::u16string_view value) {
        auto* item = new SimpleItem(&list, {});
        item->SetLabel(std::u16string(value));
        item->SetValue(std::u16string(value));
        list.AddItem(item);
    });
}

void CityAutocompleteAction::Collect(const ContactListItem& row, ValueSink& values) const
{
    values.Add(row.city);
}

void CompanyAutocompleteAction::Collect(const ContactListItem& row, ValueSink& values) const
{
    values.Add(row.company);
}

bool CategoryAutocompleteAction::IsMultiValue(IListItem*)
{
    return true;
}

void CategoryAutocompleteAction::Collect(const ContactListItem& row, ValueSink& values) const
{
    // Views into the row's own text: they stay valid under the lock.
    // Few contacts have more categories; more take the slower way.
    constexpr size_t Capacity = 8;
    std::u16string_view fixed[Capacity];
    std::vector<std::u16string_view> many;
    std::u16string_view* pieces = fixed;
    size_t count = SplitStringViews(row.categories, u",", fixed, Capacity);
    if (count > Capacity) {
        many.resize(count);
        count = std::min(count, SplitStringViews(row.categories, u",", many.data(), many.size()));
        pieces = many.data();
    }
    for (size_t i = 0; i < count; ++i) {
        std::u16string_view trimmed = TrimWhiteSpace(pieces[i]);
        // The splitting can leave a piece of separators alone ("a , ,, b"): it names no category.
        if (!std::all_of(trimmed.begin(), trimmed.end(), [](char16_t c) { return c == u',' || IsWhiteSpace(c); }))
            values.Add(trimmed);
    }
}

void CountryAutocompleteAction::Fill(SmartListControl& list, EditControl&)
{
    for (std::u16string_view name : CountryNames)
        list.AddItem(new SimpleItem(&list, name));
}

}
