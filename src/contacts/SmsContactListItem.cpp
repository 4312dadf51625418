/*
 * Fills the row's texts, counts, sort key and single phone in the constructor, then answers both
 * number queries from that one phone.
 */
#include "contacts/SmsContactListItem.h"

#include "contacts/PhoneRules.h"
#include "theme/SettingsStore.h"

namespace nimbrel {

SmsContactListItem::SmsContactListItem(SmartListControl* owner, std::u16string_view senderName, std::u16string_view senderNumber, bool read)
    : ContactListItem(owner)
{
    std::u16string number = NormalizePhoneNumber(senderNumber);
    firstLine = u"<" + std::u16string(senderName) + u">";
    secondLine = number;
    if (secondLine.empty())
        firstLine = GetSettingsStore().GetGlobalText(u"servicemessage.text");
    detailHeader = firstLine;
    SetUnreadCount(read ? 0 : 1);
    SetSmsCount(1);
    SetSortKey(u"ZZ" + std::u16string(senderName));
    // The number is moved only here, after secondLine took its copy. It is added even when empty,
    // so phones has its entry for a sender without digits.
    phones.push_back({ std::move(number), ContactProperty::MobilePhone });
}

bool SmsContactListItem::MatchesPhoneNumber(std::u16string_view number) const
{
    return MatchesAnyPhone(phones, number, true);
}

PhoneTie SmsContactListItem::TiePhoneNumber(const PhoneQuery& query) const
{
    return query.Tie(phones, true);
}

}
