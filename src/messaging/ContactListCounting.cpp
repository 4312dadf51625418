/*
 * Passes the counters' requests on to a contact list and packs a whole recount into a function
 * object; the adapter holds just a reference, so the list must outlive it.
 */
#include "messaging/ContactListCounting.h"

#include "platform/window/WindowSystem.h"
#include "screens/ContactSmartListControl.h"

namespace nimbrel {

SmartListControl& ContactListCounting::Rows()
{
    return m_list;
}

ContactListItem* ContactListCounting::FindByPhoneNumber(std::u16string_view number)
{
    return m_list.FindByPhoneNumber(number, nullptr);
}

uint64_t ContactListCounting::LastCallTime() const
{
    return m_list.LastCallTime();
}

void ContactListCounting::SetLastCallTime(uint64_t time)
{
    m_list.SetLastCallTime(time);
}

void ContactListCounting::SetLastSmsTime(uint64_t time)
{
    m_list.SetLastSmsTime(time);
}

std::function<void(ContactSmartListControl&)> SmsAndCallRecount(std::shared_ptr<SmsCounters> counters)
{
    // The function shares ownership of the counters and so keeps them alive, while the adapter is
    // made afresh for each list and ends with the recount.
    return [counters = std::move(counters)](ContactSmartListControl& list) {
        ContactListCounting counted(list);
        counters->RecountSmsAndCalls(counted);
    };
}

void ContactListCounting::RowsChanged()
{
    // Counts decide which rows the SMS view shows and in which order.
    m_list.ReapplyFilter();
    const Rect bounds = m_list.SharedBounds();
    PostRepaintRequest(m_list.OwnerWindow(), &bounds);
}

}
