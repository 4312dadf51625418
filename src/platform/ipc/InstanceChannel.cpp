#include "platform/ipc/InstanceChannel.h"

#include "platform/files/TextEncoding.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace nimbrel {

namespace {

// Request layout: magic, kind, name length, two reserved bytes, wParam, lParam (both
// 64-bit little-endian as this machine stores them), then the name's bytes.
constexpr char ChannelMagic[4] = { 'N', 'B', 'I', '1' };
constexpr size_t HeaderSize = 4 + 1 + 1 + 2 + 8 + 8;
constexpr size_t MaxRequestSize = HeaderSize + InstanceChannel::MaxMessageNameLength;
constexpr int ReplyTimeoutMs = 3000;
constexpr int RequestTimeoutMs = 500;
constexpr int ConnectAttempts = 20;
constexpr int StartRounds = 5;

// The abstract socket address for a name; the user id keeps users apart.
socklen_t MakeAddress(std::string_view name, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::string text = "nimbrel-instance-" + std::to_string(geteuid()) + "-";
    if (text.size() + name.size() < sizeof address.sun_path - 1) {
        text += name;
    } else {
        // A long name is replaced by its hash so that it still fits.
        uint64_t hash = 14695981039346656037ull;
        for (unsigned char c : name)
            hash = (hash ^ c) * 1099511628211ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        text += hex;
    }
    std::memcpy(address.sun_path + 1, text.data(), text.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
}

std::optional<uid_t> PeerUser(int socket)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool WaitReadable(int socket, int timeoutMs)
{
    pollfd entry { socket, POLLIN, 0 };
    int result;
    do {
        result = poll(&entry, 1, timeoutMs);
    } while (result < 0 && errno == EINTR);
    return result == 1 && (entry.revents & POLLIN);
}

bool ValidName(std::string_view name)
{
    if (name.empty() || name.size() > InstanceChannel::MaxMessageNameLength || !IsValidUtf8(name))
        return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

void WriteWord(std::string& out, uint64_t value)
{
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    out.append(bytes, 8);
}

uint64_t ReadWord(std::string_view bytes, size_t offset)
{
    uint64_t value;
    std::memcpy(&value, bytes.data() + offset, 8);
    return value;
}

enum class Reply { NoServer, Refused, Accepted };

Reply Exchange(std::string_view name, const InstanceRequest& request)
{
    std::string packet = InstanceChannel::EncodeRequest(request);
    if (packet.empty())
        return Reply::Refused;
    sockaddr_un address;
    socklen_t addressLength = MakeAddress(name, address);
    // The running instance binds before it listens; a refused connection right after
    // losing the race is retried for a short while.
    for (int attempt = 0; attempt < ConnectAttempts; ++attempt) {
        int socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (socket < 0)
            return Reply::NoServer;
        if (connect(socket, reinterpret_cast<sockaddr*>(&address), addressLength) != 0) {
            int error = errno;
            close(socket);
            if (error != ECONNREFUSED && error != EAGAIN && error != EINTR)
                return Reply::NoServer;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // Requests go only to a server of the same user, never to one who took the name first.
        auto peer = PeerUser(socket);
        if (!peer || *peer != geteuid()) {
            close(socket);
            return Reply::NoServer;
        }
        Reply reply = Reply::Refused;
        if (send(socket, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size())
            && WaitReadable(socket, ReplyTimeoutMs)) {
            char answer = 0;
            if (recv(socket, &answer, 1, 0) == 1 && answer == 1)
                reply = Reply::Accepted;
        }
        close(socket);
        return reply;
    }
    return Reply::NoServer;
}

}

std::string InstanceChannel::EncodeRequest(const InstanceRequest& request)
{
    bool isMessage = request.kind == InstanceRequest::Kind::Message;
    if (request.kind != InstanceRequest::Kind::Activate && !isMessage)
        return {};
    if (isMessage ? !ValidName(request.messageName) : !request.messageName.empty())
        return {};
    std::string out(ChannelMagic, sizeof ChannelMagic);
    out += static_cast<char>(request.kind);
    out += static_cast<char>(request.messageName.size());
    out.append(2, '\0');
    WriteWord(out, static_cast<uint64_t>(request.wParam));
    WriteWord(out, static_cast<uint64_t>(request.lParam));
    out += request.messageName;
    return out;
}

std::optional<InstanceRequest> InstanceChannel::DecodeRequest(std::string_view bytes)
{
    if (bytes.size() < HeaderSize || bytes.size() > MaxRequestSize || std::memcmp(bytes.data(), ChannelMagic, sizeof ChannelMagic) != 0)
        return std::nullopt;
    auto kind = static_cast<uint8_t>(bytes[4]);
    size_t nameLength = static_cast<uint8_t>(bytes[5]);
    if (bytes[6] != 0 || bytes[7] != 0 || bytes.size() != HeaderSize + nameLength)
        return std::nullopt;
    InstanceRequest request;
    request.wParam = static_cast<WParam>(ReadWord(bytes, 8));
    request.lParam = static_cast<LParam>(ReadWord(bytes, 16));
    request.messageName = std::string(bytes.substr(HeaderSize));
    if (kind == static_cast<uint8_t>(InstanceRequest::Kind::Activate)) {
        if (nameLength != 0)
            return std::nullopt;
        request.kind = InstanceRequest::Kind::Activate;
    } else if (kind == static_cast<uint8_t>(InstanceRequest::Kind::Message)) {
        if (!ValidName(request.messageName))
            return std::nullopt;
        request.kind = InstanceRequest::Kind::Message;
    } else {
        return std::nullopt;
    }
    return request;
}

std::unique_ptr<InstanceChannel> InstanceChannel::TryBecomeServer(std::string_view name)
{
    int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return nullptr;
    sockaddr_un address;
    socklen_t addressLength = MakeAddress(name, address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), addressLength) != 0 || listen(listener, 16) != 0) {
        close(listener);
        return nullptr;
    }
    int wake = eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        close(listener);
        return nullptr;
    }
    return std::unique_ptr<InstanceChannel>(new InstanceChannel(listener, wake));
}

bool InstanceChannel::SendToRunning(std::string_view name, std::string_view messageName, WParam wParam, LParam lParam)
{
    InstanceRequest request;
    request.kind = InstanceRequest::Kind::Message;
    request.messageName = std::string(messageName);
    request.wParam = wParam;
    request.lParam = lParam;
    return Exchange(name, request) == Reply::Accepted;
}

bool InstanceChannel::ActivateRunning(std::string_view name)
{
    return Exchange(name, InstanceRequest {}) == Reply::Accepted;
}

InstanceStart InstanceChannel::Start(std::string_view name)
{
    // An instance that is just ending may still hold the name without answering; a few
    // rounds give it time to go, so two starts never both give up.
    for (int round = 0; round < StartRounds; ++round) {
        if (auto channel = TryBecomeServer(name))
            return { std::move(channel), false };
        if (Exchange(name, InstanceRequest {}) != Reply::NoServer)
            return { nullptr, true };
    }
    return {};
}

InstanceChannel::InstanceChannel(int listener, int wake)
    : m_listener(listener), m_wake(wake), m_allowedUser(static_cast<uint32_t>(geteuid()))
{
    m_thread = std::thread([this] { Serve(); });
}

InstanceChannel::~InstanceChannel()
{
    uint64_t one = 1;
    if (write(m_wake, &one, sizeof one) < 0) {
        // The thread also ends when the listener is shut down below.
    }
    shutdown(m_listener, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    close(m_listener);
    close(m_wake);
}

void InstanceChannel::SetHandler(Handler handler)
{
    std::lock_guard lock(m_handlerMutex);
    m_handler = std::move(handler);
    std::vector<InstanceRequest> held = std::move(m_held);
    m_held.clear();
    if (m_handler) {
        for (const InstanceRequest& request : held)
            m_handler(request);
    }
}

void InstanceChannel::Serve()
{
    for (;;) {
        pollfd entries[2] = { { m_listener, POLLIN, 0 }, { m_wake, POLLIN, 0 } };
        int result = poll(entries, 2, -1);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (entries[1].revents)
            return;
        if (entries[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return;
        if (!(entries[0].revents & POLLIN))
            continue;
        int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // Out of descriptors or a peer that gave up: pause rather than spin on the waiting connection.
            if (errno != EINTR && errno != ECONNABORTED)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        HandleConnection(connection);
        close(connection);
    }
}

void InstanceChannel::HandleConnection(int connection)
{
    auto peer = PeerUser(connection);
    if (!peer || *peer != m_allowedUser.load())
        return;
    // A peer that connects and says nothing is given up after half a second, so it cannot hold the channel.
    if (!WaitReadable(connection, RequestTimeoutMs))
        return;
    char buffer[MaxRequestSize + 1];
    ssize_t received = recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
    if (received <= 0)
        return;
    auto request = DecodeRequest(std::string_view(buffer, static_cast<size_t>(received)));
    bool accepted = false;
    if (request) {
        std::lock_guard lock(m_handlerMutex);
        if (m_handler) {
            accepted = m_handler(*request);
        } else if (m_held.size() < MaxHeldRequests) {
            // The running instance is still starting: its window takes the request once it exists.
            m_held.push_back(std::move(*request));
            accepted = true;
        }
    }
    char answer = accepted ? 1 : 0;
    send(connection, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

}
