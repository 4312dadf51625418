/*
 * Lets the user give the contact on a card a picture or take it away. The card's current image
 * picks the path: with one, a confirmation leads to the removal action; without one, the picker
 * lists the picture folder and hands the chosen path to the storing function. Both changes reach
 * the store before the row or the card, and the fade comes last. The card is held by reference, so
 * it must outlive the actions and an open picker.
 */
#include "screens/ContactPictureActions.h"

#include "contacts/ContactListItem.h"
#include "contacts/ContactPicture.h"
#include "core/DiagnosticLog.h"
#include "core/TextRoutines.h"
#include "graphics/Image.h"
#include "platform/contacts/ContactStore.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"
#include "platform/files/UserFiles.h"
#include "screens/ContactDetailPanel.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/ConfirmDialog.h"
#include "toolkit/PictureControl.h"
#include "toolkit/animation/ScreenTransitions.h"
#include "toolkit/list/SimpleItem.h"
#include "toolkit/list/SmartListControl.h"

namespace nimbrel {

namespace {

constexpr std::u16string_view DefaultPictureExtensions = u"jpg,jpeg,png,bmp,gif";

char16_t AsciiLower(char16_t c)
{
    // Characters outside A to Z pass unchanged; u'G' becomes 71 - 65 + 97 = 103, which is u'g'.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string AsciiLower(std::u16string_view text)
{
    std::u16string lower(text);
    for (char16_t& c : lower)
        c = AsciiLower(c);
    return lower;
}

}

std::string PictureFolder()
{
    std::u16string folder = GetUserSettings().Get(u"picture_folder", u"");
    if (!folder.empty())
        return ToUtf8(folder);
    return UserPicturesFolder();
}

std::vector<std::u16string> PictureExtensions()
{
    std::u16string text = GetSettingsStore().GetText({}, u"folderlist", u"picture", u"file.extensions");
    if (text.empty())
        text = DefaultPictureExtensions;
    std::vector<std::u16string> pieces;
    SplitString(text, u",", pieces);
    std::vector<std::u16string> extensions;
    // Patterns work as well as bare extensions: " *.JPG" loses the space, the star and the dot and
    // is stored as "jpg". A piece with nothing left, as between two commas, is dropped.
    for (std::u16string_view piece : pieces) {
        while (!piece.empty() && (IsWhiteSpace(piece.front()) || piece.front() == u'*' || piece.front() == u'.'))
            piece.remove_prefix(1);
        while (!piece.empty() && IsWhiteSpace(piece.back()))
            piece.remove_suffix(1);
        if (!piece.empty())
            extensions.push_back(AsciiLower(piece));
    }
    return extensions;
}

std::vector<std::u16string> ListPictureFiles(const std::string& folder, const std::vector<std::u16string>& extensions)
{
    std::vector<std::u16string> pictures;
    if (folder.empty())
        return pictures;
    // Regular files only: a pipe or a device in the folder is never offered.
    for (std::u16string& name : ListFiles(FromLinuxPath(folder))) {
        // The last dot counts, so "trip.old.PNG" gives "png". A name ending in a dot gives an
        // empty extension, which PictureExtensions never supplies.
        const size_t dot = name.rfind(u'.');
        if (dot == std::u16string::npos)
            continue;
        const std::u16string extension = AsciiLower(std::u16string_view(name).substr(dot + 1));
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
            pictures.push_back(std::move(name));
    }
    return pictures;
}

SetPictureAction::SetPictureAction(ContactDetailPanel& card)
    : m_card(card)
    , m_confirm(std::make_unique<ConfirmAction>(&card, u"remove.contact.picture", std::make_unique<RemovePictureAction>(card), u""))
{
}

// Defined here because the header only forward-declares ConfirmAction, and unique_ptr needs the
// complete type to delete it.
SetPictureAction::~SetPictureAction() = default;

void SetPictureAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (!m_card.Contact())
        return;
    if (m_card.Picture()->GetImage()) {
        m_confirm->Execute(0, 0, 0);
        RefreshCardWithFade(m_card);
        return;
    }
    // The card is shown again when the picker closes.
    PicturePickerDialog::Open(m_card);
}

void RemovePictureAction::Execute(intptr_t, intptr_t, intptr_t)
{
    ContactListItem* record = m_card.Contact();
    if (!record || !m_card.Picture()->GetImage())
        return;
    std::shared_ptr<ContactStore> store = ContactDetailPanel::Store();
    // A contact the store no longer has ends the action before the card or the row is changed.
    if (!store || !store->GetItem(m_card.ShownOid()))
        return;
    if (!RemoveContactPicture(*store, m_card.ShownOid()))
        LogMessage(u"The contact picture could not be removed.");
    m_card.Picture()->SetImage(nullptr);
    record->DropPicture();
    RunFadeTransition(m_card.OwnerWindow());
}

void SetCardPictureFromFile(ContactDetailPanel& card, std::u16string_view systemPath)
{
    ContactListItem* record = card.Contact();
    std::shared_ptr<ContactStore> store = ContactDetailPanel::Store();
    if (record && store) {
        const PictureStoreResult result = StoreContactPicture(*store, card.ShownOid(), systemPath);
        if (result != PictureStoreResult::Stored)
            LogMessage(u"The picture %s was not stored (%i).", systemPath, static_cast<int>(result));
        // The row loads its picture from the store after a refused file too, so it follows the
        // store and not the file.
        record->LoadPicture(store.get());
    }
    RefreshCardWithFade(card);
}

void RefreshCardWithFade(ContactDetailPanel& card)
{
    // The contact is set again before the fade starts, so the order of these two calls matters.
    card.SetContact(card.Contact());
    RunFadeTransition(card.OwnerWindow());
}

PicturePickerDialog::PicturePickerDialog(WindowHandle ownerWindow, ContactDetailPanel& card)
    : SelectDialog(ownerWindow)
    , m_card(card)
{
    const std::u16string folder = FromLinuxPath(PictureFolder());
    for (const std::u16string& name : ListPictureFiles(PictureFolder(), PictureExtensions())) {
        auto* row = new SimpleItem(List(), name);
        // The value carries the full path, later passed to StoreContactPicture; the row's text is
        // the bare name.
        row->SetValue(folder + u"\\" + name);
        List()->AddItem(row);
    }
}

PicturePickerDialog* PicturePickerDialog::Open(ContactDetailPanel& card)
{
    return Show(std::make_unique<PicturePickerDialog>(card.OwnerWindow(), card));
}

void PicturePickerDialog::OnOk(intptr_t a, intptr_t b, intptr_t c)
{
    std::u16string path;
    std::vector<IListItem*> checked = GetCheckedItems();
    // A checked row wins over the selected one, and the first of several checked rows is taken.
    // Without a row the cast gives null and the path stays empty, which ends in a plain refresh.
    IListItem* chosen = checked.empty() ? List()->GetSelectedItem() : checked.front();
    if (auto* item = dynamic_cast<SimpleItem*>(chosen))
        path = item->Value();
    // The card reference and the path are locals because the base call closes the dialog; no
    // member may be read after it.
    ContactDetailPanel& card = m_card;
    // The picker is gone (freed after this message) before the card changes.
    SelectDialog::OnOk(a, b, c);
    if (path.empty())
        RefreshCardWithFade(card);
    else
        SetCardPictureFromFile(card, path);
}

void PicturePickerDialog::OnCancel(intptr_t a, intptr_t b, intptr_t c)
{
    ContactDetailPanel& card = m_card;
    SelectDialog::OnCancel(a, b, c);
    RefreshCardWithFade(card);
}

}
