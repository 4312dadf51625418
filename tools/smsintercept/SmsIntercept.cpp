// The SMS interception plug-in. Registering it writes the rule value the
// receive path looks for before it tells the running program of a new SMS;
// unregistering removes the value again.

#include "platform/files/FileSystem.h"
#include "platform/messaging/MessageResults.h"
#include "platform/messaging/MessagingRegistry.h"
#include "platform/registry/RegistryStore.h"

namespace {

using namespace nimbrel;

// The registry of the program folder, opened for this call alone: the plug-in
// is unloaded right after, so it must leave no thread or shared object behind.
HResult WithRegistry(bool registering)
{
    RegistryStore registry(MapPath(ProgramFolder() + u"\\registry.db"));
    if (!registry.IsOpen())
        return results::CallFailed;
    using namespace messagingregistry;
    if (!registering)
        return registry.DeleteValue(RulesRoot, RulesKey, InterceptionRule) || !registry.KeyExists(RulesRoot, RulesKey)
            ? results::Ok
            : results::CallFailed;
    if (!registry.CreateKey(RulesRoot, RulesKey)
        || !registry.SetValue(RulesRoot, RulesKey, InterceptionRule, RegistryValue { RegistryType::Number, 1, {} }))
        return results::CallFailed;
    return results::Ok;
}

}

extern "C" __attribute__((visibility("default"))) nimbrel::HResult DllRegisterServer()
{
    return WithRegistry(true);
}

extern "C" __attribute__((visibility("default"))) nimbrel::HResult DllUnregisterServer()
{
    return WithRegistry(false);
}
