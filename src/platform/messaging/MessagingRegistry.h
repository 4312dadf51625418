#pragma once

#include "platform/registry/RegistryValue.h"

#include <string_view>

namespace nimbrel {

// Where the messaging store, the SMS library and the phone keep their state in the registry.
namespace messagingregistry {
// The display name of the SMS store (current user).
inline constexpr RegistryRoot AccountRoot = RegistryRoot::CurrentUser;
inline constexpr std::u16string_view AccountKey = u"System\\State\\Messages\\SMS";
inline constexpr std::u16string_view AccountName = u"Account Name";
// Unread Inbox messages of the store "SMS" (current user).
inline constexpr RegistryRoot UnreadRoot = RegistryRoot::CurrentUser;
inline constexpr std::u16string_view UnreadKey = u"System\\State\\Messages\\SMS\\Unread";
inline constexpr std::u16string_view UnreadCount = u"Count";
// Present when the SMS interception rule is registered (local machine).
inline constexpr RegistryRoot RulesRoot = RegistryRoot::LocalMachine;
inline constexpr std::u16string_view RulesKey = u"\\Software\\Microsoft\\Inbox\\Svc\\SMS\\Rules";
inline constexpr std::u16string_view InterceptionRule = u"{719758B8-8F90-4585-9242-78E25981ED6B}";
// Calls in progress (local machine).
inline constexpr RegistryRoot PhoneRoot = RegistryRoot::LocalMachine;
inline constexpr std::u16string_view PhoneKey = u"System\\State\\Phone";
inline constexpr std::u16string_view ActiveCallCount = u"Active Call Count";
// The user's SMS options (current user).
inline constexpr RegistryRoot InboxSettingsRoot = RegistryRoot::CurrentUser;
inline constexpr std::u16string_view InboxSettingsKey = u"Software\\Microsoft\\Inbox\\Settings";
inline constexpr std::u16string_view DeliveryNotify = u"SMSDeliveryNotify";
inline constexpr std::u16string_view SaveSent = u"SaveSent";
}

}
