#pragma once

#include "messaging/SmsCounters.h"

#include <functional>
#include <memory>

namespace nimbrel {

class ContactSmartListControl;

// The main contact list as the counters count into it: rows found by their
// phone numbers through the list's file of numbers, the call cut-off kept by the
// list, and after each pass the rows filtered and sorted again and a repaint
// of the list asked for (the rectangle copied into the request).
class ContactListCounting final : public ICountedContactList {
public:
    explicit ContactListCounting(ContactSmartListControl& list) : m_list(list) { }

    SmartListControl& Rows() override;
    ContactListItem* FindByPhoneNumber(std::u16string_view number) override;
    uint64_t LastCallTime() const override;
    void SetLastCallTime(uint64_t time) override;
    void SetLastSmsTime(uint64_t time) override;
    void RowsChanged() override;

private:
    ContactSmartListControl& m_list;
};

// The recount the contact loading thread runs after each stage of filling a
// list (ContactListHooks::recountSmsAndCalls): every SMS and call counted
// afresh into the list's rows by the counters.
std::function<void(ContactSmartListControl&)> SmsAndCallRecount(std::shared_ptr<SmsCounters> counters);

}
