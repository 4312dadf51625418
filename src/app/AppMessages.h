#pragma once

#include "platform/window/Messages.h"

namespace nimbrel {

// The program's registered messages. The same name gives the same id in every
// process, which is how a second start and the SMS interception address the
// running window. The toolkit registers its own three (full screen, position,
// keyboard) beside these.
MessageId NewSmsMessageId();
MessageId RefreshSmsCounterMessageId();
MessageId RefreshPhoneCallLogMessageId();
MessageId GoToSmsMessageId();
MessageId GoToFavoriteMessageId();
MessageId GoToContactsMessageId();
MessageId GoToDialpadMessageId();
// The registry watches on the signal strength and the battery post this: a
// repaint of the whole window whose parameters (the watched value) are never
// read as a rectangle.
MessageId RepaintWholeWindowMessageId();

}
