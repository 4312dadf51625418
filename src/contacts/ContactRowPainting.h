#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbrel {

// The counter text of a contact row: in the template, every "%0u" becomes the
// unread count when above 0 (else nothing), "%1u" the same when above 1, "%u"
// the count always; then "%0s", "%1s", "%s" with the SMS count and "%0c",
// "%1c", "%c" with the call count; finally each leading and trailing "/",
// "-", "(" and ")" is trimmed, so separators beside empty counts go.
std::u16string FormatEventCounts(std::u16string_view format, int32_t unread, int32_t sms, int32_t calls);

// The user settings a contact row reads while it paints, each remembered in a
// slot of its own of the user settings' cache.
inline constexpr int ShowContactPictureSlot = 10;
inline constexpr int ShowFavoritePictureSlot = 11;
inline constexpr int ShowMessageCounterSlot = 12;

}
