/*
 * Drives a conversation screen whose rows and picture come from background threads. SetContact
 * raises the generation in the shared link, empties the list and starts a loader carrying that
 * generation; Paint later collects the picture left in the link. The link is shared ownership
 * guarded by its mutex, so a loader may outlast the contact it was started for, or the screen
 * itself. Contact rows are read and changed under the lock of the list that owns them, if one
 * does. A timer refreshes the character counter while the screen is up.
 */
#include "messaging/SMSPanel.h"

#include "contacts/ContactListItem.h"
#include "contacts/PhoneRules.h"
#include "contacts/SmsContactListItem.h"
#include "graphics/Image.h"
#include "messaging/SendSMSAction.h"
#include "messaging/SmsActions.h"
#include "messaging/SmsHistoryLoaderThread.h"
#include "messaging/SmsSending.h"
#include "messaging/SmsSmartListControl.h"
#include "platform/window/Display.h"
#include "platform/window/WindowSystem.h"
#include "toolkit/Button.h"
#include "toolkit/ConfirmDialog.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/Label.h"
#include "toolkit/MenuNode.h"
#include "toolkit/PictureControl.h"
#include "toolkit/ProgressBar.h"
#include "toolkit/SoftInputPanel.h"
#include "toolkit/TextInputControl.h"
#include "toolkit/Window.h"

#include <thread>

namespace nimbrel {

namespace {

// How long the screen's destruction waits for a loader that still runs.
constexpr uint32_t ExitWaitMilliseconds = 2000;

// A UTF-16 unit the user can type into a message: anything but the control
// characters and lone surrogate halves.
bool IsPrintable(char16_t c)
{
    // Each call sees one unit, so a surrogate can never be judged as part of a pair and the whole
    // range D800 to DFFF is refused. 0x41 and 0xA0 pass; 0x1F, 0x7F and 0x85 do not.
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !(c >= 0xD800 && c <= 0xDFFF);
}

// Runs the callback under the row lock of the contact's list, or without a lock when no list owns
// the row. The plain auto return type hands the result back by value, so a string read from the
// row is copied before the lock is released.
template<typename Read>
auto ReadContact(const ContactListItem& contact, Read read)
{
    if (SmartListControl* owner = contact.Owner()) {
        SmartListControl::RowLock lock(*owner);
        return read(contact);
    }
    return read(contact);
}

}

// Pairs a thread with the request it works on. Destroying a std::thread that is still joinable
// ends the process, so the destructor must either join or detach. It joins only after the request
// reports done, which keeps the wait to the thread's last few steps.
struct SMSPanel::LoaderThread {
    std::shared_ptr<SmsHistoryLoadRequest> request;
    std::thread thread;

    // Joins a thread that has ended, lets go of one that has not.
    ~LoaderThread()
    {
        if (!thread.joinable())
            return;
        if (request->WaitDone(0))
            thread.join();
        else
            thread.detach();
    }
};

// Each front insertion pushes the earlier ones back, so the controls are created in reverse:
// picture, counter, number end up as number, counter, picture, then the header. The raw pointers
// stay usable because the child list keeps the controls.
SMSPanel::SMSPanel(WindowHandle ownerWindow, std::u16string_view name)
    : Panel(ownerWindow, name)
    , m_link(std::make_shared<SmsLoaderLink>())
{
    // The header is child 0 of a panel; the three controls above it go in front.
    auto picture = std::make_unique<PictureControl>(ownerWindow, u"contactsms");
    picture->SetType(u"image");
    picture->SetContext(name);
    picture->SetClickAction(std::make_unique<MoveToContactDetailAction>(this));
    m_contactPicture = static_cast<PictureControl*>(InsertChildFront(std::move(picture)));
    auto counter = std::make_unique<Label>(ownerWindow, u"sms_character_counter");
    counter->SetContext(name);
    m_counterLabel = static_cast<Label*>(InsertChildFront(std::move(counter)));
    auto number = std::make_unique<Label>(ownerWindow, u"sms_phonenumber");
    number->SetContext(name);
    m_phoneNumberLabel = static_cast<Label*>(InsertChildFront(std::move(number)));

    auto back = std::make_unique<Button>(ownerWindow, u"backbutton", std::make_unique<SimpleMoveToBackAction>(this));
    back->SetType(u"headerbutton");
    m_backButton = static_cast<Button*>(Header()->AddChild(std::move(back)));

    auto progress = std::make_unique<ProgressBar>(ownerWindow, u"smsprogress");
    progress->SetVisible(false);
    m_progressBar = static_cast<ProgressBar*>(AddChild(std::move(progress)));
    m_addContactButton = static_cast<Button*>(
        AddChild(std::make_unique<Button>(ownerWindow, u"addcontactbutton", std::make_unique<AddSmsContactAction>(this))));
    // Sending answers a long press only.
    m_sendButton = static_cast<Button*>(AddChild(std::make_unique<Button>(ownerWindow, u"sendsmsbutton")));
    m_sendButton->SetLongPressAction(std::make_unique<SendSMSAction>(this));
    m_composeBox = static_cast<TextInputControl*>(AddChild(std::make_unique<TextInputControl>(ownerWindow, u"editsms")));
    AddChild(std::make_unique<Label>(ownerWindow, u"editsms.bg"));
    auto list = std::make_unique<SmsSmartListControl>(this, ownerWindow, u"sms");
    m_conversationList = static_cast<SmsSmartListControl*>(AddChild(std::move(list)));

    // Set without the mutex, since no loader exists yet to read the link.
    m_link->list = m_conversationList;
    m_link->window = ownerWindow;
}

// The list pointer is cleared under the mutex before anything else, while the child controls still
// exist, since they are destroyed only after this body. The wait applies to one loader at a time,
// so two that do not end can hold up destruction for 4000 ms. Clearing the vector then joins the
// ended threads and detaches the rest.
SMSPanel::~SMSPanel()
{
    {
        std::lock_guard lock(m_link->mutex);
        m_link->list = nullptr;
        m_link->picture.reset();
    }
    for (auto& loader : m_loaders) {
        loader->request->stopRequested = true;
        loader->request->WaitDone(ExitWaitMilliseconds);
    }
    m_loaders.clear();
    KillTimer(OwnerWindow(), SmsCounterTimerId);
}

ContactListItem* SMSPanel::Contact() const
{
    return static_cast<ContactListItem*>(m_contact.Get());
}

void SMSPanel::SetShown(bool shown)
{
    std::lock_guard lock(m_link->mutex);
    m_link->shown = shown;
    m_link->panelBounds = Bounds();
}

void SMSPanel::SetContact(ContactListItem* contact, PhoneEntry number)
{
    if (!contact)
        return;
    // Must run before m_contact is replaced below, or the comparison would always find the same
    // contact and the old draft would stay.
    if (contact != Contact())
        m_composeBox->SetText(u"");
    m_currentNumber = std::move(number);
    m_contact = ListItemRef(contact);

    // From here on no earlier loader adds a row: the list is this contact's.
    {
        std::lock_guard lock(m_link->mutex);
        ++m_link->generation;
        m_link->shown = true;
        m_link->panelBounds = Bounds();
        m_link->picture.reset();
    }
    m_conversationList->RemoveAllItems();
    m_conversationList->SetScrollOffset(ScrollToEndOffset);
    m_conversationList->SetLoading(true);

    // Only the newest loader is stopped and waited for; older ones were told to stop when they
    // were replaced. This blocks the calling thread for up to LoaderWaitMilliseconds. After a
    // timeout the old loader stays in the vector and the new one starts beside it.
    if (!m_loaders.empty()) {
        LoaderThread& running = *m_loaders.back();
        running.request->stopRequested = true;
        running.request->WaitDone(LoaderWaitMilliseconds);
    }
    ForgetEndedLoaders();

    // The old picture goes at once, so the control stays empty until a paint finds one for the new
    // generation.
    m_contactPicture->SetImage(nullptr);
    StartLoader();

    // The button shows only for an SmsContactListItem row that has no contact id and a non-empty
    // second line.
    const bool unknownSender = ReadContact(*contact, [](const ContactListItem& row) {
        return dynamic_cast<const SmsContactListItem*>(&row) && row.oid == NoContactOid && !row.secondLine.empty();
    });
    m_addContactButton->SetVisible(unknownSender);
}

// Collects what the load needs on the calling thread, so the worker does not have to ask the
// panel. The hook is copied, so a later SetHooks affects only later loads, and the request holds
// its own reference to the contact.
void SMSPanel::StartLoader()
{
    auto request = std::make_shared<SmsHistoryLoadRequest>();
    request->link = m_link;
    request->contact = m_contact;
    {
        std::lock_guard lock(m_link->mutex);
        request->generation = m_link->generation;
    }
    request->settings = ReadSmsHistorySettings(*Contact());
    request->pictureSize = { m_contactPicture->Bounds().Width(), m_contactPicture->GetImageHeight() };
    request->loadPicture = m_hooks.loadPicture;
    auto loader = std::make_unique<LoaderThread>();
    loader->request = request;
    // A scripted run takes its next step once the conversation is on the screen.
    auto hold = std::make_shared<ScriptHold>();
    // The lambda is mutable because it resets its captured copy of the hold. The local copy goes
    // when StartLoader returns, so the hold ends once both are gone, normally when the load
    // function has returned.
    loader->thread = std::thread([request, hold]() mutable {
        SmsHistoryLoaderThread(request);
        hold.reset();
    });
    m_loaders.push_back(std::move(loader));
}

// Erasing an entry runs its destructor, which joins because the request is already done. Loaders
// still running keep their place and order, so the newest remains last.
void SMSPanel::ForgetEndedLoaders()
{
    std::erase_if(m_loaders, [](const std::unique_ptr<LoaderThread>& loader) { return loader->request->WaitDone(0); });
}

// Judges by the newest loader alone; an older one that is still running does not change the
// result.
bool SMSPanel::WaitForLoader(uint32_t milliseconds)
{
    if (m_loaders.empty())
        return true;
    const bool ended = m_loaders.back()->request->WaitDone(milliseconds);
    if (ended)
        ForgetEndedLoaders();
    return ended;
}

void SMSPanel::MarkConversationRead()
{
    // References rather than bare pointers, so the bubbles stay alive after the lock is released
    // and until the store work is finished.
    std::vector<ListItemRef> unread;
    {
        SmartListControl::RowLock lock(*m_conversationList);
        for (IListItem* row : m_conversationList->AllItems()) {
            auto* bubble = dynamic_cast<SMSMessage*>(row);
            if (bubble && !bubble->IsRead() && !bubble->ChangedByHand())
                unread.emplace_back(bubble);
        }
    }
    // Store work happens outside the list's lock.
    std::vector<SMSMessage*> bubbles;
    bubbles.reserve(unread.size());
    for (const ListItemRef& row : unread)
        bubbles.push_back(static_cast<SMSMessage*>(row.Get()));
    SMSMessage::SetRead(bubbles, true);
    // Comes after SetRead, which adjusts the counts itself, so the zero is the final value.
    // Bubbles skipped because the user changed them by hand are not counted either.
    if (ContactListItem* contact = Contact()) {
        auto clear = [](ContactListItem& row) {
            row.SetUnreadCount(0);
            row.newCallCount = 0;
        };
        if (SmartListControl* owner = contact->Owner()) {
            SmartListControl::RowLock lock(*owner);
            clear(*contact);
        } else {
            clear(*contact);
        }
    }
}

// Takes the bubble over: it is either added to the list or disposed of, so a caller must not rely
// on it afterwards. Its entry and time must be set beforehand, as the duplicate check and the
// list's order use them.
void SMSPanel::AppendBubble(SMSMessage* bubble)
{
    if (!bubble)
        return;
    // A message the loader brought in already is not shown twice.
    if (m_conversationList->HoldsMessage(bubble->Entry())) {
        bubble->Dispose();
        return;
    }
    m_conversationList->AddItem(bubble);
    m_conversationList->SetScrollOffset(ScrollToEndOffset);
    Invalidate(m_conversationList->Bounds());
}

void SMSPanel::Layout(const Rect& reference)
{
    Panel::Layout(reference);
    // The loader keeps a short conversation at the bottom by the panel's height.
    std::lock_guard lock(m_link->mutex);
    // Read after the base layout, so the link receives the new bounds and not the previous ones.
    m_link->panelBounds = Bounds();
}

void SMSPanel::OnTransitionStart()
{
    SetShown(IsVisible());
    if (IsVisible() && !m_composeBox->IsEditVisible()) {
        if (Window* window = FindWindowObject(OwnerWindow()))
            RestoreSip(window);
    }
    if (!IsVisible())
        KillTimer(OwnerWindow(), SmsCounterTimerId);
    ContainerPanel::OnTransitionStart();
}

void SMSPanel::OnTransitionEnd()
{
    SetShown(IsVisible());
    if (IsVisible())
        SetWindowText(OwnerWindow(), Header()->Title());
    m_composeBox->SetEditing(IsVisible());
    if (IsVisible())
        SetTimer(OwnerWindow(), SmsCounterTimerId, SmsCounterPeriod);
    else
        KillTimer(OwnerWindow(), SmsCounterTimerId);
}

// Moves the picture out under the mutex and sets it after unlocking, so later paints find nothing
// to do. The generation check covers a loader that delivers late: a picture of generation 4 is
// left alone once SetContact has moved on to 5.
void SMSPanel::TakeLoadedPicture()
{
    std::unique_ptr<Image> picture;
    {
        std::lock_guard lock(m_link->mutex);
        m_link->panelBounds = Bounds();
        if (m_link->picture && m_link->pictureGeneration == m_link->generation)
            picture = std::move(m_link->picture);
    }
    if (picture)
        m_contactPicture->SetImage(std::move(picture));
}

// Number and title are fetched again at every paint, so SetCurrentNumber needs no label update of
// its own, but the change shows only at the next paint. Without a contact the title stays as it
// was.
int SMSPanel::Paint(PaintContext& context, const Rect& clip)
{
    TakeLoadedPicture();
    m_phoneNumberLabel->SetText(FormatPhoneButtonText(m_currentNumber));
    if (ContactListItem* contact = Contact())
        Header()->SetTitle(ReadContact(*contact, [](const ContactListItem& row) { return row.detailHeader; }));
    return Panel::Paint(context, clip);
}

// Typing "H" into an empty box makes its text "H" and opens the edit. When the box already holds
// text, the character is not inserted here; the edit is only opened. The key goes on to the base
// class in either case.
Rect SMSPanel::OnKey(int virtualKey, char16_t character)
{
    if (virtualKey == 0 && IsPrintable(character)) {
        if (m_composeBox->GetText().empty())
            m_composeBox->SetText(std::u16string(1, character));
        // Later characters go straight to the compose box's edit window.
        m_composeBox->BeginEdit();
    }
    return ContainerPanel::OnKey(virtualKey, character);
}

int SMSPanel::OnTimer(uintptr_t timerId)
{
    if (timerId == SmsCounterTimerId) {
        RefreshCharacterCounter();
        return 1;
    }
    return ContainerPanel::OnTimer(timerId);
}

void SMSPanel::RefreshCharacterCounter()
{
    const std::u16string text = m_composeBox->GetText();
    m_counterLabel->SetText(SmsCounterText(text));
    // The label is set at every tick, repainted only when the length changed.
    const auto length = static_cast<int64_t>(text.size());
    // The initial -1 differs from any real length, so the first tick repaints even for an empty
    // text. Changing "abc" to "abd" between ticks does not cause a repaint.
    if (length != m_lastCounterLength)
        Invalidate(m_counterLabel->Bounds());
    m_lastCounterLength = length;
}

void SMSPanel::AddMenuEntries(MenuNode* root)
{
    if (!root)
        return;
    // Copied under the row lock, so the menu is built and its actions keep their values without
    // holding it. With no contact both submenus are still added, but empty.
    std::vector<PhoneEntry> phones;
    std::u16string name;
    if (ContactListItem* contact = Contact()) {
        ReadContact(*contact, [&](const ContactListItem& row) {
            phones = row.phones;
            name = row.firstLine;
            return 0;
        });
    }
    MenuNode* choose = root->Add(u"choosephonenumber");
    MenuNode* call = root->Add(u"callnumber");
    for (const PhoneEntry& entry : phones) {
        const std::u16string label = FormatPhoneButtonText(entry);
        choose->AddLiteral(label, std::make_unique<ChangeCurrentPhoneNumberAction>(entry, this));
        call->AddLiteral(label, std::make_unique<SmsCallNumberAction>(this, entry.number, name));
    }
    // The delete action is wrapped in a confirmation, and it receives the list itself rather than
    // the contact.
    root->Add(u"deleteallsms", std::make_unique<ConfirmAction>(this, u"delete.all.sms", std::make_unique<SmsDeleteAllAction>(m_conversationList)));
}

}
