/*
 * Writes the stored settings as one readable UTF-8 text with CR LF line ends. Dump takes a sorted
 * list for each orientation and goes through each list twice: first for the ordinary settings,
 * section by section, then for the texts, gathered at the end. The whole text is built in memory
 * before the file is written.
 */
#include "theme/SettingsStore.h"

#include "core/TextRoutines.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"

#include <optional>

namespace nimbrel {

namespace {

bool IsTextKey(std::u16string_view key)
{
    return key.ends_with(u".text");
}

void AppendLine(std::string& out, std::u16string_view text)
{
    out += ToUtf8(text);
    out += "\r\n";
}

void AppendEntries(std::string& out, const std::vector<std::pair<std::u16string, std::u16string>>& entries, bool texts,
    std::u16string_view prefix = {})
{
    for (const auto& [key, value] : entries) {
        // One list serves both parts: with `texts` false the keys ending in ".text" are passed
        // over, with `texts` true the others are.
        if (IsTextKey(key) != texts)
            continue;
        out += ToUtf8(prefix);
        out += ToUtf8(key);
        out += '=';
        out += ToUtf8(value);
        out += "\r\n";
    }
}

}

bool SettingsStore::Dump(std::u16string_view path) const
{
    // A dump asked for in the middle of a load already holds the store.
    std::optional<ReadLock> lock;
    // The lock stays empty for the writing thread; for another thread it is held until the return,
    // the file write included.
    if (m_writer.load(std::memory_order_acquire) != std::this_thread::get_id())
        lock.emplace(*this);
    auto landscape = SortedEntries(Orientation::Landscape);
    auto portrait = SortedEntries(Orientation::Portrait);
    auto common = SortedEntries(Orientation::Common);

    std::string out;
    AppendLine(out, u"# settings dump");
    AppendLine(out, u"# use it only as reference, DO NOT USE AS SETTINGS.INI file");
    AppendLine(out, u"");
    AppendLine(out, u"# settings used for landscape");
    AppendEntries(out, landscape, false);
    AppendLine(out, u"");
    AppendLine(out, u"# settings used for portrait");
    AppendLine(out, u"");
    AppendEntries(out, portrait, false);
    AppendLine(out, u"");
    AppendLine(out, u"# settings used for both");
    AppendLine(out, u"");
    AppendEntries(out, common, false);
    AppendLine(out, u"");
    AppendLine(out, u"# localization");
    AppendLine(out, u"# DO NOT CHANGE COPYRIGHT OR ABOUT INFORMATION");
    AppendLine(out, u"");
    // The texts of both orientations, the common ones first; an orientation's
    // texts keep their prefix so they read as the lines that made them.
    AppendEntries(out, common, true);
    // The prefix is put before the stored key: title.text with the value Hi comes out as
    // portrait.title.text=Hi.
    AppendEntries(out, portrait, true, u"portrait.");
    AppendEntries(out, landscape, true, u"landscape.");
    AppendLine(out, u"");
    AppendLine(out, u"# done");
    return WriteFileAtomically(MakeAbsolutePath(path), out);
}

}
