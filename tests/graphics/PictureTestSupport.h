#pragma once

#include "core/DiagnosticLog.h"
#include "graphics/Image.h"
#include "platform/files/Screen.h"
#include "support/PictureFixtures.h"
#include "support/TempFolder.h"
#include "support/ZipWriter.h"
#include "theme/ImageHolder.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace nimbrel::test {

// A program folder of its own (with its storage card inside), fresh user
// settings and log, an empty picture map.
class PictureFixture : public ::testing::Test {
protected:
    PictureFixture()
        : m_home(m_folder.Path())
    {
        GetUserSettings().ResetForTests();
        ResetLogForTests();
        ImageCache::Instance().Clear();
    }
    ~PictureFixture() override
    {
        GetSettingsStore().Clear();
        ImageCache::Instance().Clear();
        ResetLogForTests();
        GetUserSettings().ResetForTests();
    }

    void UserSetting(const std::string& lines) const
    {
        m_folder.Write("usersetting.ini", lines);
        GetUserSettings().Load();
    }

    // A member of the loaded theme through the archive loader, found as the settings store finds it.
    static std::unique_ptr<Image> ThemeMember(std::u16string_view archiveName, std::u16string_view member)
    {
        SettingsStore& store = GetSettingsStore();
        ZipEntryInfo entry;
        const bool found = store.FindThemeEntry(member, entry);
        return Image::FromArchive(archiveName, store.ThemeArchive(), member, found ? &entry : nullptr);
    }

    std::string CachePath(const std::string& name) const { return m_folder.Path() + "/Storage Card/_cache/" + name; }

    // The names in the image cache folder, sorted.
    std::vector<std::string> CacheFolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path() + "/Storage Card/_cache"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Moves a file's time into the past, as if written long ago.
    static void MakeOlder(const std::string& path, int seconds)
    {
        auto time = std::filesystem::last_write_time(path);
        std::filesystem::last_write_time(path, time - std::chrono::seconds(seconds));
    }

    // The RGB565 form of an ARGB pixel.
    static Pixel565 To565(uint32_t argb) { return Rgb565((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

    // Whether two RGB565 pixels are within a tolerance (in 8-bit steps) in every channel.
    static bool Near565(Pixel565 a, Pixel565 b, int tolerance)
    {
        auto channels = [](Pixel565 p) {
            return std::array<int, 3> { (p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3 };
        };
        auto ca = channels(a), cb = channels(b);
        for (int i = 0; i < 3; ++i)
            if (std::abs(ca[i] - cb[i]) > tolerance)
                return false;
        return true;
    }

    // Counts pixels of the image that are further than the tolerance from the ARGB source.
    static int Mismatches(const Image& image, const std::vector<uint32_t>& argb, int tolerance, bool checkAlpha)
    {
        const Surface& s = image.GetSurface();
        int bad = 0;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) {
                uint32_t want = argb[static_cast<size_t>(y) * s.Width() + x];
                if (!Near565(s.PixelAt(x, y), To565(want), tolerance))
                    ++bad;
                else if (checkAlpha && (!s.HasAlpha() || s.AlphaRow(y)[x] != want >> 24))
                    ++bad;
            }
        return bad;
    }

    TempFolder m_folder;
    ScopedProgramFolder m_home;
};

}
