#include "theme/SettingsStore.h"

#include "graphics/Image.h"

namespace nimbrel {

std::unique_ptr<Image> SettingsStore::LoadImage(std::u16string_view path)
{
    {
        // The archive has one read position: pictures and settings members take turns.
        std::lock_guard lock(m_archiveMutex);
        if (m_archive) {
            ZipEntryInfo entry;
            const bool found = FindThemeEntry(path, entry);
            if (std::unique_ptr<Image> image = Image::FromArchive(m_themeFileName, m_archive.get(), path, found ? &entry : nullptr))
                return image;
        }
    }
    return Image::FromFile(path);
}

}
