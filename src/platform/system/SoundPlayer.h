#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// Sounds are played by another program, named with its arguments by
// NIMBREL_SOUND_APP: it gets the file's Linux path as one more argument (an
// argument vector, never a shell). Unset, nothing plays.
inline constexpr const char* SoundPlayerVariable = "NIMBREL_SOUND_APP";

// One sound playing: the player started for it. Stopping (or destroying it)
// ends the player and reaps it.
class PlayingSound {
public:
    ~PlayingSound();
    PlayingSound(const PlayingSound&) = delete;
    PlayingSound& operator=(const PlayingSound&) = delete;

    // Ends the player when it still runs and waits for it.
    void Stop();
    // The player's process id; 0 once stopped.
    int ProcessId() const { return m_process; }

private:
    friend std::unique_ptr<PlayingSound> PlaySoundFile(std::u16string_view devicePath);
    explicit PlayingSound(int process) : m_process(process) { }

    int m_process { 0 };
};

// Starts playing a file named in the phone's form ("\windows\a.wav", under the
// device root) in the background. With tracing on, prints its "launch" line.
// Null when no player is configured, the name is empty or the player could
// not start.
std::unique_ptr<PlayingSound> PlaySoundFile(std::u16string_view devicePath);

// The argument vector a file would be played with; empty without a player.
std::vector<std::string> SoundPlayerCommand(std::u16string_view devicePath);

}
