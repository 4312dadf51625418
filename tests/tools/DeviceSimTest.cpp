/*
 * Runs the device simulator as a child process on a temporary program folder, then opens the
 * registry.db in that folder and checks what the command left there. RunDeviceSim starts the tool
 * and hands back its exit code; the fixture ties it to one folder and one RegistryStore. The tests
 * run a command first and read through Registry() afterwards, so each value checked has passed
 * from one process to another through the file. The exit codes expected are 0 for success, 1 for a
 * value or key that is not there and 2 for arguments the tool refuses.
 */
#include "support/TempFolder.h"

#include "platform/registry/RegistryStore.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves this declaration to the program. It stands outside the namespaces, since inside
// them it would name a different variable.
extern char** environ;

namespace nimbrel {
namespace {

constexpr auto Machine = RegistryRoot::LocalMachine;
constexpr auto User = RegistryRoot::CurrentUser;

// Runs the device simulator on a program folder and returns its exit code.
int RunDeviceSim(const std::string& home, std::vector<std::string> arguments)
{
    std::string tool = test::BinaryDir() + "/tools/device-sim/device-sim";
    arguments.insert(arguments.begin(), { tool, "--home", home });
    // These pointers lead into the strings of arguments, so they are taken only after the insert
    // above, which may move those strings.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With both outputs dropped, a test can judge a command only by its exit code and by the
    // registry.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int spawned = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1, like a failed spawn; exit statuses run from 0 to 255, so
    // the two cannot be confused.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RegistryValue Number(uint32_t number)
{
    return RegistryValue { RegistryType::Number, number, {} };
}

RegistryValue Text(std::u16string text)
{
    return RegistryValue { RegistryType::String, 0, std::move(text) };
}

class DeviceSimTest : public ::testing::Test {
protected:
    int Run(std::vector<std::string> arguments) { return RunDeviceSim(m_folder.Path(), std::move(arguments)); }
    RegistryStore& Registry()
    {
        if (!m_store)
            m_store = std::make_unique<RegistryStore>(m_folder.Path() + "/registry.db");
        return *m_store;
    }

    test::TempFolder m_folder;
    // Declared after m_folder and so destroyed before it: the store is gone while the folder
    // object still exists.
    std::unique_ptr<RegistryStore> m_store;
};

TEST_F(DeviceSimTest, StateCommandsWriteTheValuesTheProgramReads)
{
    struct Case {
        std::vector<std::string> arguments;
        RegistryRoot root;
        std::u16string path;
        std::u16string name;
        RegistryValue expected;
    };
    // Battery percentages are converted (100 is stored as 81 << 16 = 0x510000), while battery-raw
    // stores its number unchanged. The operator's literal is split before "com" because a hex
    // escape swallows the hex digits after it, and c is one.
    const std::vector<Case> cases = {
        { { "state", "signal", "80" }, Machine, u"System\\State\\Phone", u"Signal Strength Raw", Number(80) },
        { { "state", "battery", "100" }, Machine, u"System\\State\\Battery", u"Main", Number(81u << 16) },
        { { "state", "battery", "50" }, Machine, u"System\\State\\Battery", u"Main", Number(41u << 16) },
        { { "state", "battery", "20" }, Machine, u"System\\State\\Battery", u"Main", Number(0) },
        { { "state", "battery-raw", "0x00150001" }, Machine, u"System\\State\\Battery", u"Main", Number(0x150001) },
        { { "state", "operator", "Nimbus T\xc3\xa9l\xc3\xa9" "com" }, Machine, u"System\\State\\Phone", u"Current Operator Name", Text(u"Nimbus Télécom") },
        { { "state", "unread", "3" }, User, u"System\\State\\Messages\\SMS\\Unread", u"Count", Number(3) },
        { { "state", "calls", "1" }, Machine, u"System\\State\\Phone", u"Active Call Count", Number(1) },
        { { "state", "sms-account", "SMS" }, User, u"System\\State\\Messages\\SMS", u"Account Name", Text(u"SMS") },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(c.arguments), 0) << c.arguments[1];
        EXPECT_EQ(Registry().GetValue(c.root, c.path, c.name), c.expected) << c.arguments[1] << " " << c.arguments[2];
    }
    // Needs the name stored by the operator case above, or there would be nothing to clear.
    EXPECT_EQ(Run({ "state", "operator", "--none" }), 0);
    EXPECT_FALSE(Registry().GetValue(Machine, u"System\\State\\Phone", u"Current Operator Name"));
    EXPECT_EQ(Run({ "state", "show" }), 0);
}

TEST_F(DeviceSimTest, BadArgumentsChangeNothing)
{
    ASSERT_EQ(Run({ "state", "signal", "40" }), 0);
    // "4O" ends in a letter, and 4294967296 is 2^32, one more than a uint32_t holds. The last
    // entry has a good root and path but a bad number, so the check for key A below shows that no
    // half-made key stays behind.
    const std::vector<std::vector<std::string>> bad = {
        {},
        { "state" },
        { "state", "signal" },
        { "state", "signal", "101" },
        { "state", "signal", "-1" },
        { "state", "signal", "4O" },
        { "state", "signal", "40", "50" },
        { "state", "unread", "4294967296" },
        { "state", "volume", "3" },
        { "modem", "sms" },
        { "registry", "set-number", "HKEY_CLASSES_ROOT", "A", "b", "1" },
        { "registry", "set-number", "HKLM", "A", "b", "x" },
    };
    // The empty case needs its own label, since back() on an empty vector is undefined.
    for (const auto& arguments : bad)
        EXPECT_EQ(Run(arguments), 2) << (arguments.empty() ? "" : arguments.back());
    EXPECT_EQ(Registry().GetValue(Machine, u"System\\State\\Phone", u"Signal Strength Raw"), Number(40));
    EXPECT_FALSE(Registry().KeyExists(Machine, u"A"));
}

TEST_F(DeviceSimTest, RegistryCommandsEditAnyKey)
{
    EXPECT_EQ(Run({ "registry", "set-string", "HKCU", "Software\\Nimbrel\\Contact", "CurrentSIP", "nosip" }), 0);
    EXPECT_EQ(Registry().GetValue(User, u"Software\\Nimbrel\\Contact", u"CurrentSIP"), Text(u"nosip"));
    EXPECT_EQ(Run({ "registry", "set-number", "HKEY_CURRENT_USER", "Software\\Microsoft\\Inbox\\Settings", "SaveSent", "0" }), 0);
    EXPECT_EQ(Registry().GetValue(User, u"Software\\Microsoft\\Inbox\\Settings", u"SaveSent"), Number(0));
    EXPECT_EQ(Run({ "registry", "get", "HKCU", "Software\\Nimbrel\\Contact", "CurrentSIP" }), 0);
    EXPECT_EQ(Run({ "registry", "list", "HKCU", "Software" }), 0);
    EXPECT_EQ(Run({ "registry", "delete-value", "HKCU", "Software\\Nimbrel\\Contact", "CurrentSIP" }), 0);
    EXPECT_EQ(Run({ "registry", "delete-value", "HKCU", "Software\\Nimbrel\\Contact", "CurrentSIP" }), 1);
    EXPECT_EQ(Run({ "registry", "get", "HKCU", "Software\\Nimbrel\\Contact", "CurrentSIP" }), 1);
    // Software still holds Microsoft\Inbox\Settings at this point, so the command has to take a
    // whole tree away, not just an empty key.
    EXPECT_EQ(Run({ "registry", "delete-key", "HKCU", "Software" }), 0);
    EXPECT_FALSE(Registry().KeyExists(User, u"Software"));
    EXPECT_EQ(Run({ "registry", "list", "HKCU", "Software" }), 1);
}

TEST_F(DeviceSimTest, ARunningProgramsWatchHearsTheSimulator)
{
    ASSERT_EQ(Run({ "state", "unread", "1" }), 0);
    std::vector<std::optional<RegistryValue>> heard;
    // The large interval leaves it to the explicit check below to find the change.
    Registry().SetPollInterval(60000);
    Registry().AddWatch(User, u"System\\State\\Messages\\SMS\\Unread", u"Count", [&](const auto& value) { heard.push_back(value); });
    ASSERT_EQ(Run({ "state", "unread", "2" }), 0);
    Registry().CheckForOutsideChanges();
    // Exactly one entry: the 1 stored before the watch was added is not reported, and the 2 is
    // reported once.
    EXPECT_EQ(heard, std::vector<std::optional<RegistryValue>> { Number(2) });
}

}
}
