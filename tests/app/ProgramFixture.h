#pragma once

#include "app/ContactWindow.h"
#include "app/DefaultSettingProvider.h"
#include "app/ScreenTransitions.h"
#include "platform/files/Screen.h"
#include "platform/registry/Registry.h"
#include "platform/window/Display.h"
#include "platform/window/Shell.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactDetailPanel.h"
#include "screens/ContactSmartListControl.h"
#include "screens/FilterMenuPanel.h"
#include "support/HeadlessWindowTest.h"
#include "support/TempFolder.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "theme/ValueGrammar.h"
#include "toolkit/Panel.h"
#include "toolkit/WindowProc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel::test {

// Every transition navigation asked for, as a short line ("switch 1").
class RecordingTransitions final : public IScreenTransitions {
public:
    std::vector<std::string> calls;
    Rect lastArea {};
    bool lastHadArea { false };

    void Slide(WindowHandle window, bool direction, const Rect* area) override { Record(window, "slide", direction, area); }
    void Switch(WindowHandle window, bool direction, const Rect* area) override { Record(window, "switch", direction, area); }
    void Flip(WindowHandle window, bool direction) override { Record(window, "flip", direction, nullptr); }
    void Genie(WindowHandle window, const Rect& area, const Rect&) override { Record(window, "genie", false, &area); }

private:
    // Every control hears the transition as it would around the animation.
    void Record(WindowHandle window, const char* what, bool direction, const Rect* area)
    {
        BroadcastTransitionStart(window);
        BroadcastTransitionEnd(window);
        calls.push_back(std::string(what) + " " + (direction ? "1" : "0"));
        lastHadArea = area != nullptr;
        lastArea = area ? *area : Rect {};
    }
};

// A headless 240x320 screen, a fresh program folder (and so a fresh registry
// and instance name) and the settings loaded as the program loads them.
class ProgramTest : public HeadlessWindowTest {
protected:
    void SetUp() override
    {
        StopDisplay();
        m_home = std::make_unique<ScopedProgramFolder>(m_folder.Path());
        ResetRegistryForTests();
        SetScreenSize({ 240, 320 });
        ResetVgaScreenForTests();
        GetUserSettings().ResetForTests();
        DisplayOptions options;
        options.backend = BackendKind::Headless;
        options.scriptPath = "";
        ASSERT_TRUE(StartDisplay(options));
        SetScreenSize({ 240, 320 });
        ClearRecordedMessageBoxes();
        GetSettingsStore().Load(&m_provider, DefaultThemeFile);
    }

    void TearDown() override
    {
        CloseWindow();
        StopDisplay();
        GetSettingsStore().Clear();
        GetUserSettings().ResetForTests();
        ResetRegistryForTests();
        m_home.reset();
        ResetScreenForTests();
        ResetVgaScreenForTests();
    }

    // The program's window, created and painted once, its contact list loaded,
    // so the rows a test finds and the screen it checks are the same however
    // busy the machine is.
    ContactWindow& Open(std::u16string_view commandLine = u"")
    {
        ContactWindow& window = Create(commandLine);
        Pump();
        if (ContactSmartListControl* list = window.ContactContainer() ? window.ContactContainer()->ContactList() : nullptr) {
            EXPECT_TRUE(list->WaitForLoading(10000));
        }
        Pump();
        return window;
    }

    // The program's window as its creation leaves it, before any message is handled.
    ContactWindow& Create(std::u16string_view commandLine = u"")
    {
        m_window = new ContactWindow();
        ContactWindowInstance = m_window;
        EXPECT_TRUE(m_window->Create(commandLine));
        m_handle = m_window->Handle();
        m_window->Navigator().SetTransitions(&m_transitions);
        return *m_window;
    }

    void CloseWindow()
    {
        if (m_window && FindWindowObject(m_handle) == m_window)
            delete m_window;
        m_window = nullptr;
    }

    ContactContainerPanel& Container() { return *m_window->ContactContainer(); }

    // Which of the three pages shows: "list", "card", "sms", or how many when not one.
    std::string VisiblePage()
    {
        std::vector<std::string> shown;
        if (m_window->ContactContainer()->IsVisible())
            shown.push_back("list");
        if (m_window->ContactCard()->IsVisible())
            shown.push_back("card");
        if (m_window->SmsScreen()->IsVisible())
            shown.push_back("sms");
        if (shown.size() == 1)
            return shown.front();
        return std::to_string(shown.size()) + " pages";
    }

    TempFolder m_folder;
    std::unique_ptr<ScopedProgramFolder> m_home;
    DefaultSettingProvider m_provider;
    RecordingTransitions m_transitions;
    ContactWindow* m_window { nullptr };
};

}
