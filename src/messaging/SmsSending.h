#pragma once

#include "mapi/MAPIRow.h"
#include "platform/files/FileTime.h"
#include "platform/messaging/MessageResults.h"

#include <string>
#include <string_view>

namespace nimbrel {

// Sending one SMS through the phone's SMS library and filing its copy in the
// messaging store's Sent Items. Everything here may run on any thread; the
// one thing the user sees, the error box when the SMS service cannot be
// opened, is shown on the main window's thread.

// The current user's messaging settings: "SMSDeliveryNotify" and "SaveSent".
inline constexpr std::u16string_view InboxSettingsKey = u"Software\\Microsoft\\Inbox\\Settings";

// A delivery report is asked for when the key cannot be opened or the value
// is the number 1; a missing value, a text or any other number means none.
bool IsSmsDeliveryReportEnabled();
// Sent SMS are filed unless the value is the number 0.
bool IsSaveSentEnabled();

inline constexpr std::u16string_view SmsServiceErrorText = u"Could not open a handle to the SMS text message service.";

// Sends one SMS to the number as typed (international when it begins with
// "+"), the text as its UTF-16 units without a terminating NUL, with a
// delivery report when the settings ask for one. A number longer than the
// library's 255 units is never cut to fit, since a cut number is somebody
// else's: it fails with InvalidArgument. Negative on failure.
HResult SendTextSms(std::u16string_view number, std::u16string_view text);

// What one send did: the library's result, when it was sent (UTC) and the
// Sent Items copy (its entry id; empty when none was filed).
struct SmsSendOutcome {
    HResult result { results::Ok };
    FileTime time;
    MAPIRow sentCopy;

    bool Failed() const { return result < 0; }
};

// Sends, and after a success files the copy in Sent Items ("SaveSent"
// allowing) with the recipient's name and number. A failed copy is silent:
// the send still counts as done.
SmsSendOutcome SendSmsAndRecord(std::u16string_view recipientName, std::u16string_view number, std::u16string_view text);

// Files a sent SMS in the "SMS" store's Sent Items; the copy's row, or an
// empty one when a step failed.
MAPIRow FileSentCopy(std::u16string_view recipientName, std::u16string_view number, std::u16string_view text, FileTime time);

// The text of a failed bubble: the failure text, a blank and the result in
// lower-case hexadecimal in parentheses ("... (80004005)").
std::u16string SendFailureText(std::u16string_view failureText, HResult result);

// Send workers running in the process. The exit waits a bounded time for
// them, so a send in progress still files its copy; one that hangs in the
// phone is not waited for any longer.
void NoteSmsSendStarted();
void NoteSmsSendEnded();
// True once no send runs, false when the wait (real time) ran out first.
bool WaitForSmsSends(uint32_t milliseconds);
int RunningSmsSends();

// The compose line's counter: "(left/160)" while the text fits one SMS
// ("(left/70)" once a unit is above 0xFF), else "(left in the last part/parts)".
std::u16string SmsCounterText(std::u16string_view text);

}
