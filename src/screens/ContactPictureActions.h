#pragma once

#include "toolkit/Action.h"
#include "toolkit/SelectDialog.h"

#include <memory>
#include <string>
#include <vector>

namespace nimbrel {

class ConfirmAction;
class ContactDetailPanel;

// The card menu's picture command. With a picture shown it asks
// ("remove.contact.picture") and removes it on yes; without one it opens the
// picture picker, and a chosen file becomes the contact's picture. Either
// way the card is shown again and cross-fades; with the picker that happens
// when it closes (a chosen file, or Cancel).
class SetPictureAction final : public Action {
public:
    explicit SetPictureAction(ContactDetailPanel& card);
    ~SetPictureAction() override;
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    ContactDetailPanel& m_card;
    std::unique_ptr<ConfirmAction> m_confirm;
};

// Empties the contact's picture in the store and drops it from the card and
// the row, then cross-fades. Nothing when the card shows no picture.
class RemovePictureAction final : public Action {
public:
    explicit RemovePictureAction(ContactDetailPanel& card) : m_card(card) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    ContactDetailPanel& m_card;
};

// Stores a picture file for the card's contact and reloads the row's
// picture; a file that is no picture, too large or no regular file stores
// nothing and leaves the old picture. Then the card is shown again and cross-fades.
void SetCardPictureFromFile(ContactDetailPanel& card, std::u16string_view systemPath);
// Shows the card's contact again and cross-fades the whole window.
void RefreshCardWithFade(ContactDetailPanel& card);

// The picture picker ("selectdialog"): the regular files of the user's
// picture folder (the user setting "picture_folder", else the pictures
// folder of the desktop) whose extension is one of
// "folderlist.*.file.extensions", by name. A tap on a file closes it and sets
// the picture; Cancel closes it. A missing or unreadable folder lists nothing.
class PicturePickerDialog final : public SelectDialog {
public:
    PicturePickerDialog(WindowHandle ownerWindow, ContactDetailPanel& card);

    // Builds, fills and shows a picker for the card; valid until it closes.
    static PicturePickerDialog* Open(ContactDetailPanel& card);

    void OnOk(intptr_t a, intptr_t b, intptr_t c) override;
    void OnCancel(intptr_t a, intptr_t b, intptr_t c) override;

private:
    ContactDetailPanel& m_card;
};

// The folder the picker lists (a Linux path).
std::string PictureFolder();
// The extensions the picker accepts, lower case without the dot.
std::vector<std::u16string> PictureExtensions();
// The picture files of a folder (a Linux path), by name: regular files only,
// extension compared without regard to case.
std::vector<std::u16string> ListPictureFiles(const std::string& folder, const std::vector<std::u16string>& extensions);

}
