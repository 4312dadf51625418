/*
 * Isolates theme tests that share process-wide state: the constructor resets the screen, user
 * settings and log, and the destructor resets them again for whichever test runs next. Tests write
 * archives or a settings file into a temporary folder, then load them through the code under test.
 * Because these are globals, two such tests cannot run at once in one process.
 */
#pragma once

#include "core/DiagnosticLog.h"
#include "platform/files/Screen.h"
#include "platform/files/TextEncoding.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"
#include "theme/IDefaultSettingProvider.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "theme/ValueGrammar.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace nimbrel::test {

// A program folder of its own, a known screen, fresh user settings and log.
class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture()
        : m_home(m_folder.Path())
    {
        UseScreen(480, 640);
        GetUserSettings().ResetForTests();
        ResetLogForTests();
    }
    ~SettingsFixture() override
    {
        ResetLogForTests();
        GetUserSettings().ResetForTests();
        ResetScreenForTests();
        ResetVgaScreenForTests();
    }

    static void UseScreen(int width, int height)
    {
        SetScreenSize({ width, height });
        ResetVgaScreenForTests();
    }

    static void Feed(SettingsStore& store, std::initializer_list<const char16_t*> lines)
    {
        for (const char16_t* line : lines)
            store.ParseLine(line);
    }

    // A theme archive in the program folder.
    void WriteTheme(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) const
    {
        ASSERT_TRUE(WriteZip(m_folder.Path() + "/" + name, members));
    }

    void DeveloperMode(bool on) const
    {
        // Replaces the whole settings file, and Load then drops values that were set but not
        // saved.
        m_folder.Write("usersetting.ini", on ? "developer=1\r\n" : "");
        GetUserSettings().Load();
    }

    static std::string Utf8(std::u16string_view text) { return ToUtf8(text); }

    // Declared before m_home, which takes its path, and so destroyed after it.
    TempFolder m_folder;
    ScopedProgramFolder m_home;
};

}
