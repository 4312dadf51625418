#pragma once

#include "platform/drawing/Geometry.h"

#include <atomic>
#include <string_view>
#include <utility>

namespace nimbrel {

class SmartListControl;
struct PaintContext;

// One row of a list. A row paints itself into the rectangle the list gives it,
// reports its height, answers a tap and names the letter it is indexed under.
//
// Rows are reference counted: every list entry and every screen that shows a
// row holds one reference. Nothing deletes a row directly; the release that
// takes the count from 1 to 0 destroys it. The count is atomic because loader
// threads add and remove rows while the user interface paints them.
class IListItem {
public:
    // With an owner, the height is the owner's "item.height"; without, 0 until
    // the first `Attach`.
    explicit IListItem(SmartListControl* owner);

    IListItem(const IListItem&) = delete;
    IListItem& operator=(const IListItem&) = delete;

    // Forgets any setting value the row keeps itself.
    virtual void ResetSettingCache();
    virtual ~IListItem();
    // Draws the row into `row` (window client coordinates) within the clip;
    // `highlighted` is set for the list's highlighted row. The base paints the
    // row background and returns 0.
    virtual int Paint(PaintContext& context, const Rect& row, const Rect& clip, bool highlighted);
    // Whether the row matches a text the user typed.
    virtual bool MatchesText(std::u16string_view text);
    // The row enters a list: an owner-less row adopts the list; returns the
    // row's height (also stored), the list's "item.height" in the base.
    virtual int Attach(SmartListControl* list, const Rect& rowArea);
    // Tapped (x: window x, y: distance from the list's top) or chosen with the
    // action key (both -1).
    virtual void OnClick(SmartListControl* list, int x, int y);
    // The letter the row is indexed under; a space in the base.
    virtual char16_t GetIndexLetter();
    // Whether the row hosts a control with a window of its own (a text
    // input's edit box); none in the base.
    virtual bool HostsWindow() const;
    // The list moved the row without painting it (it lies outside the
    // paint's clip): a row that hosts a window places it there, so the window
    // follows the row out of the list's view. Nothing in the base.
    virtual void Place(const Rect& row, const Rect& view);

    // References. `Release` destroys the row when it drops the last one;
    // `DropReference` never does (the caller then owns the row).
    void AddReference() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    void DropReference() { m_refCount.fetch_sub(1, std::memory_order_acq_rel); }
    int RefCount() const { return m_refCount.load(std::memory_order_acquire); }
    // Frees a row that its caller owns (one taken out of every list): at once
    // when nothing holds a reference, else at the last release.
    void Dispose()
    {
        AddReference();
        Release();
    }

    // The ticked state (a multi-choice picker's choice), not the list's highlight.
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }
    // The list whose settings the row reads; may be null.
    SmartListControl* Owner() const { return m_owner; }
    void SetOwner(SmartListControl* owner) { m_owner = owner; }
    // The height in the list's layout; animations change it directly.
    int Height() const { return m_height; }
    void SetHeight(int height) { m_height = height; }

protected:
    // Paints "item.background" (".highlighted", ".selected") of the owner
    // into the row, within the clip.
    void PaintRowBackground(PaintContext& context, const Rect& row, const Rect& clip, bool highlighted);

private:
    std::atomic<int> m_refCount { 0 };
    bool m_selected { false };
    SmartListControl* m_owner { nullptr };
    int m_height { 0 };
};

// Holds one reference on a row for as long as it lives, as a screen that shows
// a row does.
class ListItemRef {
public:
    ListItemRef() = default;
    explicit ListItemRef(IListItem* row)
        : m_row(row)
    {
        if (m_row)
            m_row->AddReference();
    }
    ListItemRef(const ListItemRef& other)
        : ListItemRef(other.m_row)
    {
    }
    ListItemRef(ListItemRef&& other) noexcept
        : m_row(std::exchange(other.m_row, nullptr))
    {
    }
    ListItemRef& operator=(ListItemRef other) noexcept
    {
        std::swap(m_row, other.m_row);
        return *this;
    }
    ~ListItemRef()
    {
        if (m_row)
            m_row->Release();
    }

    IListItem* Get() const { return m_row; }
    IListItem* operator->() const { return m_row; }
    explicit operator bool() const { return m_row != nullptr; }
    void Reset() { ListItemRef().Swap(*this); }
    void Swap(ListItemRef& other) noexcept { std::swap(m_row, other.m_row); }

private:
    IListItem* m_row { nullptr };
};

}
