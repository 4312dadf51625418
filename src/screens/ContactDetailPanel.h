#pragma once

#include "contacts/PhoneEntry.h"
#include "platform/contacts/ContactProperties.h"
#include "toolkit/Panel.h"
#include "toolkit/list/IListItem.h"

#include <memory>
#include <string>
#include <vector>

namespace nimbrel {

class Button;
class ButtonSmartListControl;
class ContactListItem;
class ContactStore;
class Label;
class PictureControl;

// The contact card ("contactdetail"): one contact's picture, favourite
// strip, title and detail lines, the Back/Edit/Note/More bar and, anchored
// at the bottom, a button per phone number (the preferred one on top), an
// "SMS & History" button and a button per e-mail address. A release above the
// buttons that no control takes opens the note dialog (on the detail lines)
// or the contact menu (anywhere else).
//
//   card->SetContact(row);   // on opening, and again after the store changed the contact
//
// The card holds a reference on the row it shows, so the row stays valid when
// the list drops it or the loading thread replaces it; SetContact copies what
// it shows under the list's lock, so the card never reads a row a loader is
// changing. The picture is read from the store at every SetContact.
class ContactDetailPanel : public Panel {
public:
    ContactDetailPanel(WindowHandle ownerWindow, std::u16string_view name);
    ~ContactDetailPanel() override;

    // Shows the record (null changes nothing): title, detail lines, picture,
    // favourite strip and the button rows, scrolled to the top. Button rows
    // of the previous showing are freed after the current message, so one of
    // them may call this from its own click.
    void SetContact(ContactListItem* record);
    // The note dialog for the shown record, over the card.
    void OpenNote();
    // The contact menu, built afresh at each opening.
    void ShowContactMenu();

    // After laying out the children: while the card shows, the whole
    // SetContact again (rows rebuilt, picture re-read); hidden, only the
    // title and the detail lines.
    void Layout(const Rect& reference) override;
    Rect OnPointerUp(int x, int y) override;
    // Left arrow returns to the contact list; other keys go to the children.
    Rect OnKey(int virtualKey, char16_t character) override;

    // The shown record; null before the first SetContact.
    ContactListItem* Contact() const;
    // What the card shows of its record, as copied by SetContact.
    ContactOid ShownOid() const { return m_shown.oid; }
    bool ShowsFavorite() const { return m_shown.favorite; }
    const std::u16string& ShownFirstLine() const { return m_shown.firstLine; }

    ButtonSmartListControl* CallButtons() const { return m_callButtons; }
    Label* DetailLines() const { return m_detailLines; }
    Button* BackButton() const { return m_backButton; }
    PictureControl* Picture() const { return m_picture; }
    PictureControl* FavoriteStrip() const { return m_favoriteStrip; }
    // The store the card reads and writes: the program's.
    static std::shared_ptr<ContactStore> Store();

private:
    // The fields of the record the card shows, copied under the list's lock.
    struct ShownContact {
        ContactOid oid { NoContactOid };
        std::u16string firstLine;
        std::u16string detailHeader;
        std::u16string detailLines;
        std::u16string emails[3];
        std::vector<PhoneEntry> phones;
        PhoneEntry smsNumber;
        bool favorite { false };
    };

    void ApplyTexts();
    void LoadPicture();
    void RebuildRows();

    ListItemRef m_contact;
    ShownContact m_shown;
    // Children, owned by the card or its header.
    ButtonSmartListControl* m_callButtons { nullptr };
    Label* m_detailLines { nullptr };
    Button* m_backButton { nullptr };
    PictureControl* m_picture { nullptr };
    PictureControl* m_favoriteStrip { nullptr };
};

}
