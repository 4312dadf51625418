#pragma once

#include "platform/drawing/Surface.h"
#include "toolkit/Action.h"
#include "toolkit/LightControl.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace nimbrel {

class LeftSearchPanel;
class SmartListControl;

// How far the glyphs of a strip's letters reach above and below their
// baseline, and the font's ascent (the baseline's depth in its line).
struct StripLetterInk {
    int ascent { 0 };
    int above { 0 };
    int below { 0 };
    // A cell's height that holds every letter with a pixel to spare above and below.
    int CellNeed() const { return above + below > 0 ? above + below + 2 : 0; }
};

// The bubble that shows the letter under the finger while the strip is
// followed. It is the window's top-most child, so it paints over the list,
// and reads the strip's settings (same type and name).
class SearchFeedbackControl : public LightControl {
public:
    SearchFeedbackControl(LeftSearchPanel* panel, WindowHandle ownerWindow, std::u16string_view name);
    ~SearchFeedbackControl() override;

    int Paint(PaintContext& context, const Rect& clip) override;

private:
    friend class LeftSearchPanel;

    LeftSearchPanel* m_panel;
};

// Repaints the strip when the list's scrolling brings another letter to its middle.
class SearchPanelScrollAction : public Action {
public:
    explicit SearchPanelScrollAction(LeftSearchPanel& panel)
        : m_panel(panel)
    {
    }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    LeftSearchPanel& m_panel;
};

// The A-Z strip at the edge of a list (type "searchindex"). A press near
// either screen edge within the strip's height is followed, the bubble shows
// the letter under the finger, and lifting the finger sends that letter to
// the window's controls as the letter-jump key (-2), which the list answers.
// While the list scrolls, the letter of the row at its middle is highlighted.
class LeftSearchPanel : public LightControl {
public:
    // With a list, the strip becomes its scroll listener. The bubble is put in
    // front of the window's children.
    LeftSearchPanel(SmartListControl* list, WindowHandle ownerWindow, std::u16string_view name);
    ~LeftSearchPanel() override;

    void Layout(const Rect& reference) override;
    int Paint(PaintContext& context, const Rect& clip) override;
    Rect OnPointerDown(int x, int y) override;
    Rect OnPointerMove(int x, int y) override;
    Rect OnPointerUp(int x, int y) override;
    void ResetSettingCache() override;

    // The index letter of the list's row at the middle of its view; 0 when none.
    char16_t GetCenterLetter() const;
    // Places the bubble for a pointer y; returns the old and new bubble areas together.
    Rect PlaceFeedback(int pointerY);

    bool IsTracking() const { return m_tracking; }
    // Forgets a drag under way, so no letter bubble outlives a screen change.
    void StopTracking() { m_tracking = false; }
    int PointerY() const { return m_pointerY; }
    char16_t CurrentLetter() const { return m_currentLetter; }
    char16_t CentreLetter() const { return m_centreLetter.load(); }
    // The height of a shown letter's cell, and the letters shown: all of them
    // when their cells are high enough for their glyphs, else as many as are,
    // spread evenly from the first to the last.
    float LetterHeight() const { return m_letterHeight; }
    const std::u16string& Letters() const { return m_shownLetters; }
    const Rect& FeedbackBox() const { return m_feedbackBox; }
    SearchFeedbackControl* Feedback() const { return m_feedback; }
    // Whether the strip has letters in a box with room for them; without, it
    // paints only its background and takes no press.
    bool HasLetters() const { return !m_shownLetters.empty() && m_letterHeight > 0.0f; }

private:
    friend class SearchFeedbackControl;
    friend class SearchPanelScrollAction;

    Rect IndexBox() const;
    void ChooseShownLetters();
    // The shown letter that stands for a letter of the list: itself, or the
    // one shown before it where it was left out; 0 when it is no index letter.
    char16_t ShownLetterFor(char16_t letter) const;
    void MakeStripImage();
    // The strip's bounds as the scroll listener may read them from any thread.
    Rect SharedBounds() const;

    Rect m_feedbackBox {};
    int m_pointerY { 0 };
    char16_t m_currentLetter { 0 };
    float m_letterHeight { 0.0f };
    std::u16string m_letters;
    std::u16string m_shownLetters;
    StripLetterInk m_letterInk;
    StripLetterInk m_markerInk;
    Surface m_stripImage;
    SmartListControl* m_list { nullptr };
    // The bubble belongs to the window; it tells the strip when it goes first.
    SearchFeedbackControl* m_feedback { nullptr };
    // Kept here only when there was no window to hand it to.
    std::unique_ptr<SearchFeedbackControl> m_ownedFeedback;
    std::atomic<char16_t> m_centreLetter { 0 };
    bool m_tracking { false };
    std::unique_ptr<SearchPanelScrollAction> m_scrollListener;
    mutable std::mutex m_boundsMutex;
    Rect m_sharedBounds {};
};

}
