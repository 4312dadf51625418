/*
 * Offers the device's sound files as rows and plays the one the user picks. Choosing a row stops
 * the previous preview before starting the next, while accepting or destroying the object stops it
 * for good. The playing flag follows the result of Start, so Stop is called only for a preview
 * that did start.
 */
#include "screens/RingtoneAutocompletion.h"

#include "core/TextRoutines.h"
#include "platform/files/DeviceFolders.h"
#include "platform/system/SoundPlayer.h"
#include "toolkit/list/SimpleItem.h"
#include "toolkit/list/SmartListControl.h"

#include <array>

namespace nimbrel {

namespace {

constexpr std::array<std::u16string_view, 2> RingtoneFolders = { u"\\windows\\", u"\\my documents\\my ringtones\\" };
constexpr std::array<std::u16string_view, 4> RingtoneExtensions = { u".wma", u".mid", u".wav", u".mp3" };

}

bool IsRingtoneName(std::u16string_view name)
{
    // The last dot decides: "a.b.mp3" gives ".mp3". A separator after it means the dot belongs to
    // a folder name.
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    const std::u16string_view extension = name.substr(dot);
    for (char16_t c : extension)
        if (c == u'\\' || c == u'/' || IsWhiteSpace(c))
            return false;
    for (std::u16string_view known : RingtoneExtensions)
        if (extension == known)
            return true;
    return false;
}

PlayerSoundPreview::PlayerSoundPreview() = default;
PlayerSoundPreview::~PlayerSoundPreview() = default;

bool PlayerSoundPreview::Start(std::u16string_view devicePath)
{
    // The member holds the sound while it plays; resetting it in Stop lets it go.
    m_sound = PlaySoundFile(devicePath);
    return m_sound != nullptr;
}

void PlayerSoundPreview::Stop()
{
    m_sound.reset();
}

RingtoneAutocompletion::RingtoneAutocompletion(std::unique_ptr<SoundPreview> preview)
    : m_preview(preview ? std::move(preview) : std::make_unique<PlayerSoundPreview>())
{
}

RingtoneAutocompletion::~RingtoneAutocompletion()
{
    StopSound();
}

void RingtoneAutocompletion::Fill(SmartListControl& list, EditControl&)
{
    auto* defaultRow = new SimpleItem(&list, u"");
    defaultRow->SetLabel(u"Default");
    list.AddItem(defaultRow);
    for (std::u16string_view folder : RingtoneFolders) {
        for (const std::u16string& name : ListDeviceFolder(folder)) {
            if (!IsRingtoneName(name))
                continue;
            auto* row = new SimpleItem(&list, name);
            // The row is made with the bare file name but its value is the full path, such as
            // "\windows\alarm.wav", which Play needs.
            row->SetValue(std::u16string(folder) + name);
            list.AddItem(row);
        }
    }
}

bool RingtoneAutocompletion::OnChoose(IListItem* row)
{
    if (auto* choice = dynamic_cast<SimpleItem*>(row))
        Play(choice->Value());
    return false;
}

void RingtoneAutocompletion::OnAccepted()
{
    StopSound();
}

void RingtoneAutocompletion::Play(std::u16string_view devicePath)
{
    StopSound();
    // An empty path only silences the previous preview.
    if (!devicePath.empty())
        m_playing = m_preview->Start(devicePath);
}

void RingtoneAutocompletion::StopSound()
{
    if (!m_playing)
        return;
    m_playing = false;
    m_preview->Stop();
}

}
