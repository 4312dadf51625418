/*
 * Checks how files are saved into the user's folder and how remains of interrupted saves are
 * cleared. The first test plants links at the target and at plausible temporary names, then saves;
 * the second plants leftovers named after an ended process and loads the settings, which sweeps
 * them away.
 */
#include "SettingsTestSupport.h"

#include "graphics/ImageCacheFile.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/FileSystem.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nimbrel {
namespace {

namespace fs = std::filesystem;

class SafeSaves : public test::SettingsFixture { };

TEST_F(SafeSaves, NoSaveFollowsALinkPlantedAtItsFileOrBesideIt)
{
    struct Case {
        const char* file;
        std::function<bool()> save;
    } cases[] = {
        { "usersetting.ini", [] {
              GetUserSettings().Set(u"theme", u"Night.zip");
              return GetUserSettings().Save();
          } },
        { "dump.txt", [] {
              SettingsStore store;
              store.ParseLine(u"a.box=1");
              return store.Dump();
          } },
    };
    test::TempFolder elsewhere;
    elsewhere.Write("victim", "precious");
    const std::string pid = std::to_string(getpid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = m_folder.Path() + "/" + c.file;
        // All three links lead to the same outside file, so writing through any of them would
        // change "precious".
        for (const std::string& name : { file, file + ".tmp", file + ".tmp" + pid })
            fs::create_symlink(elsewhere.Path() + "/victim", name);
        EXPECT_TRUE(c.save());
        EXPECT_EQ(elsewhere.Read("victim"), "precious");
        // The link itself was replaced by a regular file, so the stat below describes the saved
        // file and not the link's target.
        EXPECT_FALSE(fs::is_symlink(file));
        struct stat info;
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "saved files are the user's alone";
    }
    EXPECT_NE(m_folder.Read("usersetting.ini").find("theme=Night.zip\r\n"), std::string::npos);
    EXPECT_EQ(m_folder.Read("dump.txt").rfind("# settings dump", 0), 0u);
}

TEST_F(SafeSaves, TheSettingsLoadRemovesWhatKilledSavesLeftBehind)
{
    // A process that has ended, as one killed mid-save has.
    pid_t killed = fork();
    // _exit ends the child at once, without running exit handlers or flushing output buffers
    // copied from the test process.
    if (killed == 0)
        _exit(0);
    // Until it is waited for, an ended child still holds its process number and could pass for a
    // running one.
    waitpid(killed, nullptr, 0);
    const std::string leftover = "usersetting.ini.nbltmp-" + std::to_string(killed) + "-Q1w2E3r4T5";
    m_folder.Write(leftover, "theme=Half");
    const std::string cached = "Storage Card/_cache/Dream.zip_a.png.nbl.nbltmp-" + std::to_string(killed) + "-Q1w2E3r4T5";
    m_folder.Write(cached, "half a picture");
    // This name has neither the marker nor a process number, so the sweep must leave it alone.
    m_folder.Write("notes.tmp", "the user's own");

    GetSettingsStore().Load(nullptr, u"Dream.zip");
    EXPECT_FALSE(m_folder.Exists(leftover));
    EXPECT_FALSE(m_folder.Exists(cached));
    EXPECT_TRUE(m_folder.Exists("notes.tmp"));
    GetSettingsStore().Clear();
}

}
}
