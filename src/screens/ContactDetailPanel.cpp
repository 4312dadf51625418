#include "screens/ContactDetailPanel.h"

#include "contacts/ContactListItem.h"
#include "contacts/ContactPicture.h"
#include "contacts/PhoneRules.h"
#include "contacts/PoomApplication.h"
#include "graphics/Image.h"
#include "platform/contacts/ContactStore.h"
#include "platform/text/TextFlags.h"
#include "screens/ContactCommands.h"
#include "screens/ContactScreenHost.h"
#include "screens/NotePanel.h"
#include "toolkit/BorderPanel.h"
#include "toolkit/Button.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/Label.h"
#include "toolkit/PictureControl.h"
#include "toolkit/Window.h"
#include "toolkit/list/ButtonSmartListControl.h"
#include "toolkit/list/ControlItem.h"

#include <optional>

namespace nimbrel {

namespace {

constexpr int LeftArrowKey = 37;

// A button row of "callbuttons": the row owns the button, the button its actions.
IListItem* ButtonRow(SmartListControl* list, std::unique_ptr<Button> button)
{
    return new ControlItem(list, std::move(button));
}

}

ContactDetailPanel::ContactDetailPanel(WindowHandle ownerWindow, std::u16string_view name)
    : Panel(ownerWindow, name)
{
    m_callButtons = Add<ButtonSmartListControl>(ownerWindow, u"callbuttons");
    Add<Button>(ownerWindow, u"contactdetail.edit", std::make_unique<EditContactAction>(*this));
    Add<Button>(ownerWindow, u"contactdetail.note", std::make_unique<MoveToNoteAction>(*this));
    Add<Button>(ownerWindow, u"contactdetail.more", std::make_unique<ShowContactMenuAction>(*this));
    Add<Button>(ownerWindow, u"contactdetail.back", std::make_unique<MoveToBackAction>(*this));
    m_detailLines = Add<Label>(ownerWindow, u"contactdetail.detaillines");
    // Each detail on a line of its own, cut with "..." in the column; the
    // lines that fit whole, the last holding the rest.
    m_detailLines->SetLayoutFlags(TextFlags::EditControl | TextFlags::EndEllipsis);
    Add<Label>(ownerWindow, u"contactdetail.buttons");
    m_picture = Add<PictureControl>(ownerWindow, u"contactdetail");
    m_picture->SetClickAction(std::make_unique<ShowContactMenuAction>(*this));

    HeaderLabel* header = Header();
    auto back = std::make_unique<Button>(ownerWindow, u"backbutton", std::make_unique<MoveToBackAction>(*this));
    back->SetType(u"headerbutton");
    m_backButton = static_cast<Button*>(header->AddChild(std::move(back)));
    auto strip = std::make_unique<PictureControl>(ownerWindow, u"favoriteimage");
    strip->SetClickAction(std::make_unique<FavoriteToggleAction>(*this));
    m_favoriteStrip = static_cast<PictureControl*>(header->AddChild(std::move(strip)));
}

ContactDetailPanel::~ContactDetailPanel() = default;

std::shared_ptr<ContactStore> ContactDetailPanel::Store()
{
    return GetPoomApplication();
}

ContactListItem* ContactDetailPanel::Contact() const
{
    return static_cast<ContactListItem*>(m_contact.Get());
}

void ContactDetailPanel::SetContact(ContactListItem* record)
{
    if (!record)
        return;
    // Taken before the old reference goes, so showing the same row again never frees it.
    ListItemRef hold(record);
    ShownContact shown;
    {
        // Loaders change a listed row's fields under its list's lock.
        std::optional<SmartListControl::RowLock> lock;
        if (SmartListControl* owner = record->Owner())
            lock.emplace(*owner);
        shown.oid = record->oid;
        shown.firstLine = record->firstLine;
        shown.detailHeader = record->detailHeader;
        shown.detailLines = record->detailLines;
        shown.emails[0] = record->email1;
        shown.emails[1] = record->email2;
        shown.emails[2] = record->email3;
        shown.phones = record->phones;
        shown.smsNumber = record->GetSmsNumber();
        shown.favorite = record->favorite;
    }
    m_contact = std::move(hold);
    m_shown = std::move(shown);

    ApplyTexts();
    LoadPicture();
    m_favoriteStrip->SetShowPictureBackground(m_shown.favorite);
    RebuildRows();
}

void ContactDetailPanel::ApplyTexts()
{
    Header()->SetTitle(m_shown.detailHeader);
    m_detailLines->SetText(m_shown.detailLines);
}

void ContactDetailPanel::LoadPicture()
{
    const int width = m_picture->Bounds().Width();
    const int height = m_picture->GetImageHeight();
    // Before the first layout the box is empty: nothing to decode for.
    if (width <= 0 || height <= 0) {
        m_picture->SetImage(nullptr);
        return;
    }
    std::shared_ptr<ContactStore> store = Store();
    m_picture->SetImage(LoadContactPicture(store.get(), m_shown.oid, width, height));
}

void ContactDetailPanel::RebuildRows()
{
    const WindowHandle window = OwnerWindow();
    ContactListItem* record = Contact();
    // A row's button may be running the click that got here: the old rows
    // (their buttons and actions) are freed only after the current message.
    auto retired = std::make_unique<std::vector<ListItemRef>>();
    {
        SmartListControl::RowLock lock(*m_callButtons);
        for (IListItem* row : m_callButtons->AllItems())
            retired->emplace_back(row);
    }
    m_callButtons->RemoveAllItems();
    if (Window* owner = FindWindowObject(window); owner && owner->IsInMessage() && !retired->empty())
        owner->DeleteAfterMessage(std::move(retired));

    auto sms = std::make_unique<Button>(window, u"sms", std::make_unique<SMSAction>(window, record, m_shown.smsNumber));
    m_callButtons->InsertItem(0, ButtonRow(m_callButtons, std::move(sms)));
    // Each goes on top, so the last phone (the preferred one) ends first.
    for (const PhoneEntry& phone : m_shown.phones) {
        auto call = std::make_unique<Button>(window, u"call." + GetPhoneTypeKey(phone),
            std::make_unique<CallAction>(window, phone.number, m_shown.firstLine));
        call->SetValue(phone.number);
        call->SetLongPressAction(std::make_unique<EditBeforeCallAction>(window, record, phone));
        m_callButtons->InsertItem(0, ButtonRow(m_callButtons, std::move(call)));
    }
    static constexpr std::u16string_view MailNames[] = { u"mail1", u"mail2", u"mail3" };
    for (int i = 0; i < 3; ++i) {
        const std::u16string& address = m_shown.emails[i];
        if (address.empty())
            continue;
        auto mail = std::make_unique<Button>(window, MailNames[i], std::make_unique<MailAction>(window, address, m_shown.firstLine));
        mail->SetValue(address);
        m_callButtons->AddItem(ButtonRow(m_callButtons, std::move(mail)));
    }
    m_callButtons->SetScrollOffset(0);
}

void ContactDetailPanel::Layout(const Rect& reference)
{
    Panel::Layout(reference);
    if (!m_contact)
        return;
    // The header and the label took their "text" settings; the contact's go back.
    if (IsVisible())
        SetContact(Contact());
    else
        ApplyTexts();
}

Rect ContactDetailPanel::OnPointerUp(int x, int y)
{
    const Rect taken = Panel::OnPointerUp(x, y);
    if (taken.right != 0 || !m_contact)
        return taken;
    if (y >= m_callButtons->Bounds().top)
        return taken;
    // Any release counts here, also the end of a drag that began elsewhere.
    if (m_detailLines->Bounds().Contains({ x, y }))
        OpenNote();
    else
        ShowContactMenu();
    return EmptyRect;
}

Rect ContactDetailPanel::OnKey(int virtualKey, char16_t character)
{
    if (virtualKey == LeftArrowKey) {
        ShowContactList(OwnerWindow(), true);
        return { 0, 0, 1, 0 };
    }
    return Panel::OnKey(virtualKey, character);
}

void ContactDetailPanel::OpenNote()
{
    ContactListItem* record = Contact();
    if (!record)
        return;
    auto note = std::make_unique<NotePanel>(OwnerWindow(), u"note");
    note->SetContact(record);
    SimpleDialog::Show(std::move(note));
}

void ContactDetailPanel::ShowContactMenu()
{
    if (!m_contact)
        return;
    BorderPanel::ShowMenu(*this, BuildContactMenu(*this));
}

}
