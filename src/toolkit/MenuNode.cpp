/*
 * Builds menu trees and splits long entry lists into linked pages. A node lists its children as
 * plain pointers in display order and holds the ones it owns in a second list, so borrowed entries
 * can sit among owned ones. Pagination relies on this: its "more" nodes only borrow the entries
 * and each other, so the entries and `moreEntries` must outlive the pages.
 */
#include "toolkit/MenuNode.h"

#include "theme/SettingsStore.h"

namespace nimbrel {

MenuNode::MenuNode(std::u16string_view key, std::unique_ptr<Action> action)
    : m_text(key)
    , m_action(std::move(action))
{
}

std::unique_ptr<MenuNode> MenuNode::MenuNodeLiteral(std::u16string_view label, std::unique_ptr<Action> action)
{
    auto node = std::make_unique<MenuNode>(label, std::move(action));
    node->m_labelIsKey = false;
    return node;
}

MenuNode::~MenuNode() = default;

MenuNode* MenuNode::AddChild(std::unique_ptr<MenuNode> child)
{
    if (!child)
        return nullptr;
    // The plain pointer is taken before the move, which leaves `child` null.
    m_children.push_back(child.get());
    m_ownedChildren.push_back(std::move(child));
    return m_children.back();
}

MenuNode* MenuNode::Add(std::u16string_view key, std::unique_ptr<Action> action)
{
    return AddChild(std::make_unique<MenuNode>(key, std::move(action)));
}

MenuNode* MenuNode::AddLiteral(std::u16string_view label, std::unique_ptr<Action> action)
{
    return AddChild(MenuNodeLiteral(label, std::move(action)));
}

void MenuNode::AddReference(MenuNode* child)
{
    if (child)
        m_children.push_back(child);
}

void MenuNode::DeleteChildren()
{
    // The plain pointers go first, so none is left dangling while the owned nodes are destroyed.
    // Referenced nodes are only unlisted.
    m_children.clear();
    m_ownedChildren.clear();
}

int MenuPageRows()
{
    SettingsStore& store = GetSettingsStore();
    const int buttonHeight = store.GetInt(u"", u"menupanel", u"", u"buttonheight");
    if (buttonHeight <= 0)
        return 0;
    return store.GetInt(u"", u"menupanel", u"", u"height") / buttonHeight;
}

std::vector<MenuNode*> PaginateMenuEntries(const std::vector<MenuNode*>& entries,
    std::vector<std::unique_ptr<MenuNode>>& moreEntries)
{
    return PaginateMenuEntries(entries, MenuPageRows(), moreEntries);
}

// With 5 rows, 4 entries come back unchanged. Seven entries become 1, 2, 3, "more"; then 4, 5, 6,
// "more"; then 7. New pages are chained through `more`, whose node stays put when `moreEntries`
// grows.
std::vector<MenuNode*> PaginateMenuEntries(const std::vector<MenuNode*>& entries, int rows,
    std::vector<std::unique_ptr<MenuNode>>& moreEntries)
{
    const int count = static_cast<int>(entries.size());
    if (rows < 2 || count <= rows - 1)
        return entries;
    std::vector<MenuNode*> first;
    MenuNode* more = nullptr;
    size_t filled = 0;
    for (MenuNode* entry : entries) {
        // Checked once per entry: with two rows a page holds only its "more".
        if (filled == static_cast<size_t>(rows - 2)) {
            moreEntries.push_back(std::make_unique<MenuNode>(u"more"));
            MenuNode* next = moreEntries.back().get();
            if (more)
                more->AddReference(next);
            else
                first.push_back(next);
            more = next;
            filled = 0;
        }
        if (more)
            more->AddReference(entry);
        else
            first.push_back(entry);
        ++filled;
    }
    return first;
}

}
