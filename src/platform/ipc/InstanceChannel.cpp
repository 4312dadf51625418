#include "platform/ipc/InstanceChannel.h"

#include "platform/files/TextEncoding.h"
#include "platform/ipc/PrivateFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
constexpr int RequestTimeoutMs = 500;
constexpr int StartRounds = 5;
constexpr int LockAttempts = 3;

using Clock = std::chrono::steady_clock;

// The files of a name: a fixed-length hash, so any name fits the socket address.
std::string FileStem(std::string_view name)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("instance-") + hex;
}

std::string LockName(const std::string& stem) { return stem + ".lock"; }
std::string SocketName(const std::string& stem) { return stem + ".sock"; }

flock WholeFileLock(short type)
{
    flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

// Whether a running instance holds the name's lock in the folder (it may still be binding its socket).
bool LockHeld(const PrivateFolder& folder, const std::string& stem)
{
    int file = openat(folder.Descriptor(), LockName(stem).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        return false;
    flock probe = WholeFileLock(F_WRLCK);
    bool held = fcntl(file, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    close(file);
    return held;
}

// Takes the name's lock in the folder, for as long as the returned descriptor stays open;
// -1 when another channel holds it.
int TakeLock(const PrivateFolder& folder, const std::string& stem)
{
    const std::string name = LockName(stem);
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
        int file = openat(folder.Descriptor(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file < 0)
            return -1;
        struct stat mine;
        flock lock = WholeFileLock(F_WRLCK);
        if (fstat(file, &mine) != 0 || !S_ISREG(mine.st_mode) || mine.st_uid != geteuid() || fcntl(file, F_OFD_SETLK, &lock) != 0) {
            close(file);
            return -1;
        }
        // An instance that just ended removes its lock file; the lock counts only on the file the name still leads to.
        struct stat named;
        if (fstatat(folder.Descriptor(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == mine.st_dev
            && named.st_ino == mine.st_ino)
            return file;
        close(file);
    }
    return -1;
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
        result = poll(&entry, 1, std::max(timeoutMs, 0));
    } while (result < 0 && errno == EINTR);
    return result == 1 && (entry.revents & POLLIN);
}

int MillisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<int64_t>(left, 0));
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

Reply ExchangeIn(const PrivateFolder& folder, const std::string& stem, const std::string& packet, Clock::time_point deadline)
{
    sockaddr_un address;
    unsigned addressLength = 0;
    if (!folder.SocketAddress(SocketName(stem), address, addressLength))
        return Reply::NoServer;
    for (;;) {
        // Non-blocking, so a running instance that has stopped answering cannot hold the caller past its wait.
        int socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (socket < 0)
            return Reply::NoServer;
        if (connect(socket, reinterpret_cast<sockaddr*>(&address), static_cast<socklen_t>(addressLength)) != 0) {
            int error = errno;
            close(socket);
            if (error != ENOENT && error != ECONNREFUSED && error != EAGAIN && error != EINTR)
                return Reply::NoServer;
            // Nobody holds the lock: nothing runs here. Held: the instance is still binding, or its queue is full.
            if (!LockHeld(folder, stem))
                return Reply::NoServer;
            if (Clock::now() >= deadline)
                return Reply::Refused;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10, MillisecondsLeft(deadline) + 1)));
            continue;
        }
        // Requests go only to a server of the same user.
        auto peer = PeerUser(socket);
        if (!peer || *peer != geteuid()) {
            close(socket);
            return Reply::NoServer;
        }
        Reply reply = Reply::Refused;
        if (send(socket, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size())
            && WaitReadable(socket, MillisecondsLeft(deadline))) {
            char answer = 0;
            if (recv(socket, &answer, 1, 0) == 1 && answer == 1)
                reply = Reply::Accepted;
        }
        close(socket);
        return reply;
    }
}

Reply Exchange(std::string_view name, const InstanceRequest& request, uint32_t waitMs)
{
    std::string packet = InstanceChannel::EncodeRequest(request);
    if (packet.empty())
        return Reply::Refused;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    const std::string stem = FileStem(name);
    for (const PrivateFolder& folder : PrivateFolder::Candidates(false)) {
        Reply reply = ExchangeIn(folder, stem, packet, deadline);
        if (reply != Reply::NoServer)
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
    std::vector<PrivateFolder> folders = PrivateFolder::Candidates(true);
    if (folders.empty())
        return nullptr;
    const std::string stem = FileStem(name);
    auto folder = std::make_unique<PrivateFolder>(std::move(folders.front()));
    int lock = TakeLock(*folder, stem);
    if (lock < 0)
        return nullptr;
    auto giveUp = [&](int descriptor) {
        if (descriptor >= 0)
            close(descriptor);
        unlinkat(folder->Descriptor(), SocketName(stem).c_str(), 0);
        unlinkat(folder->Descriptor(), LockName(stem).c_str(), 0);
        close(lock);
        return nullptr;
    };
    // An instance started where another folder came first (another environment) is still the running one.
    for (size_t i = 1; i < folders.size(); ++i) {
        if (LockHeld(folders[i], stem))
            return giveUp(-1);
    }
    // What is left of an instance that ended without tidying up; the lock says none runs.
    unlinkat(folder->Descriptor(), SocketName(stem).c_str(), 0);
    int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    unsigned addressLength = 0;
    if (listener < 0 || !folder->SocketAddress(SocketName(stem), address, addressLength)
        || bind(listener, reinterpret_cast<sockaddr*>(&address), static_cast<socklen_t>(addressLength)) != 0
        || listen(listener, 16) != 0)
        return giveUp(listener);
    // The folder already keeps others out; the file says so as well.
    fchmodat(folder->Descriptor(), SocketName(stem).c_str(), 0600, 0);
    int wake = eventfd(0, EFD_CLOEXEC);
    if (wake < 0)
        return giveUp(listener);
    return std::unique_ptr<InstanceChannel>(new InstanceChannel(listener, wake, std::move(folder), lock, stem));
}

bool InstanceChannel::SendToRunning(std::string_view name, std::string_view messageName, WParam wParam, LParam lParam, uint32_t waitMs)
{
    InstanceRequest request;
    request.kind = InstanceRequest::Kind::Message;
    request.messageName = std::string(messageName);
    request.wParam = wParam;
    request.lParam = lParam;
    return Exchange(name, request, waitMs) == Reply::Accepted;
}

bool InstanceChannel::ActivateRunning(std::string_view name)
{
    return Exchange(name, InstanceRequest {}, DefaultWaitMs) == Reply::Accepted;
}

bool InstanceChannel::IsRunning(std::string_view name)
{
    const std::string stem = FileStem(name);
    for (const PrivateFolder& folder : PrivateFolder::Candidates(false)) {
        if (LockHeld(folder, stem))
            return true;
    }
    return false;
}

InstanceStart InstanceChannel::Start(std::string_view name)
{
    // An instance that is just ending may still hold the lock without answering; a few
    // rounds give it time to go, so two starts never both give up.
    for (int round = 0; round < StartRounds; ++round) {
        if (auto channel = TryBecomeServer(name))
            return { std::move(channel), false };
        if (Exchange(name, InstanceRequest {}, DefaultWaitMs) != Reply::NoServer)
            return { nullptr, true };
    }
    return {};
}

InstanceChannel::InstanceChannel(int listener, int wake, std::unique_ptr<PrivateFolder> folder, int lock, std::string stem)
    : m_listener(listener)
    , m_wake(wake)
    , m_folder(std::move(folder))
    , m_lock(lock)
    , m_stem(std::move(stem))
    , m_allowedUser(static_cast<uint32_t>(geteuid()))
{
    m_socketPath = m_folder->Path() + "/" + SocketName(m_stem);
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
    // The files go while the lock is still held, so no new instance loses its own to this one.
    unlinkat(m_folder->Descriptor(), SocketName(m_stem).c_str(), 0);
    unlinkat(m_folder->Descriptor(), LockName(m_stem).c_str(), 0);
    close(m_lock);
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
