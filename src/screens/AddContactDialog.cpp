#include "screens/AddContactDialog.h"

#include "contacts/ContactListItem.h"
#include "contacts/NameCollation.h"
#include "contacts/PhoneRules.h"
#include "contacts/PoomApplication.h"
#include "contacts/SmsContactListItem.h"
#include "core/DiagnosticLog.h"
#include "core/TextFormat.h"
#include "platform/contacts/ContactStore.h"
#include "platform/window/Keys.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactScreenHost.h"
#include "screens/ContactSmartListControl.h"
#include "screens/EditContactDialog.h"
#include "toolkit/Window.h"
#include "toolkit/animation/ScreenTransitions.h"
#include "toolkit/list/LeftSearchPanel.h"
#include "toolkit/list/ListSlots.h"

#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

namespace nimbrel {

namespace {

SmartListControl* MainContactRows()
{
    ContactContainerPanel* page = HostMainContactScreen();
    return page ? page->ContactList() : nullptr;
}

}

void AddContactAction::Execute(intptr_t, intptr_t, intptr_t)
{
    const WindowHandle window = GetMainWindowHandle();
    if (!FindWindowObject(window))
        return;
    SimpleDialog::Show(std::make_unique<AddContactDialog>(window, m_number));
}

void AddContactItemClickAction::Execute(IListItem* row, int, int)
{
    // The tapped row shows highlighted before the transition.
    if (SmartListControl* list = m_dialog.ContactList())
        UpdateWindow(list->OwnerWindow());
    if (auto* contact = dynamic_cast<ContactListItem*>(row))
        m_dialog.ShowPhoneTypes(contact);
}

void AddPhoneToContactItemClickAction::Execute(IListItem* row, int, int)
{
    if (SmartListControl* list = m_dialog.PhoneTypeList())
        UpdateWindow(list->OwnerWindow());
    auto* phoneRow = dynamic_cast<SimplePhoneItem*>(row);
    if (!phoneRow)
        return;
    // The dialog may go while it stores: it works on a copy.
    const PhoneEntry entry = phoneRow->Phone();
    m_dialog.AddPhoneToContact(entry);
}

AddContactDialog::AddContactDialog(WindowHandle ownerWindow, std::u16string_view number, SmartListControl* source)
    : SimpleDialog(ownerWindow, u"addcontact")
    , m_number(number)
    , m_contactClick(std::make_unique<AddContactItemClickAction>(*this))
    , m_phoneClick(std::make_unique<AddPhoneToContactItemClickAction>(*this))
{
    if (!source)
        source = MainContactRows();
    auto contactList = std::make_unique<ContactSmartListControl>(ownerWindow, u"addcontact.list");
    auto phoneTypeList = std::make_unique<SmartListControl>(ownerWindow, u"addcontact.phonetype");
    auto indexStrip = std::make_unique<LeftSearchPanel>(contactList.get(), ownerWindow, u"addcontact.index");
    phoneTypeList->SetVisible(false);
    // The number goes to a contact picked here: the main list's rows for a
    // typed number (add, call, SMS) and its call dialog would lead elsewhere
    // with this dialog still open behind.
    contactList->SetPicker(true);

    if (source) {
        // The rows are the page's: its lock is taken with the list's, for
        // painting, typing, letter jumps and the index strip alike.
        contactList->ShareRowsWith(source);
        // The page's lock is held while the rows are added, so none goes
        // meanwhile; from then on the dialog's own references keep them.
        SmartListControl::RowLock lock(*source);
        // Contacts, the new-contact row and the letter separators; never an SMS sender.
        for (IListItem* row : source->AllItems()) {
            if (typeid(*row) != typeid(SmsContactListItem))
                contactList->AddItem(row);
        }
    }
    contactList->SetItemClickAction(m_contactClick.get());
    phoneTypeList->SetItemClickAction(m_phoneClick.get());

    m_indexStrip = static_cast<LeftSearchPanel*>(AddChild(std::move(indexStrip)));
    m_contactList = static_cast<ContactSmartListControl*>(AddChild(std::move(contactList)));
    m_phoneTypeList = static_cast<SmartListControl*>(AddChild(std::move(phoneTypeList)));
}

AddContactDialog::~AddContactDialog() = default;

ContactListItem* AddContactDialog::ChosenContact() const
{
    return static_cast<ContactListItem*>(m_chosenContact.Get());
}

void AddContactDialog::ShowPhoneTypes(ContactListItem* contact)
{
    if (!contact)
        return;
    m_chosenContact = ListItemRef(contact);
    m_contactList->SetVisible(false);
    m_indexStrip->SetVisible(false);
    m_phoneTypeList->SetVisible(true);
    m_phoneTypeList->RemoveAllItems();
    std::vector<PhoneEntry> entries;
    {
        std::optional<SmartListControl::RowLock> lock;
        if (SmartListControl* owner = contact->Owner())
            lock.emplace(*owner);
        for (uint32_t type : AddNumberPhoneTypes) {
            PhoneEntry entry = contact->GetPhoneByType(type);
            if (entry.number.empty())
                entry = PhoneEntry { {}, type };
            entries.push_back(std::move(entry));
        }
    }
    for (PhoneEntry& entry : entries)
        m_phoneTypeList->AddItem(new SimplePhoneItem(m_phoneTypeList, std::move(entry)));
    const Rect area = m_contactList->Bounds();
    RunSlideTransition(OwnerWindow(), false, &area);
}

void AddContactDialog::AddPhoneToContact(const PhoneEntry& entry)
{
    ContactListItem* contact = ChosenContact();
    if (!contact)
        return;
    std::shared_ptr<ContactStore> store = GetPoomApplication();
    const PropertyValue value = PropertyValue::Text(entry.propertyId, m_number);
    ContactOid oid = NoContactOid;
    {
        std::optional<SmartListControl::RowLock> lock;
        if (SmartListControl* owner = contact->Owner())
            lock.emplace(*owner);
        oid = contact->oid;
    }
    if (oid != NoContactOid) {
        // A contact deleted meanwhile gets nothing; the dialog closes all the same.
        if (std::unique_ptr<ContactItem> item = store ? store->GetItem(oid) : nullptr) {
            if (!item->SetProps({ &value, 1 }) || !item->Save())
                WriteLogMessage(u"The number could not be stored.");
        }
        Close();
        return;
    }
    std::shared_ptr<ContactItem> item = store ? store->CreateItem() : nullptr;
    if (!item)
        return;
    // Not saved here: the editor's OK stores the contact with the number, its Cancel drops both.
    if (!item->SetProps({ &value, 1 }))
        WriteLogMessage(u"The number could not be stored.");
    SimpleDialog::ShowInPlaceOf(std::make_unique<EditContactDialog>(OwnerWindow(), std::move(item)), *this);
}

SimplePhoneItem::SimplePhoneItem(SmartListControl* owner, PhoneEntry phone)
    : SimpleItem(owner, u"")
    , m_phone(std::move(phone))
{
    const std::u16string caption = FormatPhoneButtonText(m_phone);
    std::u16string format;
    if (owner)
        format = GetListText(*owner, m_phone.number.empty() ? ListTextSlot::AddPhoneText : ListTextSlot::ReplacePhoneText);
    std::u16string value = FormatText(format, { FormatArgument(caption) });
    SetValue(value);
    SetLabel(std::move(value));
}

}
