/*
 * Shows and changes a fixed set of system-state values kept in the registry. The Values table ties
 * each command word to a root, key, value name and Kind; Show walks the whole table, while
 * RunStateCommand looks up one row and passes it to Set. The Kind decides which arguments are
 * accepted, how they are stored and how they are printed, so a further value of an existing Kind
 * needs only a new row. The registry store must open before any command is looked at.
 */
#include "Commands.h"

#include "platform/files/FileSystem.h"
#include "platform/registry/Registry.h"
#include "platform/storage/SqliteConnection.h"
#include "platform/files/TextEncoding.h"

#include <cstdio>

namespace nimbrel::devicesim {

const char* const StateUsage =
    "state show                  print every system-state value\n"
    "state signal PERCENT        signal strength, 0-100\n"
    "state battery PERCENT       battery level, 0-100, stored as the phone's level step\n"
    "                            (0, 21, 41, 61 or 81) in the high 16 bits\n"
    "state battery-raw NUMBER    the battery state word as it is\n"
    "state operator NAME         network operator name; --none removes it (no network)\n"
    "state unread COUNT          unread SMS count\n"
    "state calls COUNT           active call count\n"
    "state sms-account NAME      the SMS account's name";

namespace {

// Percent and BatteryPercent accept 0 to 100 and Number any 32-bit value. BatteryPercent also
// converts its argument before storing it.
enum class Kind { Percent, BatteryPercent, Number, Text };

// One settable value: the word typed after "state" and the place in the registry it stands for.
// Two rows may name the same place, as "battery" and "battery-raw" do.
struct StateValue {
    const char* command;
    Kind kind;
    RegistryRoot root;
    const char16_t* path;
    const char16_t* name;
};

constexpr const char16_t* PhoneKey = u"System\\State\\Phone";
constexpr const char16_t* BatteryKey = u"System\\State\\Battery";

const StateValue Values[] = {
    { "signal", Kind::Percent, RegistryRoot::LocalMachine, PhoneKey, u"Signal Strength Raw" },
    { "battery", Kind::BatteryPercent, RegistryRoot::LocalMachine, BatteryKey, u"Main" },
    { "battery-raw", Kind::Number, RegistryRoot::LocalMachine, BatteryKey, u"Main" },
    { "operator", Kind::Text, RegistryRoot::LocalMachine, PhoneKey, u"Current Operator Name" },
    { "unread", Kind::Number, RegistryRoot::CurrentUser, u"System\\State\\Messages\\SMS\\Unread", u"Count" },
    { "calls", Kind::Number, RegistryRoot::LocalMachine, PhoneKey, u"Active Call Count" },
    { "sms-account", Kind::Text, RegistryRoot::CurrentUser, u"System\\State\\Messages\\SMS", u"Account Name" },
};

// The phone reports the battery in five steps; the header's gauge is full at the top one.
uint32_t BatteryLevelStep(uint32_t percent)
{
    // The steps must run from high to low, since the first one reached wins: 50 passes over 81 and
    // 61 and gives 41. Below 21 the result is 0.
    for (uint32_t step : { 81u, 61u, 41u, 21u }) {
        if (percent >= step)
            return step;
    }
    return 0;
}

void Show()
{
    for (const StateValue& value : Values) {
        // The battery row shares its registry value with battery-raw, so it is skipped here and
        // the word is printed once, under the name "battery".
        if (value.kind == Kind::BatteryPercent)
            continue;
        bool battery = value.command == std::string_view("battery-raw");
        std::printf("%-12s ", battery ? "battery" : value.command);
        if (value.kind == Kind::Text) {
            auto text = RegistryGetString(value.root, value.path, value.name);
            std::printf("%s\n", text ? ToUtf8(*text).c_str() : "(none)");
        } else if (auto number = RegistryGetDWORD(value.root, value.path, value.name)) {
            // The level sits in the high 16 bits, so 0x00290000 prints as level 41.
            if (battery)
                std::printf("0x%08x (level %u)\n", *number, *number >> 16);
            else
                std::printf("%u\n", *number);
        } else {
            std::printf("(none)\n");
        }
    }
}

int Set(const StateValue& value, std::string_view argument)
{
    bool written = false;
    switch (value.kind) {
    case Kind::Text:
        if (argument == "--none") {
            auto key = RegistryKey::Open(value.root, value.path);
            // The aim is that the value is absent afterwards. A missing key already meets it, and
            // a delete that reports failure still counts as success if the value cannot be found.
            // This works for every Text row, so sms-account takes --none too.
            written = !key || key->DeleteValue(value.name) || !key->GetValue(value.name);
        } else {
            written = RegistrySetString(value.root, value.path, value.name, FromUtf8(argument));
        }
        break;
    case Kind::Percent:
    case Kind::BatteryPercent:
    case Kind::Number: {
        // The limit is checked while parsing, so a percentage of 101 is refused before anything is
        // written.
        auto number = ParseNumber(argument, value.kind == Kind::Number ? UINT32_MAX : 100);
        if (!number)
            return Complain("state " + std::string(value.command) + ": not a valid value: " + std::string(argument));
        // Only BatteryPercent is reduced to a step and shifted: 50 becomes 41, stored as
        // 0x00290000. The other kinds are stored as typed.
        uint32_t stored = value.kind == Kind::BatteryPercent ? BatteryLevelStep(*number) << 16 : *number;
        written = RegistrySetDWORD(value.root, value.path, value.name, stored);
        break;
    }
    }
    if (!written) {
        std::fprintf(stderr, "device-sim: cannot write the registry\n");
        return Failure;
    }
    return Success;
}

}

int RunStateCommand(const Arguments& arguments)
{
    if (arguments.empty())
        return Complain(std::string("usage:\n") + StateUsage);
    if (!ProgramRegistry()) {
        std::fprintf(stderr, "device-sim: %s\n", storage::CannotOpenStore("the registry", MapPath(ProgramFolder() + u"\\registry.db")).c_str());
        return Failure;
    }
    if (arguments[0] == "show" && arguments.size() == 1) {
        Show();
        return Success;
    }
    for (const StateValue& value : Values) {
        if (arguments[0] == value.command) {
            if (arguments.size() != 2)
                return Complain("state " + std::string(value.command) + " takes one value");
            return Set(value, arguments[1]);
        }
    }
    return Complain("unknown state command: " + std::string(arguments[0]));
}

}
