/*
 * Gives toolkit tests a headless display, controls that log their calls, and windows whose
 * controls are chosen by the test. SetUp starts the display and refills the settings store, and
 * TearDown undoes this, so that each test begins from the same global state. A test usually
 * applies its settings and calls MakeWindow, which creates a TestWindow and so runs the hook that
 * adds FakeControl children. It then pumps messages and compares the log, the pixels or the bounds
 * with what it expects.
 */
#pragma once

#include "platform/drawing/Surface.h"
#include "platform/window/Display.h"
#include "platform/window/Shell.h"
#include "platform/files/Screen.h"
#include "platform/window/WindowSystem.h"
#include "support/HeadlessWindowTest.h"
#include "support/TempFolder.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "theme/ValueGrammar.h"
#include "toolkit/ContainerPanel.h"
#include "toolkit/LightControl.h"
#include "toolkit/Window.h"
#include "toolkit/WindowProc.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::test {

// Pure colours that painted pixels are compared with.
inline constexpr Pixel565 Red = Rgb565(255, 0, 0);
inline constexpr Pixel565 Green = Rgb565(0, 255, 0);
inline constexpr Pixel565 Blue = Rgb565(0, 0, 255);
inline constexpr Pixel565 White = Rgb565(255, 255, 255);
inline constexpr Pixel565 Black = Rgb565(0, 0, 0);

// Lets a test hand a message straight to the window procedure instead of posting it to the queue.
inline Message Msg(WindowHandle window, MessageId id, WParam wParam, LParam lParam)
{
    Message message;
    message.window = window;
    message.id = id;
    message.wParam = wParam;
    message.lParam = lParam;
    return message;
}

// Everything a scripted control saw, in order, as short lines ("down b 10,20").
using EventLog = std::vector<std::string>;

// A control whose answers are set by the test and which records every call.
class FakeControl : public LightControl {
public:
    // The log is borrowed and may be null, which turns recording off. A log that is given must
    // outlive the control, so tests declare it before the window that owns the control.
    FakeControl(WindowHandle owner, std::string label, EventLog* log, std::u16string_view name = u"fake")
        : LightControl(owner, u"fake", name)
        , m_label(std::move(label))
        , m_log(log)
    {
    }
    ~FakeControl() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

    Rect down {};
    Rect move {};
    Rect up {};
    Rect cancel {};
    Rect key {};
    uintptr_t timerId { 0 };
    // Runs after the answer is chosen, as a control's action would.
    std::function<void()> onDown;
    std::function<void()> onUp;
    // When set, the destructor writes true through it, so a test can see the deletion after the
    // control is gone. The flag must outlive the control.
    bool* m_destroyed { nullptr };

    void Layout(const Rect& reference) override
    {
        // Fixed bounds win over the base class layout. An empty rectangle counts as not set and
        // falls through to the base class.
        Record("layout", reference.left, reference.top);
        if (!m_fixedBounds.IsEmpty())
            SetBounds(m_fixedBounds);
        else
            LightControl::Layout(reference);
    }
    int Paint(PaintContext& context, const Rect& clip) override
    {
        Record("paint", clip.left, clip.top);
        // Only the part inside the clip is filled. A control without a colour still logs the call
        // and returns 1, so paint counts can be tested without pixels.
        if (m_color && !Bounds().IsEmpty())
            context.target.FillRect(Bounds().Intersect(clip), *m_color);
        return 1;
    }
    // The hook runs before the answer is read, so a hook that sets down changes the result of this
    // same call, and the control must still exist when the hook returns.
    Rect OnPointerDown(int x, int y) override { Record("down", x, y); if (onDown) onDown(); return down; }
    Rect OnPointerMove(int x, int y) override { Record("move", x, y); return move; }
    Rect OnPointerUp(int x, int y) override { Record("up", x, y); if (onUp) onUp(); return up; }
    Rect OnPointerCancel(int x, int y) override { Record("cancel", x, y); return cancel; }
    // The character is logged as a number: code 13 with 'A' on a control labelled a gives "key a
    // 13,65".
    Rect OnKey(int code, char16_t character) override { Record("key", code, character); return key; }
    void ResetSettingCache() override { Record("reset", 0, 0); LightControl::ResetSettingCache(); }
    void OnTransitionStart() override { Record("start", 0, 0); }
    void OnTransitionEnd() override { Record("end", 0, 0); }
    int OnTimer(uintptr_t id) override
    {
        Record("timer", static_cast<int>(id), 0);
        // A timerId of zero means that no timer is answered, so even OnTimer(0) returns 0.
        return id == timerId && timerId != 0 ? 1 : 0;
    }

    // Applies the bounds at once and also remembers them, so a later Layout keeps them.
    void SetFixedBounds(const Rect& bounds) { m_fixedBounds = bounds; SetBounds(bounds); }
    void SetColor(Pixel565 color) { m_color = color; }

private:
    void Record(const char* what, int a, int b)
    {
        if (m_log)
            m_log->push_back(std::string(what) + " " + m_label + " " + std::to_string(a) + "," + std::to_string(b));
    }

    std::string m_label;
    EventLog* m_log;
    Rect m_fixedBounds {};
    std::optional<Pixel565> m_color;
};

// A window whose controls the test adds; BuildUi runs a hook the test sets.
class TestWindow : public Window {
public:
    explicit TestWindow(std::u16string_view name = u"test")
        : Window(name)
    {
    }
    std::function<void(TestWindow&)> build;
    int buildCount { 0 };
    void BuildUi() override
    {
        ++buildCount;
        if (build)
            build(*this);
    }
};

// A headless display, a fresh program folder and an empty settings store
// with only the toolkit's built-in lines, for each test.
class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetScreenForTests();
        ResetVgaScreenForTests();
        m_folder = std::make_unique<ScopedProgramFolder>(m_temp.Path());
        GetUserSettings().ResetForTests();
        DisplayOptions options;
        options.backend = BackendKind::Headless;
        // A failed start ends SetUp here. GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(StartDisplay(options));
        SettingsStore& store = GetSettingsStore();
        store.Clear();
        store.AddToolkitDefaults();
        store.SetLandscape(false);
    }

    void TearDown() override
    {
        ResetAllSettingCaches();
        StopDisplay();
        GetSettingsStore().Clear();
        GetUserSettings().ResetForTests();
        // The program folder is released after the settings are reset, while m_temp lives on until
        // the fixture object itself is destroyed.
        m_folder.reset();
        ResetScreenForTests();
        ResetVgaScreenForTests();
    }

    // Adds settings lines and makes every control read them afresh.
    static void Settings(std::initializer_list<std::u16string_view> lines)
    {
        for (auto line : lines)
            GetSettingsStore().ParseLine(line);
        ResetAllSettingCaches();
    }

    // Handles every waiting message, paint included.
    static void Pump() { PumpMessages(); }

    // A created window (heap, as a closed window deletes itself).
    static TestWindow* MakeWindow(std::function<void(TestWindow&)> build, std::u16string_view name = u"test")
    {
        auto* window = new TestWindow(name);
        // The hook has to be in place before Create, because creation is what calls BuildUi.
        window->build = std::move(build);
        if (!window->Create(u"")) {
            delete window;
            return nullptr;
        }
        return window;
    }

    static Rect UpdateRect(WindowHandle hwnd)
    {
        Rect rect;
        if (!GetUpdateRect(hwnd, rect))
            return {};
        return rect;
    }

    TempFolder m_temp;
    std::unique_ptr<ScopedProgramFolder> m_folder;
};

}
