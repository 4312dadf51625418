/*
 * Carries contact properties between the store's PropertyValue records and the editor's
 * EditorValue. Reading makes one request for the ids given and marks a value found only when its
 * record has the requested id and a type that fits; writing goes the other way, one SetProps
 * followed by Save. The id table and the test listener are statics that outlive any single editor.
 */
#include "screens/EditContactFields.h"

#include "contacts/ContactFields.h"
#include "platform/contacts/ContactStore.h"

#include <mutex>

namespace nimbrel {

namespace {

std::function<void(std::string_view, std::vector<uint32_t>)>& Listener()
{
    static std::function<void(std::string_view, std::vector<uint32_t>)> listener;
    return listener;
}

void Tell(std::string_view call, std::span<const PropertyValue> values)
{
    if (!Listener())
        return;
    std::vector<uint32_t> ids;
    for (const PropertyValue& value : values)
        ids.push_back(value.id);
    Listener()(call, std::move(ids));
}

// A flag may arrive as a bool or as a number, and an object id travels as a plain uint32_t. Types
// not named here count as no match, so such a property reads as missing.
bool HoldsTypeOfId(const PropertyValue& value)
{
    switch (TypeOfProperty(value.id)) {
    case PropertyType::String:
        return std::holds_alternative<std::u16string>(value.value);
    case PropertyType::FileTime:
        return std::holds_alternative<FileTime>(value.value);
    case PropertyType::Bool:
        return std::holds_alternative<bool>(value.value) || std::holds_alternative<uint32_t>(value.value);
    case PropertyType::ObjectId:
    case PropertyType::UInt32:
        return std::holds_alternative<uint32_t>(value.value);
    default:
        return false;
    }
}

}

const std::array<uint32_t, EditPropertyCount>& EditPropertyIds(ContactStore* store)
{
    static std::array<uint32_t, EditPropertyCount> ids = [] {
        std::array<uint32_t, EditPropertyCount> table {};
        const auto full = ContactPropertyIds(0);
        for (size_t i = 0; i < FavoriteFullIndex; ++i)
            table[i] = full[i];
        table[64] = ContactProperty::Birthday;
        table[65] = ContactProperty::Anniversary;
        return table;
    }();
    // The table is built once, but slot 66 can be filled by a later call: it stays 0 while callers
    // pass no store, and a call that has one resolves it under this lock.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (ids[EditFavoriteIndex] == 0 && store)
        ids[EditFavoriteIndex] = ResolveFavoritePropertyId(*store);
    return ids;
}

bool ReadEditorValues(const ContactItem& item, std::span<const uint32_t> ids, std::vector<EditorValue>& values)
{
    // Filled before the request, so an early false still leaves the caller one entry per id, each
    // with found unset.
    values.assign(ids.size(), EditorValue {});
    for (size_t i = 0; i < ids.size(); ++i)
        values[i].id = ids[i];
    std::vector<PropertyValue> read;
    if (!item.GetProps(ids, read) || read.size() != ids.size())
        return false;
    for (size_t i = 0; i < ids.size(); ++i) {
        const PropertyValue& value = read[i];
        if (value.id != ids[i] || (value.flags & PropertyNotFound) || !HoldsTypeOfId(value))
            continue;
        // Only texts and dates are carried over; for a flag or a number, found is all the caller
        // gets.
        values[i].found = true;
        if (const auto* text = std::get_if<std::u16string>(&value.value))
            values[i].text = *text;
        else if (const auto* time = std::get_if<FileTime>(&value.value))
            values[i].ticks = time->ticks;
    }
    return true;
}

bool WriteEditorValues(ContactItem& item, std::span<const EditorValue> values)
{
    std::vector<PropertyValue> records;
    records.reserve(values.size());
    for (const EditorValue& value : values) {
        // Removal wins over any text or ticks also set in the value.
        if (value.remove)
            records.push_back(PropertyValue::Deletion(value.id));
        else if (TypeOfProperty(value.id) == PropertyType::FileTime)
            records.push_back(PropertyValue::Time(value.id, FileTime { value.ticks }));
        else
            records.push_back(PropertyValue::Text(value.id, value.text));
    }
    Tell("setprops", records);
    const bool set = item.SetProps(records);
    Tell("save", {});
    // Save is attempted even when SetProps failed; the result is true only if both worked.
    const bool saved = item.Save();
    return set && saved;
}

void SetEditorStoreListenerForTests(std::function<void(std::string_view call, std::vector<uint32_t> ids)> listener)
{
    Listener() = std::move(listener);
}

}
