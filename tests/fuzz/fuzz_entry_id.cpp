#include "platform/messaging/EntryId.h"
#include "platform/messaging/MessageFolder.h"
#include "platform/messaging/MessageItem.h"
#include "platform/messaging/MessageSession.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// Any bytes offered as an entry id (another program hands them over in the
// shared SMS buffer) either name a message of the store or nothing: never a
// crash, never a read outside the bytes. An id that decodes encodes back to
// the same bytes.
namespace {

using namespace nimbrel;

struct Store {
    std::unique_ptr<MessageSession> session;
    std::unique_ptr<MessageFolder> inbox;
    std::vector<uint8_t> message;
};

std::string g_folder;

Store& TheStore()
{
    static Store store = [] {
        Store made;
        char folder[] = "/tmp/nimbrel-fuzz-entry-id-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        g_folder = folder;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(g_folder, ignored);
        });
        if (MessageSession::Logon(g_folder + "/messages.db", nullptr, made.session) < 0
            || made.session->OpenSmsFolder(tags::InboxEntryId, made.inbox) < 0)
            std::abort();
        std::unique_ptr<MessageItem> message;
        if (made.inbox->CreateMessage(message) < 0 || message->SaveChanges() < 0)
            std::abort();
        PropRow id;
        const PropTag tag[] = { tags::EntryId };
        message->GetProps(tag, id);
        made.message = id[0].bytes;
        return made;
    }();
    return store;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (auto id = EntryId::Decode(bytes); id && id->Encode() != bytes)
        std::abort();
    Store& store = TheStore();
    std::unique_ptr<MessageItem> message;
    HResult opened = store.session->OpenEntry(bytes, message);
    if ((opened >= 0) != (bytes == store.message))
        std::abort();
    HResult inFolder = store.inbox->OpenEntry(bytes, message);
    if ((inFolder >= 0) != (bytes == store.message))
        std::abort();
    if (bytes != store.message) {
        const std::vector<uint8_t> ids[] = { bytes };
        if (store.inbox->DeleteMessages(ids) >= 0)
            std::abort();
    }
    return 0;
}
