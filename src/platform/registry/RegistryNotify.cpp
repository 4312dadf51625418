/*
 * Turns a store watch into messages posted to a window, with the watch's id as the handle for
 * closing it.
 */
#include "platform/registry/Registry.h"

#include "platform/window/WindowSystem.h"

namespace nimbrel {

uint64_t RegistryNotifyWindow(RegistryRoot root, std::u16string_view path, std::u16string_view name,
    WindowHandle window, MessageId message, LParam userData)
{
    auto store = ProgramRegistry();
    if (!store || !IsWindow(window) || message == 0)
        return 0;
    // The callback holds copies, since it runs long after this call returns. AddWatch records the
    // present value, so only later changes are posted.
    return store->AddWatch(root, path, name, [window, message, userData](const std::optional<RegistryValue>& value) {
        WParam number = value && value->type == RegistryType::Number ? value->number : 0;
        // A window that is gone meanwhile simply refuses the post.
        PostMessage(window, message, number, userData);
    });
}

bool RegistryCloseNotification(uint64_t notification)
{
    auto store = ProgramRegistry();
    return store && store->RemoveWatch(notification);
}

}
