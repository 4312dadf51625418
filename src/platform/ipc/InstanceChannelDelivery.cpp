#include "platform/ipc/InstanceChannel.h"

#include "platform/files/TextEncoding.h"
#include "platform/window/WindowSystem.h"

namespace nimbrel {

void InstanceChannel::DeliverTo(WindowHandle window)
{
    RegisterMessage(ActivateMessageName);
    SetHandler([window](const InstanceRequest& request) {
        // Bringing a window forward is the window thread's business, so activation travels as a message too.
        if (request.kind == InstanceRequest::Kind::Activate)
            return PostOutsideMessage(window, FromUtf8(ActivateMessageName), 0, 0);
        return PostOutsideMessage(window, FromUtf8(request.messageName), request.wParam, request.lParam);
    });
}

}
