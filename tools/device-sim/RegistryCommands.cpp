/*
 * Lists, reads, writes and deletes single registry keys and values from the command line.
 * RunRegistryCommand checks the root's name and then that the registry store opens, before it
 * looks at which command was given. It converts path and name from UTF-8 to UTF-16 once for all
 * commands, and the printing helpers convert back. Each command is matched together with its
 * argument count, so a wrong count falls through to the usage text at the end.
 */
#include "Commands.h"

#include "platform/files/FileSystem.h"
#include "platform/registry/Registry.h"
#include "platform/storage/SqliteConnection.h"
#include "platform/files/TextEncoding.h"

#include <cstdio>

namespace nimbrel::devicesim {

const char* const RegistryUsage =
    "registry list ROOT [PATH]                      subkeys and values of a key\n"
    "registry get ROOT PATH NAME                    one value\n"
    "registry set-number ROOT PATH NAME NUMBER      creates the key when needed\n"
    "registry set-string ROOT PATH NAME TEXT        creates the key when needed\n"
    "registry delete-value ROOT PATH NAME\n"
    "registry delete-key ROOT PATH                  with everything below it\n"
    "  ROOT is HKEY_LOCAL_MACHINE (HKLM) or HKEY_CURRENT_USER (HKCU); PATH uses \"\\\"";

namespace {

// Every type other than Number is printed as text. A number appears in both bases: 16 gives
// "number 16 (0x00000010)".
void PrintValue(const RegistryValue& value)
{
    if (value.type == RegistryType::Number)
        std::printf("number %u (0x%08x)\n", value.number, value.number);
    else
        std::printf("string %s\n", ToUtf8(value.text).c_str());
}

int List(RegistryRoot root, std::u16string_view path)
{
    auto key = RegistryKey::Open(root, path);
    if (!key) {
        std::fprintf(stderr, "device-sim: no such key\n");
        return Failure;
    }
    for (const auto& name : key->SubkeyNames())
        std::printf("key    %s\n", ToUtf8(name).c_str());
    for (const auto& name : key->ValueNames()) {
        // A name whose value cannot be read is left out of the listing, which still succeeds.
        if (auto value = key->GetValue(name)) {
            std::printf("value  %s = ", ToUtf8(name).c_str());
            PrintValue(*value);
        }
    }
    return Success;
}

// Turns the outcome of a change into an exit code, so that all the writing and deleting commands
// report failure alike.
int Result(bool done)
{
    if (done)
        return Success;
    std::fprintf(stderr, "device-sim: the registry refused the change\n");
    return Failure;
}

}

int RunRegistryCommand(const Arguments& arguments)
{
    if (arguments.size() < 2)
        return Complain(std::string("usage:\n") + RegistryUsage);
    std::string_view command = arguments[0];
    auto root = ParseRegistryRoot(arguments[1]);
    if (!root)
        return Complain("unknown root: " + std::string(arguments[1]));
    if (!ProgramRegistry()) {
        std::fprintf(stderr, "device-sim: %s\n", storage::CannotOpenStore("the registry", MapPath(ProgramFolder() + u"\\registry.db")).c_str());
        return Failure;
    }
    // Left empty when not given, as in "list ROOT"; the commands that need a path or name insist
    // on it through their argument counts.
    std::u16string path = arguments.size() > 2 ? FromUtf8(arguments[2]) : std::u16string();
    std::u16string name = arguments.size() > 3 ? FromUtf8(arguments[3]) : std::u16string();

    if (command == "list" && arguments.size() <= 3)
        return List(*root, path);
    if (command == "get" && arguments.size() == 4) {
        auto key = RegistryKey::Open(*root, path);
        // A missing key and a missing value both end up as nullopt here and share one message.
        auto value = key ? key->GetValue(name) : std::nullopt;
        if (!value) {
            std::fprintf(stderr, "device-sim: no such value\n");
            return Failure;
        }
        PrintValue(*value);
        return Success;
    }
    if (command == "set-number" && arguments.size() == 5) {
        // Accepts the full 32-bit range in decimal or hexadecimal, so "0x10" stores 16.
        auto number = ParseNumber(arguments[4]);
        if (!number)
            return Complain("not a 32-bit number: " + std::string(arguments[4]));
        return Result(RegistrySetDWORD(*root, path, name, *number));
    }
    if (command == "set-string" && arguments.size() == 5)
        return Result(RegistrySetString(*root, path, name, FromUtf8(arguments[4])));
    if (command == "delete-value" && arguments.size() == 4) {
        auto key = RegistryKey::Open(*root, path);
        return Result(key && key->DeleteValue(name));
    }
    if (command == "delete-key" && arguments.size() == 3)
        return Result(RegistryDeleteKey(*root, path));
    return Complain(std::string("usage:\n") + RegistryUsage);
}

}
