/*
 * Shows one SMS or call as a bubble in a list and handles its read mark and its deletion.
 * Direction, kind and read state choose the look, so a new read state also calls for a new
 * measurement. Attach breaks the text into lines and works out height and bubble width; Paint then
 * draws from what Attach left. SetRead writes to the store first and only then updates the
 * bubbles, the unread counts of the contacts and the overall count, touching rows under the lock
 * of the list that owns them.
 */
#include "messaging/SMSMessage.h"

#include "contacts/ContactListItem.h"
#include "core/TextRoutines.h"
#include "mapi/MAPIFolder.h"
#include "mapi/MAPIMessage.h"
#include "mapi/MAPIMsgStore.h"
#include "mapi/MAPISession.h"
#include "messaging/SmsActions.h"
#include "messaging/SmsSmartListControl.h"
#include "platform/messaging/MessageSession.h"
#include "platform/text/TextFlags.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactSmartListControl.h"
#include "screens/ContactScreenHost.h"
#include "screens/ContactSmartListControl.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "toolkit/BorderPanel.h"
#include "toolkit/ConfirmDialog.h"
#include "toolkit/MenuNode.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Panel.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace nimbrel {

namespace {

// The widest date and time the info line shows, measured for every bubble.
constexpr std::u16string_view InfoLineSample = u"18/12/1981 18:51:51";

// A conversation list answers through its own Look. Any other list is asked key by key, for
// example "received.read.font". Parts may be missing from the result, so Attach and Paint test
// those they need before use.
BubbleLook LookFor(SmartListControl* list, BubbleStyle style)
{
    if (auto* conversation = dynamic_cast<SmsSmartListControl*>(list))
        return conversation->Look(style);
    // A bubble in another list reads the same keys from that list, uncached.
    BubbleLook look;
    if (!list)
        return look;
    const std::u16string prefix = std::u16string(BubbleStyleName(style)) + u".";
    look.box = list->GetBox(prefix + u"box", -1);
    look.textBox = list->GetBox(prefix + u"text.box", -1);
    look.background = list->GetBackground(prefix + u"background", -1);
    look.font = list->GetFont(prefix + u"font", -1);
    look.infoFont = list->GetFont(prefix + u"info.font", -1);
    look.compress = list->GetInt(prefix + u"compressbubble", -1) == 1;
    return look;
}

// The width of a bubble whose text box holds `content` pixels: the row's
// width less the text box's margins, widened where the margins of the
// narrower bubble take less than they did of the row (a percentage box), at
// most the row's width.
int64_t CompressedWidth(const Box& textBox, int64_t content, int rowWidth)
{
    // With fixed margins of 10 on each side and a row of 300, the text box is 280 wide and the
    // margins come to 20, so content of 100 gives a bubble of 120.
    const int64_t margins = int64_t(rowWidth) - textBox.Resolve(Rect { 0, 100, rowWidth, 200 }).Width();
    int64_t width = std::min<int64_t>(content + margins, rowWidth);
    // Each round adds what the text box still lacks: if a width of 120 leaves only 90 for content
    // of 100, the next try is 130. The limit of four rounds ends the search even for a box that
    // keeps falling short.
    for (int round = 0; round < 4 && width < rowWidth; ++round) {
        const int64_t inner = textBox.Resolve(Rect { 0, 100, static_cast<int>(width), 200 }).Width();
        if (inner >= content)
            break;
        width = std::min<int64_t>(width + content - inner, rowWidth);
    }
    return width;
}

// Runs the change under the lock of the list that holds the contact's row.
template<typename Change>
void ChangeContact(ContactListItem* contact, Change change)
{
    if (!contact)
        return;
    // A contact row that belongs to no list has no lock to take and is changed directly.
    if (SmartListControl* owner = contact->Owner()) {
        SmartListControl::RowLock lock(*owner);
        change(*contact);
    } else {
        change(*contact);
    }
}

// The main contact list orders its SMS view by these counts.
void MainListChanged()
{
    if (ContactContainerPanel* screen = HostMainContactScreen()) {
        if (ContactSmartListControl* list = screen->ContactList())
            list->OnItemsChanged();
    }
}

}

// The read state only chooses among the SMS styles; for a call it is ignored.
BubbleStyle StyleOf(bool sent, bool isCall, bool read)
{
    if (isCall)
        return sent ? BubbleStyle::SentCall : BubbleStyle::ReceivedCall;
    if (sent)
        return read ? BubbleStyle::SentRead : BubbleStyle::SentUnread;
    return read ? BubbleStyle::ReceivedRead : BubbleStyle::ReceivedUnread;
}

// LookFor puts these names in front of its keys, so changing one changes which keys a bubble
// reads. A value outside the enumeration is treated as a sent call.
std::u16string_view BubbleStyleName(BubbleStyle style)
{
    switch (style) {
    case BubbleStyle::ReceivedRead:
        return u"received.read";
    case BubbleStyle::ReceivedUnread:
        return u"received.unread";
    case BubbleStyle::SentRead:
        return u"sent.read";
    case BubbleStyle::SentUnread:
        return u"sent.unread";
    case BubbleStyle::ReceivedCall:
        return u"received.call";
    case BubbleStyle::SentCall:
    default:
        return u"sent.call";
    }
}

std::u16string BubbleInfoLine(FileTime utc)
{
    constexpr std::u16string_view NoDate = u"<nodate>";
    // A time below 2^32 ticks, zero included, counts as not set: 0xFFFFFFFF shifted by 32 bits
    // gives 0, while 0x100000000 gives 1 and goes on.
    if ((static_cast<uint64_t>(utc.ticks) >> 32) == 0)
        return std::u16string(NoDate);
    // The date of the local time; the time of day converts the UTC time itself.
    std::optional<FileTime> local = UtcToLocalFileTime(utc);
    if (!local)
        return std::u16string(NoDate);
    std::u16string date = FormatDate(*local);
    std::u16string time = FormatTime(utc);
    if (date.empty() || time.empty())
        return std::u16string(NoDate);
    return date + u" " + time;
}

// Text, read state and time are copied out of the message, which is not kept. The entry row is
// kept, because SetRead and DeleteFromStore find the stored message again by its id.
SMSMessage::SMSMessage(SmartListControl* list, ContactListItem* contact, MAPIMessage& message, const MAPIRow& entry, bool sent)
    : IListItem(nullptr)
    , m_text(message.GetSubject())
    , m_sent(sent)
    , m_read(message.IsRead())
    , m_contact(contact)
    , m_entry(entry)
{
    SetOwner(list);
    // A height of -1 means not measured yet; Attach reuses only a height of zero or more.
    SetHeight(-1);
    // The unbroken text is kept apart because Attach overwrites m_text with the broken lines, and
    // each new width has to start from the original.
    m_unwrappedText = m_text;
    FileTime time;
    if (message.GetTime(time))
        m_time = time;
}

SMSMessage::SMSMessage(SmartListControl* list)
    : IListItem(nullptr)
{
    SetOwner(list);
    SetHeight(-1);
}

SMSMessage::~SMSMessage() = default;

ContactListItem* SMSMessage::Contact() const
{
    // The cast is unchecked, so m_contact must refer to nothing but a ContactListItem.
    return static_cast<ContactListItem*>(m_contact.Get());
}

void SMSMessage::SetText(std::u16string text)
{
    // The copy has to come before the move, which gives the contents of the argument away.
    m_unwrappedText = text;
    m_text = std::move(text);
    MarkForMeasure();
}

// Either of the two values alone defeats the reuse test in Attach, so the next call measures
// again.
void SMSMessage::MarkForMeasure()
{
    m_measuredWidth = -1;
    SetHeight(-1);
    if (auto* conversation = dynamic_cast<SmsSmartListControl*>(Owner()))
        conversation->MarkMeasurePending();
}

int SMSMessage::Attach(SmartListControl* list, const Rect& rowArea)
{
    if (!Owner())
        SetOwner(list);
    // The line breaks depend on the width, so a row already measured at this width is answered
    // without touching the fonts.
    if (rowArea.Width() == m_measuredWidth && Height() >= 0)
        return Height();
    const BubbleLook look = LookFor(Owner(), StyleOf(m_sent, m_isCall, m_read));
    if (!look.textBox || !look.font || !look.infoFont) {
        // Without these parts of the look the row takes up no height, and this width is not
        // recorded as measured.
        SetHeight(0);
        return 0;
    }
    const Rect textBox = look.textBox->Resolve(Rect { rowArea.left, 100, rowArea.right, 200 });
    const Rect start { textBox.left, rowArea.top, textBox.right, rowArea.bottom };
    // The line is made only while it is empty, so m_time must be set before the first measurement.
    if (m_infoLine.empty())
        m_infoLine = BubbleInfoLine(m_time);

    // The lines are broken once, here, with the font the bubble paints with;
    // the text box it paints into is at least as wide as the widest of them,
    // which keeps every line as it is.
    auto measure = [&](const Font& font, std::u16string_view text) {
        Rect measured = start;
        font.MeasureText(font.WrapText(text, textBox.Width()), measured);
        return measured;
    };
    m_text = look.font->WrapText(m_unwrappedText, textBox.Width());
    Rect measured = start;
    look.font->MeasureText(m_text, measured);
    // Every bubble is at least as wide as the widest date and time.
    const Rect sample = measure(*look.infoFont, InfoLineSample);
    const Rect info = measure(*look.infoFont, m_infoLine);

    const int64_t height = int64_t(measured.Height()) + std::max(info.Height(), sample.Height()) + (100 - textBox.Height());
    // The sum is made in 64 bits and capped at a quarter of the int range, which leaves room to
    // add a few such heights as int.
    SetHeight(static_cast<int>(std::clamp<int64_t>(height, 0, INT32_MAX / 4)));
    // The 10 extra pixels go to the info line alone: an info line of 120, a sample of 130 and text
    // of 90 give 140.
    const int64_t content = std::max<int64_t>(int64_t(std::max(info.Width(), sample.Width())) + 10, measured.Width());
    m_bubbleWidth = static_cast<int>(std::clamp<int64_t>(CompressedWidth(*look.textBox, content, rowArea.Width()), 0, INT32_MAX / 4));
    // Recording the width is what lets the next call at this width return early.
    m_measuredWidth = rowArea.Width();
    return Height();
}

int SMSMessage::Paint(PaintContext& context, const Rect& row, const Rect& clip, bool)
{
    const BubbleLook look = LookFor(Owner(), StyleOf(m_sent, m_isCall, m_read));
    // The outer box and the background are needed only for painting, so Attach does not ask for
    // them. The result is 0 when nothing was drawn and 1 otherwise.
    if (!look.box || !look.textBox || !look.background || !look.font || !look.infoFont)
        return 0;
    Rect area = row;
    if (look.compress && m_bubbleWidth >= 0) {
        // Sent bubbles keep to the right edge, received ones to the left.
        if (m_sent)
            area.left = std::max(area.left, area.right - m_bubbleWidth);
        else
            area.right = std::min(area.right, area.left + m_bubbleWidth);
    }
    const Rect box = look.box->Resolve(area);
    const Rect textBox = look.textBox->Resolve(area);
    DrawTarget target = context.target;
    target.IntersectClip(clip);
    look.background->Paint(target, box, clip);
    // Breaking words as the measurement did keeps a line inside the box even
    // where the two disagree.
    constexpr uint32_t Breaking = TextFlags::WordBreak | TextFlags::EditControl;
    Rect textRect = textBox;
    look.font->DrawText(target, m_text, textRect, Breaking);
    // Both texts are given the same box; the height set by Attach has room for one above the
    // other.
    Rect infoRect = textBox;
    look.infoFont->DrawText(target, m_infoLine, infoRect, TextFlags::Bottom | Breaking);
    return 1;
}

void SMSMessage::OnClick(SmartListControl* list, int, int)
{
    auto* conversation = dynamic_cast<SmsSmartListControl*>(list);
    // Calls get no menu, as they can be neither marked as read nor deleted from the store here.
    if (m_isCall || !conversation)
        return;
    Panel* panel = conversation->OwnerPanel();
    if (!panel)
        return;
    auto root = std::make_unique<MenuNode>(u"base");
    // The entry names the state the click leads to, so a read bubble offers to become unread.
    root->Add(m_read ? u"markasunread" : u"markasread", std::make_unique<SmsToggleReadAction>(this, conversation));
    root->Add(u"deletesms", std::make_unique<SmsDeleteAction>(conversation));
    root->Add(u"deleteallsms", std::make_unique<ConfirmAction>(panel, u"delete.all.sms", std::make_unique<SmsDeleteAllAction>(conversation)));
    root->Add(u"resend", std::make_unique<SmsResendAction>(conversation));
    root->Add(u"cancel");
    BorderPanel::ShowMenu(*panel, std::move(root));
}

char16_t SMSMessage::GetIndexLetter()
{
    // front() needs at least one character, so an empty text answers with a space.
    return m_text.empty() ? u' ' : m_text.front();
}

void SMSMessage::SetRead(bool read)
{
    // A single bubble takes the batch path too, so store and counts are handled in one place.
    SMSMessage* const self[] = { this };
    SetRead(self, read);
}

// Works in three steps: pick the bubbles that would change, store the change in one batch, then
// update rows and counts for those that were stored. If the logon or the batch fails, m_read and
// the counts stay as they were. No row lock is taken across the work on the store.
void SMSMessage::SetRead(std::span<SMSMessage* const> bubbles, bool read)
{
    std::vector<SMSMessage*> changing;
    for (SMSMessage* bubble : bubbles) {
        if (!bubble)
            continue;
        // The lock lasts for one round only, so locks of different lists are not held together
        // here.
        std::optional<SmartListControl::RowLock> lock;
        if (SmartListControl* list = bubble->Owner())
            lock.emplace(*list);
        if (read == bubble->m_read || bubble->m_isCall)
            continue;
        bubble->m_changedByHand = true;
        bubble->m_measuredWidth = -1;
        changing.push_back(bubble);
    }
    if (changing.empty())
        return;
    std::unique_ptr<MessageSession> session;
    if (!MapiLogon(session))
        return;
    // A new logon and commit per message made marking a long conversation
    // take seconds; one transaction also leaves no half-marked batch behind.
    std::vector<SMSMessage*> changed;
    const HResult stored = session->RunBatch([&] {
        // Starting from an empty list keeps a bubble from being entered twice should the batch run
        // again.
        changed.clear();
        for (SMSMessage* bubble : changing) {
            std::unique_ptr<MAPIMessage> message = OpenMessageByEntryId(session.get(), bubble->m_entry);
            // A message that can no longer be opened is passed over, and its bubble keeps its old
            // state; a refused change, in contrast, stops the batch.
            if (!message)
                continue;
            if (!message->SetRead(read))
                return false;
            changed.push_back(bubble);
        }
        return true;
    });
    if (stored < 0)
        return;

    std::vector<std::pair<ContactListItem*, int>> deltas;
    int total = 0;
    for (SMSMessage* bubble : changed) {
        {
            SmartListControl* list = bubble->Owner();
            std::optional<SmartListControl::RowLock> lock;
            if (list)
                lock.emplace(*list);
            bubble->m_read = read;
            bubble->MarkForMeasure();
            if (list)
                list->MarkContentHeightStale();
        }
        // Only received messages with a contact enter the unread counts, the overall count
        // included.
        if (!bubble->Contact() || bubble->m_sent)
            continue;
        // Changes are summed per contact, so each contact row is updated once: three received
        // bubbles of one contact marked as read make a single change of -3.
        auto found = std::find_if(deltas.begin(), deltas.end(), [&](const auto& entry) { return entry.first == bubble->Contact(); });
        if (found == deltas.end())
            found = deltas.insert(deltas.end(), { bubble->Contact(), 0 });
        found->second += read ? -1 : 1;
        total += read ? -1 : 1;
    }
    for (const auto& [contact, delta] : deltas) {
        // The count stops at zero: 2 unread with a change of -3 gives 0.
        ChangeContact(contact, [change = delta](ContactListItem& row) { row.SetUnreadCount(std::max(0, row.UnreadCount() + change)); });
    }
    if (total != 0)
        HostAdjustUnreadSmsCount(total);
    if (!changed.empty())
        MainListChanged();
}

// True only when the stored message was deleted. The bubble itself is not taken out of its list
// here.
bool SMSMessage::DeleteFromStore()
{
    if (m_isCall)
        return false;
    std::unique_ptr<MessageSession> session;
    if (!MapiLogon(session))
        return false;
    std::unique_ptr<MAPIMsgStore> store = OpenMsgStoreByName(session.get(), u"SMS");
    if (!store)
        return false;
    // Marking it as read takes the message out of the unread counts, which the deletion below does
    // not adjust. This has to come first, because SetRead opens the stored message.
    if (!m_read)
        SetRead(true);
    // The folder must be the one that holds the message, since DeleteMessage finds only messages
    // of its own folder.
    std::unique_ptr<MAPIFolder> folder = store->OpenFolder(m_sent ? tags::SentMailEntryId : tags::InboxEntryId);
    if (!folder || !folder->DeleteMessage(m_entry))
        return false;
    // Deleting a sent message leaves the contact's SMS count alone; for a received one it drops by
    // one, but not below zero.
    if (!m_sent && Contact()) {
        ChangeContact(Contact(), [](ContactListItem& contact) { contact.SetSmsCount(std::max(0, contact.SmsCount() - 1)); });
        MainListChanged();
    }
    return true;
}

}
