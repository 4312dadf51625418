/*
 * Keeps one host pointer for the whole program and passes the screens' requests on to it. Each
 * forwarder tests the pointer at the moment of the call, so installing or removing a host takes
 * effect with the next request.
 */
#include "screens/ContactScreenHost.h"

namespace nimbrel {

namespace {

// Not owned and not locked: a host must be removed with null before it is destroyed, since the
// forwarders test for nothing but null.
IContactScreenHost* g_host = nullptr;

}

void SetContactScreenHost(IContactScreenHost* host)
{
    g_host = host;
}

IContactScreenHost* GetContactScreenHost()
{
    return g_host;
}

void ShowContactList(WindowHandle window, bool animate)
{
    if (g_host)
        g_host->ShowContactList(window, animate);
}

void ShowSmsContacts(WindowHandle window, bool force)
{
    if (g_host)
        g_host->ShowSmsContacts(window, force);
}

void ShowFavoriteContacts(WindowHandle window, bool force)
{
    if (g_host)
        g_host->ShowFavoriteContacts(window, force);
}

void ShowAllContacts(WindowHandle window)
{
    if (g_host)
        g_host->ShowAllContacts(window);
}

void OpenSmsPanel(WindowHandle window, IListItem* item, const std::u16string& number, uint32_t numberProperty)
{
    if (g_host)
        g_host->OpenSmsPanel(window, item, number, numberProperty);
}

void OpenContactDetail(WindowHandle window, IListItem* item)
{
    if (g_host)
        g_host->OpenContactDetail(window, item);
}

int HostUnreadSmsCount()
{
    return g_host ? g_host->UnreadSmsCount() : 0;
}

void HostAdjustUnreadSmsCount(int delta)
{
    if (g_host)
        g_host->AdjustUnreadSmsCount(delta);
}

ContactContainerPanel* HostMainContactScreen()
{
    // Null has two causes: no host, or a host whose page is not built yet.
    return g_host ? g_host->MainContactScreen() : nullptr;
}

}
