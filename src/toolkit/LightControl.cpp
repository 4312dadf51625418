/*
 * Gives controls their default behaviour and their access to themed settings. A cached look-up
 * first drops slots filled under an earlier store generation, then returns what its slot holds or
 * asks the settings store and keeps the answer. The variants without a context argument pass on
 * the control's own context, so both kinds share the same slots. The input, paint and timer
 * handlers here take nothing and draw nothing until a derived class overrides them.
 */
#include "toolkit/LightControl.h"

#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "theme/SettingsStore.h"
#include "toolkit/Window.h"

namespace nimbrel {

namespace {

// A text slot holding this is empty, as a text setting whose value is "-1" is
// looked up every time.
constexpr std::u16string_view EmptyTextMark = u"-1";

// The count depends on the cache: slot 12 is remembered for a box or an integer but not for a
// text, which has only 10 slots. A slot of -1 fails for all of them.
bool IsCacheSlot(int slot, int count)
{
    return slot >= 0 && slot < count;
}

template<typename T, typename Cache, typename Lookup>
T* CachedObject(Cache& cache, int slot, Lookup lookup)
{
    const bool cacheable = IsCacheSlot(slot, static_cast<int>(cache.size()));
    if (cacheable) {
        // Null marks an empty slot, so a look-up that returned null is repeated next time. Two
        // threads may both miss and both ask the store; the later one's pointer then stays in the
        // slot. The acquire pairs with the release below.
        if (T* cached = cache[slot].load(std::memory_order_acquire))
            return cached;
    }
    T* value = lookup();
    if (cacheable)
        cache[slot].store(value, std::memory_order_release);
    return value;
}

}

LightControl::LightControl(WindowHandle ownerWindow, std::u16string_view type, std::u16string_view name)
    : m_name(name)
    , m_type(type)
    , m_ownerWindow(ownerWindow)
{
}

LightControl::~LightControl() = default;

void LightControl::Layout(const Rect& reference)
{
    // Every control that uses this Layout keeps "box" in this slot, so a derived class must not
    // use it for another box key.
    m_bounds = GetBox(u"box", BoxSlot)->Resolve(reference, nullptr);
}

void LightControl::OnTransitionStart() { }

void LightControl::OnTransitionEnd() { }

int LightControl::Paint(PaintContext&, const Rect&)
{
    return 0;
}

Rect LightControl::OnPointerDown(int, int) { return EmptyRect; }
Rect LightControl::OnPointerMove(int, int) { return EmptyRect; }
Rect LightControl::OnPointerUp(int, int) { return EmptyRect; }
Rect LightControl::OnPointerCancel(int, int) { return EmptyRect; }
Rect LightControl::OnKey(int, char16_t) { return EmptyRect; }

void LightControl::ResetSettingCache()
{
    // Unconditional, unlike the generation check: after SetName the store's generation is the
    // same, yet the slots still hold the old name's values.
    DropCachedValues();
    m_cacheGeneration.store(GetSettingsStore().Generation(), std::memory_order_release);
}

void LightControl::DropValuesOfEarlierGeneration() const
{
    // Read once and stored below. Should the store move on while the slots are being emptied, the
    // older number remains and the next look-up empties them again.
    const uint64_t generation = GetSettingsStore().Generation();
    if (m_cacheGeneration.load(std::memory_order_acquire) == generation)
        return;
    // The slots are emptied before the number is published, so a thread that reads the new number
    // also sees the emptying.
    DropCachedValues();
    m_cacheGeneration.store(generation, std::memory_order_release);
}

void LightControl::DropCachedValues() const
{
    // The pointers are only forgotten, never deleted, because the control does not own the
    // objects.
    for (auto& slot : m_boxCache)
        slot.store(nullptr, std::memory_order_release);
    for (auto& slot : m_fontCache)
        slot.store(nullptr, std::memory_order_release);
    for (auto& slot : m_backgroundCache)
        slot.store(nullptr, std::memory_order_release);
    for (auto& slot : m_intCache)
        slot.store(0, std::memory_order_release);
    // The texts are freed after the lock is given up, by whoever holds them last.
    std::array<std::shared_ptr<const std::u16string>, StringSlots> forgotten;
    // Declared after the array on purpose of order: locals are destroyed in reverse, so the lock
    // goes before the texts do.
    std::lock_guard lock(m_stringCacheMutex);
    forgotten.swap(m_stringCache);
}

void LightControl::SetVisibleArea(const Rect&) { }

bool LightControl::HasOwnWindow() const
{
    return false;
}

int LightControl::OnTimer(uintptr_t)
{
    return 0;
}

std::u16string LightControl::GetString(std::u16string_view key, int slot) const
{
    return GetStringWithContext(m_context, key, slot);
}

std::u16string LightControl::GetStringWithContext(std::u16string_view context, std::u16string_view key, int slot) const
{
    const bool cacheable = IsCacheSlot(slot, StringSlots);
    if (cacheable) {
        DropValuesOfEarlierGeneration();
        std::shared_ptr<const std::u16string> cached;
        {
            std::lock_guard lock(m_stringCacheMutex);
            // Copying the shared pointer keeps the text alive, so it can be compared and copied
            // after the lock is released even if another thread replaces the slot.
            cached = m_stringCache[slot];
        }
        if (cached && *cached != EmptyTextMark)
            return *cached;
    }
    // Whether the setting was found makes no difference here; the text is cached and returned
    // either way.
    bool found = false;
    std::u16string text = GetSettingsStore().FindText(context, m_type, m_name, key, found);
    if (cacheable) {
        auto stored = std::make_shared<const std::u16string>(text);
        std::lock_guard lock(m_stringCacheMutex);
        // The swap leaves the previous text in stored, which outlives the lock, so any freeing
        // happens outside it.
        m_stringCache[slot].swap(stored);
    }
    return text;
}

int LightControl::GetInt(std::u16string_view key, int slot) const
{
    return GetIntWithContext(m_context, key, slot);
}

int LightControl::GetIntWithContext(std::u16string_view context, std::u16string_view key, int slot) const
{
    const bool cacheable = IsCacheSlot(slot, IntSlots);
    if (cacheable) {
        DropValuesOfEarlierGeneration();
        // Zero doubles as the empty mark, so a setting whose value is 0 is looked up at every
        // call.
        if (int32_t cached = m_intCache[slot].load(std::memory_order_acquire); cached != 0)
            return cached;
    }
    const int32_t value = GetSettingsStore().GetInt(context, m_type, m_name, key);
    if (cacheable)
        m_intCache[slot].store(value, std::memory_order_release);
    return value;
}

const Box* LightControl::GetBox(std::u16string_view key, int slot) const
{
    return GetBoxWithContext(m_context, key, slot);
}

const Box* LightControl::GetBoxWithContext(std::u16string_view context, std::u16string_view key, int slot) const
{
    DropValuesOfEarlierGeneration();
    // The slot records neither key nor context. Once filled under one context it answers for any
    // other, so a caller that varies the context needs separate slots or -1.
    return CachedObject<const Box>(
        m_boxCache, slot, [&] { return GetSettingsStore().GetBox(context, m_type, m_name, key); });
}

const Font* LightControl::GetFont(std::u16string_view key, int slot) const
{
    return GetFontWithContext(m_context, key, slot);
}

const Font* LightControl::GetFontWithContext(std::u16string_view context, std::u16string_view key, int slot) const
{
    DropValuesOfEarlierGeneration();
    return CachedObject<const Font>(
        m_fontCache, slot, [&] { return GetSettingsStore().GetFont(context, m_type, m_name, key); });
}

Background* LightControl::GetBackground(std::u16string_view key, int slot) const
{
    return GetBackgroundWithContext(m_context, key, slot);
}

Background* LightControl::GetBackgroundWithContext(std::u16string_view context, std::u16string_view key, int slot) const
{
    DropValuesOfEarlierGeneration();
    return CachedObject<Background>(
        m_backgroundCache, slot, [&] { return GetSettingsStore().GetBackground(context, m_type, m_name, key); });
}

bool LightControl::GetBool(std::u16string_view key) const
{
    return GetBoolWithContext(m_context, key);
}

bool LightControl::GetBoolWithContext(std::u16string_view context, std::u16string_view key) const
{
    return GetSettingsStore().GetBool(context, m_type, m_name, key);
}

ColorRef LightControl::GetColor(std::u16string_view key) const
{
    return GetColorWithContext(m_context, key);
}

ColorRef LightControl::GetColorWithContext(std::u16string_view context, std::u16string_view key) const
{
    return GetSettingsStore().GetColor(context, m_type, m_name, key);
}

float LightControl::GetFloat(std::u16string_view context, std::u16string_view key) const
{
    return GetSettingsStore().GetFloat(context, m_type, m_name, key);
}

void LightControl::Invalidate(const Rect& rect) const
{
    // The rectangle is in the owner window's client coordinates, as Bounds is, and not relative to
    // the control.
    InvalidateWindowRect(m_ownerWindow, rect);
}

}
