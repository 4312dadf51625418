/*
 * Turns one line of text into one settings lookup and the result back into text. The query is cut
 * into words, the first picks the command, the number of the others is checked, and only then are
 * they converted and the settings asked. A malformed query yields its problem twice: behind
 * "error: " in the line to print and bare for the caller to report. The words are views into the
 * query, so its text must stay alive until the answer is built.
 */
#include "SettingsProbe.h"

#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace nimbrel {

namespace {

// Runs of blanks, tabs and carriage returns separate words and never yield an empty one, so a line
// ending in CR LF reads like any other.
std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
            ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Words cannot produce an empty word, hence the "-" placeholder; with dashIsEmpty unset a "-"
// stays a literal dash.
std::u16string Part(std::string_view word, bool dashIsEmpty)
{
    if (dashIsEmpty && word == "-")
        return {};
    return FromUtf8(word);
}

bool ReadInt(std::string_view word, int& value)
{
    // from_chars stops at the first character that does not fit, so the end is compared too: "12"
    // and "-3" pass, "12px" and "+3" do not.
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

std::string Hex(ColorRef color)
{
    if (color == NoColor)
        return "none";
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", ColorRed(color), ColorGreen(color), ColorBlue(color));
    return text;
}

std::string FloatText(float value)
{
    char text[64];
    // The shortest form that reads back as the same float, with a point whatever the locale: 0.1f
    // gives "0.1".
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : "0";
}

}

SettingsAnswer AnswerSettingsQuery(SettingsStore& store, std::string_view query)
{
    auto answered = [](std::string text) { return SettingsAnswer { std::move(text), {} }; };
    auto unreadable = [](std::string problem) { return SettingsAnswer { "error: " + problem, problem }; };
    std::vector<std::string_view> words = Words(query);
    if (words.empty())
        return unreadable("empty query");
    std::string_view command = words[0];
    size_t arguments = words.size() - 1;

    // Gives an empty string when the count fits; "int C T N" gives "int takes 4 arguments, got 3".
    auto expect = [&](size_t count) -> std::string {
        if (arguments == count)
            return {};
        return std::string(command) + " takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s") + ", got "
            + std::to_string(arguments);
    };

    if (command == "int" || command == "bool" || command == "float" || command == "text" || command == "color" || command == "box") {
        // This check guarantees that words[1] to words[4] exist, and for box words[5] to words[8]
        // as well.
        std::string problem = expect(command == "box" ? 8 : 4);
        if (!problem.empty())
            return unreadable(problem);
        std::u16string context = Part(words[1], true), type = Part(words[2], false), name = Part(words[3], true), key = Part(words[4], false);
        if (command == "int")
            return answered(std::to_string(store.GetInt(context, type, name, key)));
        if (command == "bool")
            return answered(store.GetBool(context, type, name, key) ? "1" : "0");
        if (command == "float")
            return answered(FloatText(store.GetFloat(context, type, name, key)));
        if (command == "text")
            return answered(ToUtf8(store.GetText(context, type, name, key)));
        if (command == "color")
            return answered(Hex(store.GetColor(context, type, name, key)));
        Rect reference;
        if (!ReadInt(words[5], reference.left) || !ReadInt(words[6], reference.top) || !ReadInt(words[7], reference.right)
            || !ReadInt(words[8], reference.bottom))
            return unreadable("box needs four whole numbers for the reference rectangle");
        Rect box = store.GetBox(context, type, name, key)->Resolve(reference);
        return answered(std::to_string(box.left) + " " + std::to_string(box.top) + " " + std::to_string(box.right) + " " + std::to_string(box.bottom));
    }
    if (command == "gint" || command == "gtext" || command == "user" || command == "dump") {
        std::string problem = expect(1);
        if (!problem.empty())
            return unreadable(problem);
        std::u16string key = FromUtf8(words[1]);
        if (command == "gint")
            return answered(std::to_string(store.GetGlobalInt(key)));
        if (command == "gtext")
            return answered(ToUtf8(store.GetGlobalText(key)));
        if (command == "user")
            return answered(ToUtf8(GetUserSettings().Get(key, u"")));
        // A Linux path is taken as it is; any other name lives in the program folder.
        std::u16string path = words[1].starts_with('/') ? FromLinuxPath(words[1]) : key;
        // A failed dump is still an answered query: problem stays empty and only the text tells.
        return answered(store.Dump(path) ? "ok" : "failed");
    }
    return unreadable("unknown query \"" + std::string(command) + "\"");
}

}
