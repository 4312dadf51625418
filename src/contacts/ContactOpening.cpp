#include "contacts/ContactEditorOpener.h"
#include "contacts/ContactListItem.h"
#include "contacts/NewContactListItem.h"
#include "contacts/PoomApplication.h"
#include "contacts/SmsContactListItem.h"
#include "core/DiagnosticLog.h"
#include "platform/contacts/ContactStore.h"
#include "toolkit/list/SmartListControl.h"

namespace nimbrel {

namespace {

ContactEditorOpener& Opener()
{
    static ContactEditorOpener opener;
    return opener;
}

}

void SetContactEditorOpener(ContactEditorOpener opener)
{
    Opener() = std::move(opener);
}

void OpenContactEditor(std::shared_ptr<ContactItem> item, WindowHandle ownerWindow)
{
    if (!item)
        return;
    if (Opener())
        Opener()(std::move(item), ownerWindow);
    else
        WriteLogMessage(u"The contact editor is not available.");
}

void ContactListItem::Open(SmartListControl*, WindowHandle ownerWindow)
{
    std::shared_ptr<ContactStore> store = GetPoomApplication();
    if (!store)
        return;
    // A contact deleted meanwhile opens nothing.
    std::shared_ptr<ContactItem> item = store->GetItem(LockedOid());
    if (item)
        OpenContactEditor(std::move(item), ownerWindow);
}

void OpenNewContactEditor(WindowHandle ownerWindow)
{
    std::shared_ptr<ContactStore> store = GetPoomApplication();
    // Stored at the editor's OK; the list hears of it from the store.
    if (std::shared_ptr<ContactItem> item = store ? store->CreateItem() : nullptr)
        OpenContactEditor(std::move(item), ownerWindow);
}

void NewContactListItem::Open(SmartListControl*, WindowHandle ownerWindow)
{
    OpenNewContactEditor(ownerWindow);
}

void SmsContactListItem::Open(SmartListControl* ownerList, WindowHandle ownerWindow)
{
    std::shared_ptr<ContactStore> store = GetPoomApplication();
    std::shared_ptr<ContactItem> item = store ? store->CreateItem() : nullptr;
    if (!item)
        return;
    std::u16string number;
    {
        std::optional<SmartListControl::RowLock> lock;
        if (SmartListControl* owner = ownerList ? ownerList : Owner())
            lock.emplace(*owner);
        number = secondLine;
    }
    // The sender's number waits in the new contact, shown by the editor and
    // saved with it; the sender's row gives way once the store reports the contact.
    const PropertyValue mobile = PropertyValue::Text(ContactProperty::MobilePhone, number);
    if (!item->SetProps({ &mobile, 1 }))
        WriteLogMessage(u"The sender's number could not be taken over.");
    OpenContactEditor(std::move(item), ownerWindow);
}

}
