#pragma once

// The program's window on a headless 240x320 screen, with helpers to tap
// controls, hold them on the virtual clock and read what the modem recorded.

#include "app/ProgramFixture.h"
#include "contacts/ContactListItem.h"
#include "phone/PhonePad.h"
#include "phone/PhonePadKey.h"
#include "platform/files/Clock.h"
#include "platform/messaging/MessageDatabase.h"
#include "platform/messaging/ModemRecords.h"
#include "platform/messaging/PhoneCalls.h"
#include "platform/window/Display.h"

#include <string>
#include <vector>

namespace nimbrel::test {

class PhoneTest : public ProgramTest {
protected:
    void TearDown() override
    {
        EndSimulatedCalls();
        ProgramTest::TearDown();
    }

    static Point Centre(const LightControl& control)
    {
        const Rect& r = control.Bounds();
        return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    }

    void TapControl(const LightControl& control)
    {
        const Point p = Centre(control);
        Tap(p.x, p.y);
    }

    // Presses the control, holds it past the long-press delay, then lifts.
    void HoldControl(const LightControl& control, uint32_t milliseconds = 400)
    {
        const Point p = Centre(control);
        Press(p.x, p.y);
        DisplayClock()->Advance(milliseconds);
        Pump();
        Release(p.x, p.y);
    }

    // The pad key of that name ("0"-"9", "#", "C"); the keys stand in this order.
    static PhonePadKey& KeyOf(PhonePad& pad, char16_t name)
    {
        const std::u16string_view order = u"123456789#0C";
        const size_t index = order.find(name);
        PhonePadKey* key = pad.Key(index == std::u16string_view::npos ? 0 : index);
        EXPECT_EQ(key->Name(), std::u16string(1, name));
        return *key;
    }

    std::vector<DialedCallRecord> Dialed() const
    {
        return ReadDialedCalls(messagestore::ProgramDatabasePath()).value_or(std::vector<DialedCallRecord> {});
    }
};

}
