/*
 * Lets the platform tests run windows on a headless display and check afterwards which messages
 * those windows got. MakeWindow puts a pointer to a Recorder into the window's user data, and
 * RecordingProcedure finds it there, stores the message and asks the hook before it falls back to
 * the default. Sent messages arrive during the call that causes them, posted ones once
 * PumpUntilIdle dispatches them.
 */
#pragma once

#include "platform/files/Clock.h"
#include "platform/window/Display.h"
#include "platform/window/EditBox.h"
#include "platform/window/WindowSystem.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace nimbrel::testing {

// Records every message its window receives; a hook may answer instead of the default.
struct Recorder {
    std::vector<Message> messages;
    // An empty result lets the default procedure run; a value, even 0, is returned as the answer
    // and the default is skipped.
    std::function<std::optional<LResult>(const Message&)> hook;

    std::vector<MessageId> Ids() const
    {
        std::vector<MessageId> ids;
        for (const Message& message : messages)
            ids.push_back(message.id);
        return ids;
    }
    size_t Count(MessageId id) const
    {
        size_t count = 0;
        for (const Message& message : messages)
            count += message.id == id;
        return count;
    }
    // Searches from the newest message back. The pointer leads into messages, so the next recorded
    // message or a clear can leave it dangling.
    const Message* Last(MessageId id) const
    {
        for (auto at = messages.rbegin(); at != messages.rend(); ++at)
            if (at->id == id)
                return &*at;
        return nullptr;
    }
};

inline LResult RecordingProcedure(const Message& message)
{
    auto* recorder = static_cast<Recorder*>(GetWindowUserData(message.window));
    if (recorder) {
        // Stored before the hook runs, so messages the hook answers are recorded as well.
        recorder->messages.push_back(message);
        if (recorder->hook)
            if (std::optional<LResult> result = recorder->hook(message))
                return *result;
    }
    return DefaultWindowProcedure(message);
}

inline WindowHandle MakeWindow(Recorder& recorder, Rect bounds, uint32_t style = WS_VISIBLE, WindowHandle parent = {},
    std::u16string className = u"test")
{
    WindowCreation creation;
    creation.className = std::move(className);
    creation.bounds = bounds;
    creation.style = style;
    creation.parent = parent;
    creation.procedure = RecordingProcedure;
    creation.userData = &recorder;
    return CreateWindow(creation);
}

// Handles everything queued, as a message loop does, until nothing is left.
inline int PumpUntilIdle()
{
    int handled = 0;
    Message message;
    // Messages posted by a handler are handled and counted in the same run.
    while (PeekMessage(message)) {
        TranslateMessage(message);
        DispatchMessage(message);
        ++handled;
    }
    return handled;
}

// A fresh headless display for every test.
class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StopDisplay();
        DisplayOptions options;
        options.backend = BackendKind::Headless;
        options.scriptPath = "";
        ASSERT_TRUE(StartDisplay(options));
    }
    void TearDown() override { StopDisplay(); }

    VirtualClock& Clock() { return *DisplayClock(); }
};

// A parent window with an edit box shown at 20,30 (120x60) that has the focus;
// the recorder holds what the parent sees from then on.
class FocusedEditBoxTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        m_parent = MakeWindow(m_recorder, { 0, 0, 300, 300 });
        m_edit = CreateEditBox(m_parent, { 20, 30, 140, 90 });
        ASSERT_TRUE(m_edit);
        ShowWindow(m_edit, ShowCommand::Show);
        SetFocus(m_edit);
        // Handles what creation and focus queued, so that the clear below leaves nothing to arrive
        // late.
        PumpUntilIdle();
        m_recorder.messages.clear();
    }

    Recorder m_recorder;
    WindowHandle m_parent;
    WindowHandle m_edit;
};

}
