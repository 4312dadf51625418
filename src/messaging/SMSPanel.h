#pragma once

#include "contacts/PhoneEntry.h"
#include "toolkit/Panel.h"
#include "toolkit/list/IListItem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel {

class Button;
class ContactListItem;
class Image;
class Label;
class PictureControl;
class ProgressBar;
class SMSMessage;
class SmsSmartListControl;
class TextInputControl;
struct SmsLoaderLink;

// The timer of the character counter: every 2000 ms while the screen shows.
inline constexpr uintptr_t SmsCounterTimerId = 655555;
inline constexpr uint32_t SmsCounterPeriod = 2000;

// What the conversation screen asks of pages built elsewhere. Each hook may
// be empty; the default is named with it.
struct SmsPanelHooks {
    // "Add as contact...": the add-number dialog for the number. Default: a log line.
    std::function<void(WindowHandle window, const std::u16string& number)> addContact;
    // "Call Number": places a call to the number for the contact's name. Default: a log line.
    std::function<void(WindowHandle window, const std::u16string& number, const std::u16string& name)> call;
    // The contact's picture at the screen's picture size, read on the history
    // loader's thread; null for none. Default: no picture.
    std::function<std::unique_ptr<Image>(const ContactListItem& contact, int width, int height)> loadPicture;
};

// The conversation screen ("smspanel"): one contact's SMS, merged with its
// calls, as bubbles in a bottom-anchored list with the newest at the bottom;
// above them the number the conversation is about, the character counter and
// the contact's picture, below them the compose box and the send button. The
// conversation loads on a thread of its own each time a contact is set; the
// header's back button marks it read and returns to the contact list.
//
// Children, index 0 first: "sms_phonenumber", "sms_character_counter",
// "contactsms", the header (with "backbutton"), "smsprogress" (hidden),
// "addcontactbutton", "sendsmsbutton", "editsms", "editsms.bg", the list "sms".
class SMSPanel : public Panel {
public:
    SMSPanel(WindowHandle ownerWindow, std::u16string_view name);
    // Stops the loader (waiting for it a bounded time); a loader that outlives
    // the screen can no longer reach it.
    ~SMSPanel() override;

    // The ContainerPanel layout; the loader learns the new size.
    void Layout(const Rect& reference) override;
    void OnTransitionStart() override;
    // Names the window, starts or ends editing and the counter timer; the
    // children are not told.
    void OnTransitionEnd() override;
    int Paint(PaintContext& context, const Rect& clip) override;
    // A printable character starts the message (into an empty compose box)
    // and puts the focus into the compose box.
    Rect OnKey(int virtualKey, char16_t character) override;
    // The character counter's timer.
    int OnTimer(uintptr_t timerId) override;
    // "choosephonenumber", "callnumber" and "deleteallsms".
    void AddMenuEntries(MenuNode* root) override;

    // Shows the conversation with a contact about one of its numbers: the list
    // is emptied and loaded anew (the previous load stopped first). The same
    // contact keeps a half-written message. Null changes nothing.
    void SetContact(ContactListItem* contact, PhoneEntry number);
    // Marks every unread bubble that the user did not change by hand read;
    // the contact's unread and new-call counts become 0.
    void MarkConversationRead();
    // Appends a bubble at the end of the conversation and scrolls to it (a new
    // SMS of the contact shown, a sent message).
    void AppendBubble(SMSMessage* bubble);
    // Waits at most the milliseconds for the running loader; true when none runs.
    bool WaitForLoader(uint32_t milliseconds);

    ContactListItem* Contact() const;
    const PhoneEntry& CurrentNumber() const { return m_currentNumber; }
    void SetCurrentNumber(PhoneEntry number) { m_currentNumber = std::move(number); }
    SmsSmartListControl* ConversationList() const { return m_conversationList; }
    TextInputControl* ComposeBox() const { return m_composeBox; }
    Button* SendButton() const { return m_sendButton; }
    Button* AddContactButton() const { return m_addContactButton; }
    Button* BackButton() const { return m_backButton; }
    Label* CounterLabel() const { return m_counterLabel; }
    Label* PhoneNumberLabel() const { return m_phoneNumberLabel; }
    PictureControl* ContactPicture() const { return m_contactPicture; }
    ProgressBar* SendProgress() const { return m_progressBar; }

    void SetHooks(SmsPanelHooks hooks) { m_hooks = std::move(hooks); }
    const SmsPanelHooks& Hooks() const { return m_hooks; }

    // How long SetContact waits for the previous loader.
    static constexpr uint32_t LoaderWaitMilliseconds = 10000;

protected:
    // The counter's text, every SmsCounterPeriod while the screen shows: what
    // is left of the current part and how many parts the compose text needs.
    virtual void RefreshCharacterCounter();

private:
    void StartLoader();
    void ForgetEndedLoaders();
    // The picture a loader left for the contact shown now goes to the picture control.
    void TakeLoadedPicture();
    void SetShown(bool shown);

    ListItemRef m_contact;
    PhoneEntry m_currentNumber;
    // The compose text's length at the counter's last tick; -1 before the first.
    int64_t m_lastCounterLength { -1 };
    SmsPanelHooks m_hooks;

    // Children, owned through the child list.
    Button* m_addContactButton { nullptr };
    Button* m_sendButton { nullptr };
    Button* m_backButton { nullptr };
    Label* m_counterLabel { nullptr };
    Label* m_phoneNumberLabel { nullptr };
    PictureControl* m_contactPicture { nullptr };
    ProgressBar* m_progressBar { nullptr };
    SmsSmartListControl* m_conversationList { nullptr };
    TextInputControl* m_composeBox { nullptr };

    // Shared with the loader threads, which reach the list only through it.
    std::shared_ptr<SmsLoaderLink> m_link;
    struct LoaderThread;
    // The running loader last; before it any that outlived their wait.
    std::vector<std::unique_ptr<LoaderThread>> m_loaders;
};

}
