/*
 * Tidies the program and image cache folders, remembering each folder so that later calls skip it.
 */
#include "theme/LeftoverFiles.h"

#include "graphics/ImageCacheFile.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/FileSystem.h"

#include <mutex>
#include <set>
#include <string>

namespace nimbrel {

void RemoveLeftoverTemporaryFiles()
{
    static std::mutex mutex;
    static std::set<std::u16string> tidied;
    for (const std::u16string& folder : { ProgramFolder(), GetImageCacheFolder() }) {
        // Held during the removal too, so a concurrent caller waits until it is done.
        std::lock_guard lock(mutex);
        if (tidied.insert(folder).second)
            RemoveStaleTemporaryFiles(folder);
    }
}

}
