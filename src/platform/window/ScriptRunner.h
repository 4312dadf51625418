#pragma once

#include "platform/files/Clock.h"
#include "platform/drawing/Geometry.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// Runs a text file of input steps, one step each time the program's message
// loop is idle, so every step sees the screen settled by the one before:
//   tap X Y | press X Y | move X Y | release X Y   the finger, screen coordinates
//   key NAME          a key pressed and released (see VirtualKeyFromName)
//   text "..."        characters typed into the focused window (\" \\ \n escapes)
//   wait MS           lets MS milliseconds pass, delivering the timers due meanwhile
//   pause MS          waits MS real milliseconds, handling messages meanwhile and
//                     moving a virtual clock along, so other programs can act mid-run
//   rotate            turns the screen
//   shot FILE.png     writes the screen to a PNG file
//   quit              ends the program's message loop
// Blank lines and lines starting with "#" are skipped. The display runs the
// script named by NIMBREL_SCRIPT; the loop ends when the script does.
class ScriptRunner {
public:
    // Reads the steps; false (and Error()) when a line cannot be read.
    bool Load(std::string_view text);
    bool LoadFile(const std::string& path);

    bool Finished() const { return m_next >= m_steps.size() && !m_waiting && !m_pausing; }
    // Runs the next step, or moves a virtual clock on while a wait lasts.
    // False when nothing can happen now (a wait on the real clock).
    bool Step(VirtualClock* clock);

    // The first problem met, with its line number; empty while all is well.
    const std::string& Error() const { return m_error; }
    // What the loop should end with: 0, or 2 for a script that could not run.
    int ExitCode() const { return m_error.empty() ? 0 : 2; }
    bool QuitRequested() const { return m_quit; }
    // While a wait runs on the real clock: the milliseconds it still lasts.
    std::optional<uint32_t> WaitLeft() const;

private:
    enum class Kind { Press, Move, Release, Key, Text, Wait, Pause, Rotate, Shot, Quit };
    struct Action {
        Kind kind { Kind::Quit };
        Point point;
        uint32_t number { 0 };
        std::string text;
        int line { 0 };
    };

    bool Fail(int line, const std::string& what);

    std::vector<Action> m_steps;
    size_t m_next { 0 };
    bool m_waiting { false };
    uint32_t m_waitUntil { 0 };
    bool m_pausing { false };
    std::chrono::steady_clock::time_point m_pauseEnd {};
    std::chrono::steady_clock::time_point m_pauseClock {}; // real time the virtual clock has caught up to
    bool m_quit { false };
    std::string m_error;
};

}
