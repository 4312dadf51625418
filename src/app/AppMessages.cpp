/*
 * Registers the program's window messages by name once, as constants of this file, and hands out
 * their ids through plain accessors, so senders and ContactWindow::OnMessage compare the same
 * values.
 */
#include "app/AppMessages.h"

namespace nimbrel {

namespace {

// Registered during static initialisation, before the program's entry runs.
const MessageId NewSmsId = RegisterMessage(u"NimbrelNewSMS");
const MessageId RefreshSmsCounterId = RegisterMessage(u"NimbrelRefreshSMSCounter");
const MessageId RefreshPhoneCallLogId = RegisterMessage(u"NimbrelRefreshPhoneCallLog");
// The four GoTo names are repeated in SwitchMessageName in ContactWindow.cpp; a differing spelling
// would give another id.
const MessageId GoToSmsId = RegisterMessage(u"g_nblGoToSms");
const MessageId GoToFavoriteId = RegisterMessage(u"g_nblGoToFavorite");
const MessageId GoToContactsId = RegisterMessage(u"g_nblGoToContacts");
const MessageId GoToDialpadId = RegisterMessage(u"g_nblGoToDialpad");
const MessageId RepaintWholeWindowId = RegisterMessage(u"NimbrelRepaintWholeWindow");

}

// Called from another file's static initialisation, an accessor may still return 0.
MessageId NewSmsMessageId() { return NewSmsId; }
MessageId RefreshSmsCounterMessageId() { return RefreshSmsCounterId; }
MessageId RefreshPhoneCallLogMessageId() { return RefreshPhoneCallLogId; }
MessageId GoToSmsMessageId() { return GoToSmsId; }
MessageId GoToFavoriteMessageId() { return GoToFavoriteId; }
MessageId GoToContactsMessageId() { return GoToContactsId; }
MessageId GoToDialpadMessageId() { return GoToDialpadId; }
MessageId RepaintWholeWindowMessageId() { return RepaintWholeWindowId; }

}
