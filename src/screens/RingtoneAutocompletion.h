#pragma once

#include "toolkit/AutocompleteAction.h"

#include <memory>
#include <string>
#include <string_view>

namespace nimbrel {

class PlayingSound;

// Where a ringtone preview plays: at most one sound at a time.
class SoundPreview {
public:
    virtual ~SoundPreview() = default;
    // Starts a file (a phone path); false when nothing plays.
    virtual bool Start(std::u16string_view devicePath) = 0;
    // Ends the sound that plays, if any.
    virtual void Stop() = 0;
};

// The preview through the configured sound player (NIMBREL_SOUND_APP).
class PlayerSoundPreview final : public SoundPreview {
public:
    PlayerSoundPreview();
    ~PlayerSoundPreview() override;
    bool Start(std::u16string_view devicePath) override;
    void Stop() override;

private:
    std::unique_ptr<PlayingSound> m_sound;
};

// The ringtone picker: "Default" (an empty value, which leaves the contact on
// the default ringtone), then the sound files of "\windows\" and "\my
// documents\my ringtones\" in the order the folders list them. Touching one
// plays it and keeps the picker open; OK stops the preview, Cancel does not
// (it plays on until the next preview or until the picker's row goes).
class RingtoneAutocompletion : public SimpleAutocompleteAction {
public:
    // Plays through the sound player, or through the given preview.
    explicit RingtoneAutocompletion(std::unique_ptr<SoundPreview> preview = nullptr);
    ~RingtoneAutocompletion() override;

    void Fill(SmartListControl& list, EditControl& target) override;
    // Plays the row's file; false: the picker stays open.
    bool OnChoose(IListItem* row) override;
    void OnAccepted() override;

    // Stops the sound that plays, then starts the file (nothing for an empty name).
    void Play(std::u16string_view devicePath);
    bool IsPlaying() const { return m_playing; }

private:
    void StopSound();

    std::unique_ptr<SoundPreview> m_preview;
    bool m_playing { false };
};

// Whether a folder entry's name is a sound the picker lists: its extension
// (from the last ".", unless a "\", "/" or white space follows it) is exactly
// ".wma", ".mid", ".wav" or ".mp3", in lower case.
bool IsRingtoneName(std::u16string_view name);

}
