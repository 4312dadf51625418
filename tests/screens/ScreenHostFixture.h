/*
 * Gives the screen tests a real window on a headless display, with the host behind the contact
 * screens replaced by one that writes down each request as a short string. SetUp builds a fresh
 * display, settings and window, in that order, and TearDown takes them down again. Tests steer the
 * host through its public fields, act on the window, then compare the recorded strings.
 */
#pragma once

#include "app/DefaultSettingProvider.h"
#include "platform/files/Clock.h"
#include "platform/files/Screen.h"
#include "platform/registry/Registry.h"
#include "platform/window/Display.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactSmartListControl.h"
#include "screens/FilterMenuPanel.h"
#include "screens/ContactScreenHost.h"
#include "screens/GestureControl.h"
#include "support/HeadlessWindowTest.h"
#include "support/TempFolder.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "theme/ValueGrammar.h"
#include "toolkit/Window.h"
#include "toolkit/WindowProc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel::test {

// The main window as the contact screens see it: the gesture layer over the
// contact list page, and a host that records what the screens ask for.
class ScreenTestWindow : public Window, public IContactScreenHost {
public:
    ScreenTestWindow() : Window(u"contact") { }
    ~ScreenTestWindow() override
    {
        // Another window may have registered itself as host since, and its registration must
        // survive this one's end.
        if (GetContactScreenHost() == this)
            SetContactScreenHost(nullptr);
    }

    void BuildUi() override
    {
        SetContactScreenHost(this);
        gesture = Add<GestureControl>(Handle(), u"gesture");
        screen = Add<ContactContainerPanel>(Handle(), u"contactcontainer");
    }

    std::vector<std::string> calls;
    // Changing this repaints nothing by itself; a test has to invalidate the window and pump
    // before the badge follows.
    int unread { 0 };
    bool pageActive { true };
    GestureControl* gesture { nullptr };
    ContactContainerPanel* screen { nullptr };

    void ShowContactList(WindowHandle, bool animate) override { calls.push_back(animate ? "list animated" : "list plain"); }
    void ShowSmsContacts(WindowHandle, bool force) override { calls.push_back(force ? "sms forced" : "sms"); }
    void ShowFavoriteContacts(WindowHandle, bool force) override { calls.push_back(force ? "favorites forced" : "favorites"); }
    void ShowAllContacts(WindowHandle) override { calls.push_back("all"); }
    void OpenSmsPanel(WindowHandle, IListItem*, const std::u16string&, uint32_t) override { calls.push_back("sms panel"); }
    void OpenContactDetail(WindowHandle, IListItem*) override { calls.push_back("card"); }
    void ToggleFilterMenu(WindowHandle) override { calls.push_back("filter menu"); }
    void TogglePhonePad(WindowHandle) override { calls.push_back("phone pad"); }
    void OpenOptions(WindowHandle) override { calls.push_back("options"); }
    bool LaunchSystemContacts() override
    {
        calls.push_back("system contacts");
        return true;
    }
    int UnreadSmsCount() const override { return unread; }
    ContactContainerPanel* MainContactScreen() const override { return screen; }
    bool IsPageActive(WindowHandle) const override { return pageActive; }
};

// A headless 240x320 screen and the program's built-in settings.
class ScreenTest : public HeadlessWindowTest {
protected:
    void SetUp() override
    {
        StopDisplay();
        m_home = std::make_unique<ScopedProgramFolder>(m_folder.Path());
        ResetRegistryForTests();
        GetUserSettings().ResetForTests();
        DisplayOptions options;
        options.backend = BackendKind::Headless;
        options.scriptPath = "";
        // A failed assertion ends SetUp early and gtest skips the test body but still runs
        // TearDown, so m_window can be null there.
        ASSERT_TRUE(StartDisplay(options));
        SetScreenSize({ 240, 320 });
        ResetVgaScreenForTests();
        // Loaded before the window exists because controls hold on to settings they have read; a
        // test that loads others later must also call ResetAllSettingCaches.
        GetSettingsStore().Load(&m_provider, DefaultThemeFile);
        m_window = new ScreenTestWindow();
        ASSERT_TRUE(m_window->Create(u""));
        m_handle = m_window->Handle();
        Pump();
    }

    void TearDown() override
    {
        // A test may already have closed the window, so it is deleted only while its handle still
        // leads to this object.
        if (FindWindowObject(m_handle) == m_window)
            delete m_window;
        StopDisplay();
        GetSettingsStore().Clear();
        GetUserSettings().ResetForTests();
        ResetRegistryForTests();
        m_home.reset();
        ResetScreenForTests();
        ResetVgaScreenForTests();
    }

    // Lets the virtual clock run, so due timers fire.
    void Wait(uint32_t milliseconds)
    {
        DisplayClock()->Advance(milliseconds);
        Pump();
    }


    // Declared before m_home so that it is destroyed after it: the program folder points into this
    // directory.
    TempFolder m_folder;
    std::unique_ptr<ScopedProgramFolder> m_home;
    DefaultSettingProvider m_provider;
    ScreenTestWindow* m_window { nullptr };
};

}
