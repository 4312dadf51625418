#pragma once

#include "toolkit/Action.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// One entry of a pop-up menu: a label and an action to run when it is
// chosen, or a label with sub-entries that open in its place. A key entry's
// label is the text "menubutton.KEY.text"; a literal entry shows its label as
// it is (file names, input-method names). A node owns its action and the
// children added to it.
//
//   auto root = std::make_unique<MenuNode>(u"contact");
//   root->Add(u"editcontact", std::make_unique<EditContactAction>(...));
//   MenuNode* more = root->Add(u"choosesip");
//   more->AddLiteral(u"Keyboard", std::make_unique<SwitchSipAction>(id));
//   BorderPanel::ShowMenu(screen, std::move(root));
class MenuNode {
public:
    explicit MenuNode(std::u16string_view key, std::unique_ptr<Action> action = nullptr);
    // An entry whose label is shown as it is.
    static std::unique_ptr<MenuNode> MenuNodeLiteral(std::u16string_view label, std::unique_ptr<Action> action = nullptr);
    ~MenuNode();

    MenuNode(const MenuNode&) = delete;
    MenuNode& operator=(const MenuNode&) = delete;

    // Appends a child the node owns from now on; returns it.
    MenuNode* AddChild(std::unique_ptr<MenuNode> child);
    MenuNode* Add(std::u16string_view key, std::unique_ptr<Action> action = nullptr);
    MenuNode* AddLiteral(std::u16string_view label, std::unique_ptr<Action> action = nullptr);
    // Lists an entry that someone else owns (the pages that "more" leads to).
    void AddReference(MenuNode* child);
    // Destroys every child and empties the list.
    void DeleteChildren();

    const std::u16string& Text() const { return m_text; }
    bool LabelIsKey() const { return m_labelIsKey; }
    Action* GetAction() const { return m_action.get(); }
    const std::vector<MenuNode*>& Children() const { return m_children; }
    // Chosen, it closes the menu and runs its action (an entry with an action
    // and children acts so too); otherwise it opens its children.
    bool IsLeaf() const { return m_action || m_children.empty(); }

private:
    std::u16string m_text;
    bool m_labelIsKey { true };
    std::unique_ptr<Action> m_action;
    // Every child in order; the owned ones are also held below.
    std::vector<MenuNode*> m_children;
    std::vector<std::unique_ptr<MenuNode>> m_ownedChildren;
};

// Cuts entries into pages of a menu "height" / "buttonheight" rows high
// (settings of type "menupanel" without context or name). When they do not
// all fit on one page (rows - 1 entries), each page holds rows - 2 entries
// and a "more" entry leading to the next page. The "more" entries are made
// here and kept in `moreEntries`; they list the entries without owning them.
// A "buttonheight" of 0 or less, or fewer than 2 rows, keeps every entry on one page.
std::vector<MenuNode*> PaginateMenuEntries(const std::vector<MenuNode*>& entries,
    std::vector<std::unique_ptr<MenuNode>>& moreEntries);
// The same with the rows given.
std::vector<MenuNode*> PaginateMenuEntries(const std::vector<MenuNode*>& entries, int rows,
    std::vector<std::unique_ptr<MenuNode>>& moreEntries);
// The rows a page of the menu has room for: "height" / "buttonheight", 0 for
// a button height of 0 or less (no paging).
int MenuPageRows();

}
