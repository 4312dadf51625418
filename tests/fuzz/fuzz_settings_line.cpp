// Feeds arbitrary text to the settings line parser, line by line, and the same
// bytes as the content of a theme member; then looks up what was stored.

#include "platform/files/TextEncoding.h"
#include "theme/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Fills one store line by line and a second from the raw bytes at once, then queries the first in
// both orientations, with fixed names and with names taken from its own entries. Results are
// dropped, so only a crash or sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nimbrel;
    std::u16string text = FromEightBit(std::string_view(reinterpret_cast<const char*>(data), size));
    SettingsStore store;
    size_t start = 0;
    std::u16string_view all(text);
    // Runs one step past the end so that a last line without a newline is parsed too; empty input
    // gives one empty line.
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i] != u'\n')
            continue;
        store.ParseLine(all.substr(start, i - start));
        start = i + 1;
    }
    SettingsStore member;
    member.LoadSettingsBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    member.GetBox(u"", u"a", u"", u"b");
    for (bool landscape : { false, true }) {
        store.SetLandscape(landscape);
        store.GetInt(u"ctx", u"a", u"", u"b");
        store.GetFloat(u"", u"a", u"b", u"c");
        store.GetColor(u"", u"a", u"b", u"c");
        store.GetBox(u"ctx", u"a", u"b", u"c")->Resolve(Rect { 0, 0, 480, 640 });
        store.GetText(u"", u"a", u"", u"b");
        for (const auto& [key, value] : store.SortedEntries(SettingsStore::Orientation::Common)) {
            std::u16string_view k(key);
            // Splits at the first dot: "a.b.c" is looked up as "a" and "b.c".
            size_t dot = k.find(u'.');
            if (dot == std::u16string_view::npos)
                continue;
            store.GetBox(u"", k.substr(0, dot), u"x", k.substr(dot + 1));
            store.GetInt(u"", k.substr(0, dot), u"", k.substr(dot + 1));
        }
    }
    return 0;
}
