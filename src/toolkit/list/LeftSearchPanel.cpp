/*
 * Draws a strip of index letters beside a list and turns a drag along it into a letter-jump key.
 * Layout chooses the letters that fit and their cell height, on which painting and the pointer
 * handlers depend, so it comes first. The pointer handlers keep a y position, the bubble's Paint
 * turns it into a letter, and lifting the finger dispatches that letter. Scrolling takes another
 * path: the listener compares the list's middle letter with the one the strip last painted and
 * invalidates the strip when they differ.
 */
#include "toolkit/list/LeftSearchPanel.h"

#include "platform/text/TextFlags.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "theme/ValueGrammar.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Window.h"
#include "toolkit/WindowProc.h"
#include "toolkit/list/SmartListControl.h"

#include <algorithm>
#include <cmath>

namespace nimbrel {

namespace {

// Cache slots of the strip (type "searchindex").
constexpr int LettersSlot = 0;
constexpr int IndexBoxSlot = 0;
constexpr int FeedbackBoxSlot = 1;
constexpr int LeftSearchPanelBackgroundSlot = 0;
constexpr int MarkerBackgroundSlot = 1;
constexpr int MarkerFontSlot = 0;
constexpr int LeftBorderSlot = 0;
constexpr int RightBorderSlot = 1;

// Letters centred across their cells, unclipped, without prefix processing;
// their lines are placed so that their glyphs are centred from top to bottom.
constexpr uint32_t LetterFormat = TextFlags::Center | TextFlags::NoClip | TextFlags::NoPrefix;
constexpr uint32_t BubbleLetterFormat = TextFlags::Center | TextFlags::VCenter;
constexpr int LeftSearchPanelLetterJumpKey = -2;

Rect Cell(int left, int width, float top, float height)
{
    // Both edges are truncated from the running float position, so neighbouring cells meet without
    // a gap: cells of height 10.5 starting at 0 cover 0 to 10, then 10 to 21.
    return { left, static_cast<int>(std::trunc(top)), left + width, static_cast<int>(std::trunc(top + height)) };
}

StripLetterInk MeasureLetterInk(const Font& font, std::u16string_view letters)
{
    StripLetterInk ink;
    const TextFace* face = font.GetHandle();
    // Without a face the extents stay 0, and CellNeed then reports 0, meaning no height limit.
    if (!face)
        return ink;
    ink.ascent = face->Ascent();
    const TextFace::InkExtent extent = face->MeasureInk(letters);
    ink.above = extent.above;
    ink.below = extent.below;
    return ink;
}

// Where a letter's line goes so that the letters' glyphs are centred in the cell.
Rect LetterLine(const Rect& cell, const StripLetterInk& ink)
{
    // The glyphs span from baseline - above to baseline + below. For a cell from 0 to 20 with 10
    // above and 2 below, the baseline is 14 and the glyphs cover 4 to 16, leaving 4 pixels on each
    // side.
    const int baseline = (cell.top + cell.bottom + ink.above - ink.below) / 2;
    return { cell.left, baseline - std::max(ink.ascent, ink.above), cell.right, cell.bottom };
}

// The band around the finger the bubble is placed in.
Rect FeedbackBand(int pointerY)
{
    const int reach = IsVgaScreen() ? 200 : 100;
    return { 0, pointerY - reach, GetMainWindowWidth(), pointerY + reach };
}

}

// --- The bubble ----------------------------------------------------------------

SearchFeedbackControl::SearchFeedbackControl(LeftSearchPanel* panel, WindowHandle ownerWindow, std::u16string_view name)
    : LightControl(ownerWindow, u"searchindex", name)
    , m_panel(panel)
{
}

SearchFeedbackControl::~SearchFeedbackControl()
{
    // Freed by the window before the strip: the strip must not free it again.
    if (m_panel)
        m_panel->m_feedback = nullptr;
}

int SearchFeedbackControl::Paint(PaintContext& context, const Rect& clip)
{
    LeftSearchPanel* panel = m_panel;
    if (!panel || !panel->IsTracking() || !panel->HasLetters())
        return 0;
    const Rect index = GetBox(u"index.box", IndexBoxSlot)->Resolve(panel->Bounds());
    const float height = panel->LetterHeight();
    const float pointer = static_cast<float>(panel->PointerY());
    float y = static_cast<float>(index.top);
    for (char16_t letter : panel->Letters()) {
        // A cell excludes its top edge and includes its bottom one, so a pointer on a shared edge
        // belongs to the upper letter. A pointer outside all cells draws nothing and leaves
        // m_currentLetter as it was.
        if (y < pointer && pointer <= y + height) {
            const Rect bubble = GetBox(u"feedback.box", -1)->Resolve(FeedbackBand(panel->PointerY()));
            Rect text = GetBox(u"feedback.text.box", -1)->Resolve(bubble);
            GetBackground(u"feedback.background", -1)->Paint(context.target, bubble, clip);
            DrawTarget target = context.target;
            target.IntersectClip(clip);
            GetFont(u"feedback.font", -1)->DrawText(target, std::u16string_view(&letter, 1), text, BubbleLetterFormat);
            panel->m_currentLetter = letter;
            return 0;
        }
        y += height;
    }
    return 0;
}

void SearchPanelScrollAction::Execute(intptr_t, intptr_t, intptr_t)
{
    // The list may scroll on a loader thread: only thread-safe calls here.
    if (m_panel.GetCenterLetter() != m_panel.m_centreLetter.load())
        InvalidateWindowRect(GetMainWindowHandle(), m_panel.SharedBounds());
}

// --- The strip -----------------------------------------------------------------

LeftSearchPanel::LeftSearchPanel(SmartListControl* list, WindowHandle ownerWindow, std::u16string_view name)
    : LightControl(ownerWindow, u"searchindex", name)
    , m_list(list)
{
    if (m_list) {
        m_scrollListener = std::make_unique<SearchPanelScrollAction>(*this);
        m_list->SetScrollAction(m_scrollListener.get());
    }
    auto bubble = std::make_unique<SearchFeedbackControl>(this, ownerWindow, name);
    // Taken before the move gives the bubble away; the pointer is valid whether the window or
    // m_ownedFeedback ends up owning it.
    m_feedback = bubble.get();
    if (Window* window = FindWindowObject(ownerWindow))
        window->InsertChildFront(std::move(bubble));
    else
        m_ownedFeedback = std::move(bubble);
}

LeftSearchPanel::~LeftSearchPanel()
{
    // In both branches the bubble's m_panel is cleared before the bubble is freed, so its
    // destructor does not write back into this strip. If the window freed it earlier, m_feedback
    // is already null and neither branch runs.
    if (m_ownedFeedback) {
        m_ownedFeedback->m_panel = nullptr;
        m_ownedFeedback.reset();
    } else if (m_feedback) {
        m_feedback->m_panel = nullptr;
        // Only a bubble still among the window's children is freed here.
        if (Window* window = FindWindowObject(OwnerWindow()))
            window->RemoveChild(m_feedback).reset();
    }
    m_feedback = nullptr;
}

Rect LeftSearchPanel::IndexBox() const
{
    return GetBox(u"index.box", IndexBoxSlot)->Resolve(Bounds());
}

Rect LeftSearchPanel::SharedBounds() const
{
    std::lock_guard lock(m_boundsMutex);
    return m_sharedBounds;
}

void LeftSearchPanel::Layout(const Rect& reference)
{
    // The base goes first because the shared bounds, the index box and the letter cells are all
    // derived from Bounds().
    LightControl::Layout(reference);
    {
        std::lock_guard lock(m_boundsMutex);
        m_sharedBounds = Bounds();
    }
    // Dropping the image makes the next Paint rebuild it with the new size and letters.
    m_stripImage = Surface();
    m_letters = GetString(u"indexletter", LettersSlot);
    GetBackground(u"feedback.background", -1)->Preload();
    ChooseShownLetters();
    if (m_feedback) {
        // The bubble reads the strip's settings, in the strip's context too.
        m_feedback->SetContext(Context());
        m_feedback->Layout(reference);
    }
}

void LeftSearchPanel::ChooseShownLetters()
{
    // Cleared up front so that an early return leaves HasLetters() false, which keeps presses and
    // letter drawing off.
    m_shownLetters.clear();
    m_letterHeight = 0.0f;
    const int height = IndexBox().Height();
    if (m_letters.empty() || height <= 0)
        return;
    m_letterInk = MeasureLetterInk(*GetFont(u"indexletter.font", -1), m_letters);
    m_markerInk = MeasureLetterInk(*GetFont(u"marker.font", MarkerFontSlot), m_letters);
    // The marked letter is drawn in the same cell with the marker font, so the cell must suit the
    // larger of the two needs.
    const int need = std::max(m_letterInk.CellNeed(), m_markerInk.CellNeed());
    const size_t total = m_letters.size();
    // With 26 letters, a height of 100 and a need of 20, room is 5. The index formula below rounds
    // to the nearest step and picks 0, 6, 13, 19 and 25: A, G, N, T, Z for a plain alphabet.
    const size_t room = need > 0 ? static_cast<size_t>(height / need) : total;
    if (room >= total) {
        // A room of 0 or 1 is handled apart: one letter is still shown, and the spacing formula
        // would divide by zero at 1.
        m_shownLetters = m_letters;
    } else if (room <= 1) {
        m_shownLetters = m_letters.substr(0, 1);
    } else {
        // The first and the last, and the others at even steps between them.
        for (size_t k = 0; k < room; ++k)
            m_shownLetters.push_back(m_letters[(k * (total - 1) + (room - 1) / 2) / (room - 1)]);
    }
    // Divided by the letters actually shown, so that their cells fill the whole index box.
    m_letterHeight = static_cast<float>(height) / static_cast<float>(m_shownLetters.size());
}

char16_t LeftSearchPanel::ShownLetterFor(char16_t letter) const
{
    const size_t at = m_letters.find(letter);
    if (at == std::u16string::npos)
        return 0;
    // Shown letters keep the order of m_letters, so the search can stop at the first one past the
    // target. With A, G, N, T, Z shown, K (10) passes A (0) and G (6), stops at N (13) and yields
    // G.
    char16_t shown = 0;
    for (char16_t candidate : m_shownLetters) {
        if (m_letters.find(candidate) > at)
            break;
        shown = candidate;
    }
    return shown;
}

void LeftSearchPanel::ResetSettingCache()
{
    m_stripImage = Surface();
    LightControl::ResetSettingCache();
}

void LeftSearchPanel::MakeStripImage()
{
    const Rect bounds = Bounds();
    if (bounds.IsEmpty())
        return;
    // The width is rounded up to an even number, 41 becoming 42; Paint copies just the strip's
    // real width.
    m_stripImage = Surface((bounds.Width() + 1) & ~1, bounds.Height());
    if (!m_stripImage.IsValid())
        return;
    DrawTarget target(m_stripImage);
    const Rect all = m_stripImage.Bounds();
    GetBackground(u"background", LeftSearchPanelBackgroundSlot)->Paint(target, all, all);
    if (!HasLetters())
        return;
    const Font* font = GetFont(u"indexletter.font", -1);
    // The image starts at the strip's own top, so the window position is turned into an offset
    // within it.
    float y = static_cast<float>(IndexBox().top - bounds.top);
    for (char16_t letter : m_shownLetters) {
        Rect line = LetterLine(Cell(0, bounds.Width(), y, m_letterHeight), m_letterInk);
        font->DrawText(target, std::u16string_view(&letter, 1), line, LetterFormat);
        y += m_letterHeight;
    }
}

int LeftSearchPanel::Paint(PaintContext& context, const Rect& clip)
{
    const Rect bounds = Bounds();
    const bool meets = !bounds.Intersect(clip).IsEmpty();
    // During a drag, a clip that misses the strip still gets as far as refreshing m_centreLetter.
    if (!meets && !m_tracking)
        return 0;
    if (!m_stripImage.IsValid())
        MakeStripImage();
    if (!m_stripImage.IsValid())
        return 0;
    if (meets) {
        DrawTarget target = context.target;
        target.IntersectClip(clip);
        target.Blit({ bounds.left, bounds.top }, m_stripImage, { 0, 0, bounds.Width(), bounds.Height() });
    }
    const char16_t centre = GetCenterLetter();
    // Stored before the early return below: otherwise a middle letter without a marker would keep
    // differing from the stored one, and each scroll step would invalidate the strip again.
    m_centreLetter.store(centre);
    const char16_t marked = ShownLetterFor(centre);
    if (!HasLetters() || marked == 0)
        return 0;
    float y = static_cast<float>(IndexBox().top);
    for (char16_t letter : m_shownLetters) {
        if (letter == marked) {
            Rect cell = Cell(bounds.left, bounds.Width(), y, m_letterHeight);
            if (!cell.Intersect(clip).IsEmpty()) {
                GetBackground(u"marker.background", MarkerBackgroundSlot)->Paint(context.target, cell, clip);
                DrawTarget target = context.target;
                target.IntersectClip(clip);
                const Font* font = GetFont(u"marker.font", MarkerFontSlot);
                Rect line = LetterLine(cell, m_markerInk);
                font->DrawText(target, std::u16string_view(&letter, 1), line, LetterFormat);
            }
            if (!m_tracking)
                break;
        }
        y += m_letterHeight;
    }
    return 0;
}

char16_t LeftSearchPanel::GetCenterLetter() const
{
    if (!m_list)
        return 0;
    // Held until the return, so the row cannot leave the list between being found and being asked
    // for its letter.
    SmartListControl::RowLock lock(*m_list);
    const Rect view = m_list->Bounds();
    // The y is measured from the list's top, not the window's: a view from 80 to 480 asks for 200.
    IListItem* row = m_list->GetItemAtY(0, (view.bottom - view.top) / 2);
    return row ? row->GetIndexLetter() : 0;
}

Rect LeftSearchPanel::PlaceFeedback(int pointerY)
{
    const Rect placed = GetBox(u"feedback.box", FeedbackBoxSlot)->Resolve(FeedbackBand(pointerY));
    // Joined before m_feedbackBox is overwritten, or the area the bubble is leaving would be lost
    // to the caller.
    const Rect both = m_feedbackBox.Union(placed);
    m_feedbackBox = placed;
    return both;
}

Rect LeftSearchPanel::OnPointerDown(int x, int y)
{
    const Rect bounds = Bounds();
    // Requiring letters also keeps a drag from starting with a zero m_letterHeight, by which
    // OnPointerMove divides.
    if (y < bounds.top || y > bounds.bottom || !HasLetters())
        return EmptyRect;
    // Taken only near either edge of the screen, whatever the strip's own bounds.
    if (x >= GetInt(u"leftborder", LeftBorderSlot) && x <= GetMainWindowWidth() - GetInt(u"rightborder", RightBorderSlot))
        return EmptyRect;
    m_tracking = true;
    const float top = static_cast<float>(IndexBox().top);
    // The stored y lies half a cell below the finger. With the box top at 100 and cells of 20, a
    // press at 130 gives 140, still the second cell for the bubble, while 135 gives 145, the
    // third.
    m_pointerY = static_cast<int>(top + std::trunc((static_cast<float>(y) - top) + m_letterHeight / 2.0f));
    return PlaceFeedback(m_pointerY);
}

Rect LeftSearchPanel::OnPointerMove(int, int y)
{
    if (!m_tracking)
        return EmptyRect;
    const float top = static_cast<float>(IndexBox().top);
    // The same half-cell shift as in OnPointerDown, worked out in cell units. Neither x nor the
    // strip's bounds are checked, so a drag that wanders off is still followed.
    m_pointerY = static_cast<int>(std::trunc(((static_cast<float>(y) - top) / m_letterHeight + 0.5f) * m_letterHeight + top));
    return PlaceFeedback(m_pointerY);
}

Rect LeftSearchPanel::OnPointerUp(int, int)
{
    if (!m_tracking)
        return EmptyRect;
    // Cleared before the key is dispatched, so a paint caused by the jump no longer draws the
    // bubble.
    m_tracking = false;
    DispatchKey(OwnerWindow(), LeftSearchPanelLetterJumpKey, m_currentLetter);
    // The pointer has not moved, so this returns the area the bubble occupied.
    return PlaceFeedback(m_pointerY);
}

}
