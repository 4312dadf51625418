#pragma once

#include "contacts/ContactListItem.h"

namespace nimbrel {

// The row of someone who sent SMS or called and matches no contact. Its first
// line is the name in angle brackets (the global text "servicemessage.text"
// when the number has nothing to dial), its second line and only phone the
// normalised number; it sorts after the contacts ("ZZ" and the name).
class SmsContactListItem : public ContactListItem {
public:
    SmsContactListItem(SmartListControl* owner, std::u16string_view senderName, std::u16string_view senderNumber, bool read);

    // Also ties a number without digits to a sender without one.
    bool MatchesPhoneNumber(std::u16string_view number) const override;
    PhoneTie TiePhoneNumber(const PhoneQuery& query) const override;
    // The editor on a new contact with the sender's number as its mobile.
    void Open(SmartListControl* ownerList, WindowHandle ownerWindow) override;
};

}
