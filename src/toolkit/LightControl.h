#pragma once

#include "platform/drawing/Geometry.h"
#include "toolkit/ToolkitTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace nimbrel {

class Box;
class Font;
class Background;

// The zero rectangle an input operation returns when the event was not its own.
inline constexpr Rect EmptyRect {};

// The base of every control: a window-less element with a name, a type word, a
// settings context, the window that owns it, a visible flag and a rectangle in
// that window's client coordinates. Every look-and-feel value is a setting read
// through the accessors below, which look it up under (context, type, name,
// key) and keep it in per-control caches addressed by slot.
//
// The caches are read by worker threads too (list rows painted or measured by
// a loader): every pointer and integer slot is an atomic, and the text slots
// hold immutable shared strings behind a small lock of the control's, so a
// reset on the user interface thread never frees a text that a reader still
// holds. The caches also remember the store's generation they were filled
// under: a control that a reset did not reach (one kept aside, outside every
// window's controls) drops them at its next look-up rather than use objects
// that a new theme has freed.
class LightControl {
public:
    static constexpr int ObjectSlots = 20;
    static constexpr int IntSlots = 20;
    static constexpr int StringSlots = 10;
    // The slot of the own "box" that `Layout` reads.
    static constexpr int BoxSlot = 19;

    LightControl(WindowHandle ownerWindow, std::u16string_view type, std::u16string_view name);
    virtual ~LightControl();

    LightControl(const LightControl&) = delete;
    LightControl& operator=(const LightControl&) = delete;

    // Places the control against the reference rectangle (client coordinates).
    virtual void Layout(const Rect& reference);
    virtual void OnTransitionStart();
    virtual void OnTransitionEnd();
    // Draws within the clip; 1 when something was drawn, 0 when outside the clip.
    virtual int Paint(PaintContext& context, const Rect& clip);
    // Input at client coordinates; returns the rectangle to repaint, or
    // `EmptyRect` when the event was not taken.
    virtual Rect OnPointerDown(int x, int y);
    virtual Rect OnPointerMove(int x, int y);
    virtual Rect OnPointerUp(int x, int y);
    // After every release, to every visible control: drop any pressed look.
    virtual Rect OnPointerCancel(int x, int y);
    // A key press (code, character 0) or a typed character (code 0, character).
    virtual Rect OnKey(int virtualKey, char16_t character);
    virtual void ResetSettingCache();
    // Non-zero when the timer id is this control's.
    virtual int OnTimer(uintptr_t timerId);
    // The part of the owner window where the control can be seen (a list's
    // view, client coordinates): a control with a window of its own keeps
    // that window inside it. Containers pass it to their children.
    virtual void SetVisibleArea(const Rect& area);
    // Whether the control, or one inside it, shows a window of its own.
    virtual bool HasOwnWindow() const;

    const std::u16string& Name() const { return m_name; }
    // A new name is a new set of settings: call ResetSettingCache after it.
    void SetName(std::u16string_view name) { m_name = name; }
    const std::u16string& Type() const { return m_type; }
    void SetType(std::u16string_view type) { m_type = type; }
    const std::u16string& Context() const { return m_context; }
    void SetContext(std::u16string_view context) { m_context = context; }
    WindowHandle OwnerWindow() const { return m_ownerWindow; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    const Rect& Bounds() const { return m_bounds; }
    void SetBounds(const Rect& bounds) { m_bounds = bounds; }

    // Cached accessors: a slot of 0-19 (0-9 for texts) remembers the answer
    // until `ResetSettingCache`, whatever key a later call names; any other
    // slot (callers use -1) asks the store every time.
    std::u16string GetString(std::u16string_view key, int slot) const;
    std::u16string GetStringWithContext(std::u16string_view context, std::u16string_view key, int slot) const;
    int GetInt(std::u16string_view key, int slot) const;
    int GetIntWithContext(std::u16string_view context, std::u16string_view key, int slot) const;
    const Box* GetBox(std::u16string_view key, int slot) const;
    const Box* GetBoxWithContext(std::u16string_view context, std::u16string_view key, int slot) const;
    const Font* GetFont(std::u16string_view key, int slot) const;
    const Font* GetFontWithContext(std::u16string_view context, std::u16string_view key, int slot) const;
    // Painting a background keeps a brush inside it, so it is handed out writable.
    Background* GetBackground(std::u16string_view key, int slot) const;
    Background* GetBackgroundWithContext(std::u16string_view context, std::u16string_view key, int slot) const;

    // Uncached accessors.
    bool GetBool(std::u16string_view key) const;
    bool GetBoolWithContext(std::u16string_view context, std::u16string_view key) const;
    ColorRef GetColor(std::u16string_view key) const;
    ColorRef GetColorWithContext(std::u16string_view context, std::u16string_view key) const;
    float GetFloat(std::u16string_view context, std::u16string_view key) const;

protected:
    // Asks the owner window to repaint a rectangle of its client area.
    void Invalidate(const Rect& rect) const;

private:
    // Empties every slot.
    void DropCachedValues() const;
    // Empties every slot when the store has moved on since they were filled.
    void DropValuesOfEarlierGeneration() const;

    template<typename T>
    using ObjectCache = std::array<std::atomic<const T*>, ObjectSlots>;

    mutable ObjectCache<Box> m_boxCache {};
    mutable ObjectCache<Font> m_fontCache {};
    mutable std::array<std::atomic<Background*>, ObjectSlots> m_backgroundCache {};
    mutable std::array<std::atomic<int32_t>, IntSlots> m_intCache {};
    // Guards the text slots only; held just to copy or replace a pointer.
    mutable std::mutex m_stringCacheMutex;
    mutable std::array<std::shared_ptr<const std::u16string>, StringSlots> m_stringCache {};
    // The store's generation the slots belong to.
    mutable std::atomic<uint64_t> m_cacheGeneration { 0 };

    std::u16string m_name;
    std::u16string m_type;
    std::u16string m_context;
    WindowHandle m_ownerWindow {};
    bool m_visible { true };
    Rect m_bounds {};
};

}
