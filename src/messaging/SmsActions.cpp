/*
 * Carries out the commands of a conversation through its list of bubbles, its panel or the hooks
 * the panel carries. Deleting or resending one bubble looks it up when the command runs, as rows
 * can come and go after the press, and keeps a reference to it while it is used. Commands that
 * change the list or a bubble then ask for a repaint. A missing panel or pressed bubble ends a
 * command without effect.
 */
#include "messaging/SmsActions.h"

#include "contacts/ContactListItem.h"
#include "contacts/SmsContactListItem.h"
#include "core/DiagnosticLog.h"
#include "messaging/SMSMessage.h"
#include "messaging/SMSPanel.h"
#include "messaging/SmsSmartListControl.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactScreenHost.h"
#include "toolkit/TextInputControl.h"
#include "toolkit/Window.h"

#include <vector>

namespace nimbrel {

namespace {

// The bubble under the list's last press while the list still holds it, with a reference.
ListItemRef PressedBubble(SmsSmartListControl* list)
{
    if (!list)
        return {};
    // Held until the reference is made, so the check and the reference see the same rows.
    SmartListControl::RowLock lock(*list);
    auto* bubble = dynamic_cast<SMSMessage*>(list->PressedItem());
    if (!bubble || list->GetVisibleIndexOf(bubble) < 0)
        return {};
    return ListItemRef(bubble);
}

}

SmsToggleReadAction::SmsToggleReadAction(SMSMessage* message, SmsSmartListControl* list)
    : m_message(message)
    , m_list(list)
{
}

void SmsToggleReadAction::Execute(intptr_t, intptr_t, intptr_t)
{
    auto* bubble = static_cast<SMSMessage*>(m_message.Get());
    if (!bubble)
        return;
    bubble->SetRead(!bubble->IsRead());
    // Without a list the read state still changes; only the filter reset and the repaint are left
    // out.
    if (m_list) {
        m_list->ClearFilter();
        InvalidateRect(m_list->OwnerWindow(), nullptr);
    }
}

void SmsDeleteAction::Execute(intptr_t, intptr_t, intptr_t)
{
    ListItemRef row = PressedBubble(m_list);
    // A null list gives an empty `row`, so the list is only used when there is one. A row the list
    // does not remove keeps its stored message.
    if (!row || !m_list->RemoveItem(row.Get()))
        return;
    // The list has let go; `row` holds the last reference and frees the bubble.
    static_cast<SMSMessage*>(row.Get())->DeleteFromStore();
    InvalidateRect(m_list->OwnerWindow(), nullptr);
}

void SmsResendAction::Execute(intptr_t, intptr_t, intptr_t)
{
    ListItemRef row = PressedBubble(m_list);
    if (!row)
        return;
    auto* panel = dynamic_cast<SMSPanel*>(m_list->OwnerPanel());
    if (panel && panel->ComposeBox())
        panel->ComposeBox()->SetText(static_cast<SMSMessage*>(row.Get())->UnwrappedText());
}

void SmsDeleteAllAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (!m_list)
        return;
    std::vector<ListItemRef> rows;
    {
        // The references are copied under the lock and keep the bubbles alive, so the slower store
        // work below runs without blocking the list.
        SmartListControl::RowLock lock(*m_list);
        for (IListItem* row : m_list->AllItems())
            rows.emplace_back(row);
    }
    // The loaded bubbles are what the conversation shows, and what goes.
    for (const ListItemRef& row : rows) {
        if (auto* bubble = dynamic_cast<SMSMessage*>(row.Get()))
            bubble->DeleteFromStore();
    }
    m_list->RemoveAllItems();
    InvalidateRect(m_list->OwnerWindow(), nullptr);
}

void SimpleMoveToBackAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (!m_panel)
        return;
    m_panel->MarkConversationRead();
    ShowContactList(GetMainWindowHandle(), true);
}

void MoveToContactDetailAction::Execute(intptr_t, intptr_t, intptr_t)
{
    ContactListItem* contact = m_panel ? m_panel->Contact() : nullptr;
    // The row's type is the test: an `SmsContactListItem` stands for a sender who is no contact
    // and has no card.
    if (!contact || dynamic_cast<SmsContactListItem*>(contact))
        return;
    OpenContactDetail(m_panel->OwnerWindow(), contact);
}

void AddSmsContactAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (!m_panel)
        return;
    const std::u16string& number = m_panel->CurrentNumber().number;
    if (m_panel->Hooks().addContact)
        m_panel->Hooks().addContact(GetMainWindowHandle(), number);
    else
        LogMessage(u"The add-number dialog is not available yet.");
}

void ChangeCurrentPhoneNumberAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (!m_panel)
        return;
    m_panel->SetCurrentNumber(m_entry);
    InvalidateRect(GetMainWindowHandle(), nullptr);
}

void SmsCallNumberAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (!m_panel)
        return;
    // Number and name were fixed when the action was made, so a later change of the panel's
    // current number does not redirect this call.
    if (m_panel->Hooks().call)
        m_panel->Hooks().call(GetMainWindowHandle(), m_number, m_name);
    else
        LogMessage(u"Placing calls is not available yet.");
}

}
