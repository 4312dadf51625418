#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class ContactItem;
class ContactStore;

// The contact editor's traffic with the contacts store, in types of its own:
// the editor's rows speak the toolkit's property records, the store its own,
// and this is where the two meet.

// The 67 properties the editor reads with one request: the object id and the
// 63 properties of the full contact read, the birthday, the anniversary and
// the favourite flag (its id resolved with the store on first use, 0 until then).
inline constexpr size_t EditPropertyCount = 67;
inline constexpr size_t EditFavoriteIndex = 66;
const std::array<uint32_t, EditPropertyCount>& EditPropertyIds(ContactStore* store);

// One value as the editor reads or writes it.
struct EditorValue {
    uint32_t id { 0 };
    // Read: the contact holds a value of the type the id names.
    bool found { false };
    // Write: remove the property.
    bool remove { false };
    std::u16string text;
    // A date (FileTime ticks).
    int64_t ticks { 0 };
};

// One value per id, in order; a value of another type than its id names
// (written by some other program) reads as missing. False, with every value
// missing, when the contact cannot be read.
bool ReadEditorValues(const ContactItem& item, std::span<const uint32_t> ids, std::vector<EditorValue>& values);
// The store's SetProps with these values (none is a valid call), then Save.
// False when either failed; a contact deleted meanwhile is not written.
bool WriteEditorValues(ContactItem& item, std::span<const EditorValue> values);

// Hears each store call the editor makes ("setprops" with the ids written,
// "save"), for tests that count them; empty stops listening.
void SetEditorStoreListenerForTests(std::function<void(std::string_view call, std::vector<uint32_t> ids)> listener);

}
