#pragma once

#include "platform/window/Messages.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace nimbrel {

// What a second start or another program of the same user may ask of the running instance.
struct InstanceRequest {
    enum class Kind : uint8_t {
        Activate = 1, // bring the running window to the front
        Message = 2,  // post a registered message by name, with scalar parameters
    };
    Kind kind { Kind::Activate };
    std::string messageName; // UTF-8; empty for Activate
    WParam wParam { 0 };
    LParam lParam { 0 };
};

class InstanceChannel;
class PrivateFolder;

// The outcome of the single-instance test at start-up.
struct InstanceStart {
    std::unique_ptr<InstanceChannel> channel; // this process is the running instance; keep it while the window lives
    bool anotherRuns { false };               // another instance runs and was asked to come to the front
};

// The single-instance lock and the channel for messages from outside the process:
// a lock file and a listening Unix socket, named from a name such as the main
// window's class name, in a folder only this user can enter (see PrivateFolder),
// so no other user can take the name first. The lock is held for the life of the
// channel and goes with the process however it ends, so of two starts at the same
// moment exactly one becomes the server. Both ends check that the other runs as
// the same user, and only well-formed requests reach the handler.
class InstanceChannel {
public:
    using Handler = std::function<bool(const InstanceRequest& request)>;

    // Becomes the running instance for the name; null when another process (or
    // another channel of this one) already is, or no private folder can hold the
    // lock and the socket.
    static std::unique_ptr<InstanceChannel> TryBecomeServer(std::string_view name);

    // The single-instance test: becomes the running instance, or asks the one that runs to
    // come to the front. Neither (no private folder can be used) leaves both fields empty,
    // and the program may then run without the lock.
    static InstanceStart Start(std::string_view name);

    // Hands a registered message to the running instance; true when it was accepted
    // within the wait (connecting, sending and the answer together).
    static bool SendToRunning(std::string_view name, std::string_view messageName, WParam wParam, LParam lParam,
        uint32_t waitMs = DefaultWaitMs);
    // Asks the running instance to bring its window to the front; true when accepted.
    static bool ActivateRunning(std::string_view name);
    // Whether an instance holds the name's lock now (it may be too busy to answer).
    static bool IsRunning(std::string_view name);

    static constexpr uint32_t DefaultWaitMs = 3000;

    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // The handler runs on the channel's own thread for every well-formed request; its
    // result is the answer the sender gets. Until a handler is set, requests (at most
    // MaxHeldRequests) are accepted and held, and the handler receives them when set.
    void SetHandler(Handler handler);

    // Delivers to a window: Message posts the message when this process registered
    // its name (anything else is refused); Activate posts the registered message
    // named ActivateMessageName, which the window answers by coming to the front.
    void DeliverTo(WindowHandle window);
    static constexpr std::string_view ActivateMessageName = "NimbrelActivateInstance";

    // The user id whose peers are heard (this process's by default). Tests only.
    void SetAllowedUserForTests(uint32_t uid) { m_allowedUser = uid; }
    // Where the channel listens (a file in its private folder).
    const std::string& SocketPath() const { return m_socketPath; }

    // Longest message name a request may carry, in bytes.
    static constexpr size_t MaxMessageNameLength = 255;
    static constexpr size_t MaxHeldRequests = 16;

    // The request's wire form and its strict reader, shared with the tests.
    static std::string EncodeRequest(const InstanceRequest& request);
    static std::optional<InstanceRequest> DecodeRequest(std::string_view bytes);

private:
    InstanceChannel(int listener, int wake, std::unique_ptr<PrivateFolder> folder, int lock, std::string stem);
    void Serve();
    void HandleConnection(int connection);

    int m_listener { -1 };
    int m_wake { -1 };
    std::unique_ptr<PrivateFolder> m_folder;
    int m_lock { -1 };
    std::string m_stem;
    std::string m_socketPath;
    std::atomic<uint32_t> m_allowedUser { 0 };
    std::mutex m_handlerMutex;
    Handler m_handler;
    std::vector<InstanceRequest> m_held;
    std::thread m_thread;
};

}
