/*
 * Parses a text script into a list of steps and plays them back as pointer, key and text input,
 * waits, rotations and screenshots. Load checks the whole script before anything runs, so a
 * malformed line is reported by number without any input having been sent. Step then does one
 * small piece of work per call, leaving the caller free to handle messages in between. Waits and
 * pauses are kept as state across calls: a wait is measured in ticks and can be skipped through
 * with a virtual clock, while a pause takes real time.
 */
#include "platform/window/ScriptRunner.h"

#include "platform/window/Display.h"
#include "platform/window/Keys.h"
#include "platform/window/Shell.h"
#include "platform/files/TextEncoding.h"
#include "platform/window/WindowSystem.h"
#include "platform/window/WindowSystemInternal.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

namespace nimbrel {

namespace {

// Carriage returns count as blanks here, so scripts with CRLF line endings parse the same; Words
// does not split on them and relies on this.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// The whole word must be a decimal number within low to high, both included. "12x" fails because
// parsing stops before the end of the word, and a number too large for 64 bits fails through the
// error code.
bool Number(std::string_view word, int64_t low, int64_t high, int64_t& value)
{
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size() && value >= low && value <= high;
}

// Takes the outer quotes off first, then resolves escapes: \n and \t become a newline and a tab,
// and a backslash before any other character yields that character. So "a\"b" gives a"b, while a
// bare quote inside is refused. A backslash just before the closing quote has nothing left to
// escape and is kept as it is.
bool Quoted(std::string_view rest, std::string& text)
{
    rest = Trim(rest);
    if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
        return false;
    rest = rest.substr(1, rest.size() - 2);
    text.clear();
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '\\' && i + 1 < rest.size()) {
            char next = rest[++i];
            text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else if (c == '"') {
            return false;
        } else {
            text += c;
        }
    }
    return true;
}

}

// Keeps the first error only, so later failures can't hide the original cause. Returns false so
// that parsing code can report and leave in one statement.
bool ScriptRunner::Fail(int line, const std::string& what)
{
    if (m_error.empty())
        m_error = "script line " + std::to_string(line) + ": " + what;
    return false;
}

bool ScriptRunner::Load(std::string_view text)
{
    m_steps.clear();
    m_next = 0;
    m_waiting = false;
    m_quit = false;
    m_error.clear();
    int lineNumber = 0;
    size_t at = 0;
    // The <= lets the last line through when it has no newline; end + 1 then passes the size and
    // ends the loop. Blank and comment lines still count, so reported numbers match the file.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = Trim(text.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        std::vector<std::string_view> words = Words(line);
        std::string_view verb = words[0];
        Action step;
        step.line = lineNumber;
        // Shared by the pointer verbs. It fills in the outer step as well as storing a copy, and
        // limits coordinates to the signed 16 bits that a pointer message can carry.
        auto point = [&](Kind kind) {
            int64_t x = 0, y = 0;
            if (words.size() != 3 || !Number(words[1], -32768, 32767, x) || !Number(words[2], -32768, 32767, y))
                return Fail(lineNumber, "expected " + std::string(verb) + " X Y");
            step.kind = kind;
            step.point = { static_cast<int>(x), static_cast<int>(y) };
            m_steps.push_back(step);
            return true;
        };
        if (verb == "tap") {
            // A tap is a press and a release at one place, each seen by the program on its own.
            if (!point(Kind::Press))
                return false;
            // step still holds the point stored by the press, so only the kind changes.
            step.kind = Kind::Release;
            m_steps.push_back(step);
        } else if (verb == "press") {
            if (!point(Kind::Press))
                return false;
        } else if (verb == "move") {
            if (!point(Kind::Move))
                return false;
        } else if (verb == "release") {
            if (!point(Kind::Release))
                return false;
        } else if (verb == "key") {
            if (words.size() != 2 || !VirtualKeyFromName(words[1]))
                return Fail(lineNumber, "expected key NAME with a known key name");
            step.kind = Kind::Key;
            step.number = *VirtualKeyFromName(words[1]);
            step.text = std::string(words[1]);
            m_steps.push_back(step);
        } else if (verb == "text") {
            // Works on the raw line after the four letters of the verb, because splitting into
            // words would lose runs of blanks inside the quotes.
            if (!Quoted(line.substr(4), step.text))
                return Fail(lineNumber, "expected text \"...\"");
            step.kind = Kind::Text;
            m_steps.push_back(step);
        } else if (verb == "wait") {
            int64_t ms = 0;
            if (words.size() != 2 || !Number(words[1], 0, 86400000, ms))
                return Fail(lineNumber, "expected wait MS");
            step.kind = Kind::Wait;
            step.number = static_cast<uint32_t>(ms);
            m_steps.push_back(step);
        } else if (verb == "pause") {
            int64_t ms = 0;
            if (words.size() != 2 || !Number(words[1], 0, 86400000, ms))
                return Fail(lineNumber, "expected pause MS");
            step.kind = Kind::Pause;
            step.number = static_cast<uint32_t>(ms);
            m_steps.push_back(step);
        } else if (verb == "rotate" || verb == "quit") {
            if (words.size() != 1)
                return Fail(lineNumber, "unexpected words after " + std::string(verb));
            step.kind = verb == "rotate" ? Kind::Rotate : Kind::Quit;
            m_steps.push_back(step);
        } else if (verb == "shot") {
            // The rest of the line is one file name, so it may contain spaces.
            std::string_view rest = Trim(line.substr(4));
            if (rest.empty())
                return Fail(lineNumber, "expected shot FILE.png");
            step.kind = Kind::Shot;
            step.text = std::string(rest);
            m_steps.push_back(step);
        } else {
            return Fail(lineNumber, "unknown step \"" + std::string(verb) + "\"");
        }
    }
    return true;
}

bool ScriptRunner::LoadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        m_steps.clear();
        m_next = 0;
        m_error = "cannot read the script " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Load(text.str());
}

// Milliseconds until the current wait ends, 0 if it is overdue, or nothing when no wait is
// running; a pause is not reported. The signed difference survives the tick counter wrapping: with
// now at 0xFFFFFFFB and the end at 5, it gives 10.
std::optional<uint32_t> ScriptRunner::WaitLeft() const
{
    if (!m_waiting)
        return std::nullopt;
    const int32_t left = static_cast<int32_t>(m_waitUntil - GetTickCount());
    return static_cast<uint32_t>(std::max(left, 0));
}

// Returns true when it made progress and should be called again. False means either that the
// script is finished or that a wait is running without a virtual clock, in which case WaitLeft
// tells the two apart.
bool ScriptRunner::Step(VirtualClock* clock)
{
    if (m_pausing) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= m_pauseEnd) {
            m_pausing = false;
            return true;
        }
        // Short slices, so messages from other threads and processes are handled meanwhile.
        const auto slice = std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(10), m_pauseEnd - now);
        std::this_thread::sleep_for(slice);
        // The virtual clock follows the time that really passed, however late a busy machine wakes us.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_pauseClock);
        if (clock && elapsed.count() > 0) {
            clock->Advance(static_cast<uint32_t>(elapsed.count()));
            // Moves on by the whole milliseconds handed to the clock, not to the present moment,
            // so fractions add up: after 10.6 ms the clock gets 10 and the 0.6 counts towards the
            // next slice.
            m_pauseClock += elapsed;
        }
        return true;
    }
    if (m_waiting) {
        uint32_t now = GetTickCount();
        if (static_cast<int32_t>(now - m_waitUntil) >= 0) {
            m_waiting = false;
            return true;
        }
        if (!clock)
            return false;
        // Time jumps to the next timer that falls inside the wait, or to its end.
        uint32_t due = 0;
        uint32_t target = m_waitUntil;
        // Stopping at each timer lets it be handled at its own time. With a wait from 1000 to 1100
        // and a timer due at 1030, this call advances 30 ms and a later one covers the rest.
        if (detail::NextTimerDue(due) && static_cast<int32_t>(target - due) > 0)
            target = due;
        // A timer that is already due would give zero or a negative step; at least 1 ms keeps the
        // wait moving towards its end.
        clock->Advance(static_cast<uint32_t>(std::max<int32_t>(1, static_cast<int32_t>(target - now))));
        return true;
    }
    if (m_next >= m_steps.size())
        return false;
    const auto& step = m_steps[m_next++];
    switch (step.kind) {
    case Kind::Press:
        InjectPointer(PointerAction::Press, step.point);
        break;
    case Kind::Move:
        InjectPointer(PointerAction::Move, step.point);
        break;
    case Kind::Release:
        InjectPointer(PointerAction::Release, step.point);
        break;
    case Kind::Key: {
        // As a keyboard does: the key, its character as text, then the key coming up.
        detail::InjectKeyboardKey(step.number, false);
        char16_t character = CharacterOfKey(step.number);
        // Keys without a printable character send only the down and up events. For a one-character
        // name the script's own spelling is typed, so the case written there is kept.
        if (character >= 32) {
            char16_t typed = step.text.size() == 1 ? static_cast<char16_t>(static_cast<unsigned char>(step.text[0])) : character;
            TypeText(std::u16string(1, typed));
        }
        detail::InjectKeyboardKey(step.number, true);
        break;
    }
    case Kind::Text:
        TypeText(FromUtf8(step.text));
        break;
    case Kind::Wait:
        m_waiting = true;
        // Only sets the end time; the following calls do the waiting, and the next step starts
        // after they clear the flag.
        m_waitUntil = GetTickCount() + step.number;
        break;
    case Kind::Pause:
        m_pausing = true;
        m_pauseClock = std::chrono::steady_clock::now();
        m_pauseEnd = m_pauseClock + std::chrono::milliseconds(step.number);
        break;
    case Kind::Rotate:
        RotateScreen();
        break;
    case Kind::Shot:
        // A failed screenshot is recorded in m_error but doesn't stop the script, so the remaining
        // steps still run.
        if (!SaveScreenshot(step.text))
            Fail(step.line, "cannot write the screenshot " + step.text);
        break;
    case Kind::Quit:
        m_quit = true;
        // Skips whatever follows, so the next call finds no steps and returns false.
        m_next = m_steps.size();
        break;
    }
    return true;
}

}
