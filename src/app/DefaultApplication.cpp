#include "app/DefaultApplication.h"

#include "core/TextRoutines.h"
#include "platform/registry/Registry.h"

namespace nimbrel {

std::u16string QuotedProgramPath()
{
    return u"\"" + MakeAbsolutePath(u"nimbrel.exe") + u"\"";
}

bool SetDefaultContactsApplication(bool registered)
{
    if (registered) {
        std::optional<RegistryKey> key = RegistryKey::Create(RegistryRoot::LocalMachine, DefaultContactsKey);
        return key && key->SetString(DefaultContactsPathValue, QuotedProgramPath()) && key->SetNumber(DefaultContactsFlagValue, 1);
    }
    std::optional<RegistryKey> key = RegistryKey::Open(RegistryRoot::LocalMachine, DefaultContactsKey);
    if (!key)
        return true;
    // Only our own registration is ours to take back.
    std::optional<std::u16string> path = key->GetString(DefaultContactsPathValue);
    if (!path || *path != QuotedProgramPath())
        return true;
    key->DeleteValue(DefaultContactsFlagValue);
    return key->DeleteValue(DefaultContactsPathValue);
}

bool IsDefaultContactsApplication()
{
    std::optional<RegistryKey> key = RegistryKey::Open(RegistryRoot::LocalMachine, DefaultContactsKey);
    if (!key)
        return false;
    std::optional<std::u16string> path = key->GetString(DefaultContactsPathValue);
    return path && *path == QuotedProgramPath();
}

}
