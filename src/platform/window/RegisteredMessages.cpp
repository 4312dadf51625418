/*
 * Hands out message ids by name from one process-wide table: a name is folded to lower case,
 * looked up, and given the next free number if it is new. Registering and both queries take the
 * same mutex, and an id once given is never released.
 */
#include "platform/window/Messages.h"

#include "platform/files/TextEncoding.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace nimbrel {

namespace {

// Built on first use, so registering from a static initialiser in another
// file is safe whatever the order of initialisation.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::u16string, MessageId> ids;
    MessageId next { FirstRegisteredMessage };
};

Registry& TheRegistry()
{
    // Never deleted, so destructors of static objects can still use it at exit.
    static Registry* registry = new Registry;
    return *registry;
}

// Lowers A to Z only, so names differing in the case of a non-ASCII letter get separate ids.
std::u16string Folded(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return folded;
}

}

MessageId RegisterMessage(std::u16string_view name)
{
    if (name.empty())
        return 0;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::u16string key = Folded(name);
    if (auto found = registry.ids.find(key); found != registry.ids.end())
        return found->second;
    // MessageId is wider than 16 bits, so next can rest at 0x10000 once all 16384 ids are given.
    if (registry.next > LastRegisteredMessage)
        return 0;
    MessageId id = registry.next++;
    registry.ids.emplace(std::move(key), id);
    return id;
}

MessageId RegisterMessage(std::string_view utf8Name)
{
    return RegisterMessage(FromUtf8(utf8Name));
}

std::optional<MessageId> FindRegisteredMessage(std::u16string_view name)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (auto found = registry.ids.find(Folded(name)); found != registry.ids.end())
        return found->second;
    return std::nullopt;
}

bool IsRegisteredMessage(MessageId id)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return id >= FirstRegisteredMessage && id < registry.next;
}

}
