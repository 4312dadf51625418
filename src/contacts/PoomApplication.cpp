/*
 * Holds the shared store behind a mutex, so starting, fetching and resetting can come from
 * different threads. Callers get shared ownership: a store already fetched survives a reset.
 */
#include "contacts/PoomApplication.h"

#include "platform/contacts/ContactStore.h"

#include <mutex>

namespace nimbrel {

namespace {

std::mutex g_mutex;
std::shared_ptr<ContactStore> g_application;

}

bool StartPoom(WindowHandle mainWindow)
{
    std::lock_guard lock(g_mutex);
    // A repeated start leaves the first window as the receiver.
    if (g_application)
        return true;
    g_application = ProgramContactStore();
    if (!g_application)
        return false;
    g_application->SetNotificationWindow(mainWindow);
    EnableContactNotifications(*g_application);
    return true;
}

std::shared_ptr<ContactStore> GetPoomApplication()
{
    std::lock_guard lock(g_mutex);
    return g_application;
}

void EnableContactNotifications(ContactStore& store)
{
    store.SetFolderNotifications(NotifyLocalChanges | NotifyRemoteChanges);
}

void ResetPoomApplicationForTests()
{
    std::lock_guard lock(g_mutex);
    g_application.reset();
}

}
