/*
 * Checks the channel through which a later start of a program finds the running one and hands it a
 * request. A test typically takes a unique name with TryBecomeServer, gives the server a handler
 * from an Inbox, sends through the static client calls or a raw socket, and compares what the
 * inbox holds. A send returns the handler's answer, so the request is already recorded by then and
 * the inbox can be read without waiting. The contest for a name is run both between threads and
 * between processes, and the last tests cover delivery to a window and the wire form.
 */
#include "platform/ipc/InstanceChannel.h"
#include "InstanceNames.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nimbrel {
namespace {

// Records the requests a server accepts.
class Inbox {
public:
    // The returned function keeps a pointer to this inbox, which must therefore outlive any call
    // of it. Requests are recorded even when the answer is a refusal, so a test can tell a refused
    // request from one that never arrived.
    InstanceChannel::Handler Handler(bool accept = true)
    {
        return [this, accept](const InstanceRequest& request) {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            return accept;
        };
    }
    // Returns a copy made under the lock, so the caller can examine it while the handler may still
    // be adding requests.
    std::vector<InstanceRequest> Requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    std::mutex m_mutex;
    std::vector<InstanceRequest> m_requests;
};

// Connects to a server's socket file the way an outside program would, bypassing our client.
int ConnectRaw(const std::string& path)
{
    // The zero fill supplies the terminator after the path, because the memcpy below copies only
    // the characters. For the same reason the path must be strictly shorter than sun_path, and the
    // address length counts one byte more than the path.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.data(), path.size());
    // SOCK_SEQPACKET keeps message boundaries: one send is one request, so a missing or extra byte
    // is noticed and not taken for part of a stream.
    int socket = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(socket);
        return -1;
    }
    return socket;
}

// Sends raw bytes and returns the answer byte, or -1 when the server hung up without one.
int SendRaw(const std::string& path, const std::string& bytes)
{
    int socket = ConnectRaw(path);
    // -2 keeps a failed connection apart from -1, which stands for no answer.
    if (socket < 0)
        return -2;
    // With MSG_NOSIGNAL, a server that has already hung up causes an error here and not a SIGPIPE
    // that would end the test program.
    send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    pollfd entry { socket, POLLIN, 0 };
    char answer = 0;
    // A hang-up also wakes poll, but recv then returns 0, so the result is -1. Three seconds of
    // silence end in -1 as well.
    int result = poll(&entry, 1, 3000) == 1 && recv(socket, &answer, 1, 0) == 1 ? answer : -1;
    close(socket);
    return result;
}

InstanceRequest MessageRequest(std::string name, WParam wParam = 0, LParam lParam = 0)
{
    InstanceRequest request;
    request.kind = InstanceRequest::Kind::Message;
    request.messageName = std::move(name);
    request.wParam = wParam;
    request.lParam = lParam;
    return request;
}

TEST(InstanceChannel, TheSecondChannelOfANameFindsTheFirstAndHandsItsMessageOver)
{
    std::string name = UniqueName("handover");
    auto server = InstanceChannel::TryBecomeServer(name);
    ASSERT_TRUE(server);
    Inbox inbox;
    server->SetHandler(inbox.Handler());

    // The name stays taken for as long as the first channel object lives.
    EXPECT_FALSE(InstanceChannel::TryBecomeServer(name));
    EXPECT_TRUE(InstanceChannel::ActivateRunning(name));
    EXPECT_TRUE(InstanceChannel::SendToRunning(name, "g_nblGoToFavorite", 7, -3));

    auto requests = inbox.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, InstanceRequest::Kind::Activate);
    EXPECT_EQ(requests[1].kind, InstanceRequest::Kind::Message);
    EXPECT_EQ(requests[1].messageName, "g_nblGoToFavorite");
    EXPECT_EQ(requests[1].wParam, 7u);
    EXPECT_EQ(requests[1].lParam, -3);
}

TEST(InstanceChannel, TheHandlersAnswerReachesTheSender)
{
    std::string name = UniqueName("refuse");
    auto server = InstanceChannel::TryBecomeServer(name);
    ASSERT_TRUE(server);
    Inbox inbox;
    server->SetHandler(inbox.Handler(false));
    EXPECT_FALSE(InstanceChannel::SendToRunning(name, "NotRegistered", 0, 0));
    // The one recorded request shows that the false above was the handler's answer and not a
    // failed delivery.
    EXPECT_EQ(inbox.Requests().size(), 1u);
}

TEST(InstanceChannel, RequestsArrivingBeforeTheWindowExistsAreHeldForIt)
{
    std::string name = UniqueName("held");
    auto server = InstanceChannel::TryBecomeServer(name);
    ASSERT_TRUE(server);
    // No handler is set yet, and still the sender is told that its request was taken.
    EXPECT_TRUE(InstanceChannel::ActivateRunning(name));
    EXPECT_TRUE(InstanceChannel::SendToRunning(name, "g_nblGoToDialpad", 1, 0));
    // Counting starts at 2 because the two requests above already fill two of the MaxHeldRequests
    // places. After the loop all are full and the next send fails.
    for (size_t i = 2; i < InstanceChannel::MaxHeldRequests; ++i)
        EXPECT_TRUE(InstanceChannel::SendToRunning(name, "filler", i, 0));
    EXPECT_FALSE(InstanceChannel::SendToRunning(name, "one too many", 0, 0)) << "the held requests are bounded";
    Inbox inbox;
    server->SetHandler(inbox.Handler());
    // The held requests have been handed over, in the order of their arrival, by the time
    // SetHandler returns.
    auto requests = inbox.Requests();
    ASSERT_EQ(requests.size(), InstanceChannel::MaxHeldRequests);
    EXPECT_EQ(requests[0].kind, InstanceRequest::Kind::Activate);
    EXPECT_EQ(requests[1].messageName, "g_nblGoToDialpad");
}

TEST(InstanceChannel, TheFirstStartRunsAndTheSecondActivatesIt)
{
    std::string name = UniqueName("start");
    InstanceStart first = InstanceChannel::Start(name);
    ASSERT_TRUE(first.channel);
    EXPECT_FALSE(first.anotherRuns);
    InstanceStart second = InstanceChannel::Start(name);
    EXPECT_FALSE(second.channel);
    EXPECT_TRUE(second.anotherRuns);
    Inbox inbox;
    first.channel->SetHandler(inbox.Handler());
    // The second start sent its activation before a handler existed, so it was held and arrives
    // now.
    ASSERT_EQ(inbox.Requests().size(), 1u);
    EXPECT_EQ(inbox.Requests()[0].kind, InstanceRequest::Kind::Activate);
    // A running instance that refuses is still running: the second start does not take over.
    first.channel->SetHandler(inbox.Handler(false));
    InstanceStart third = InstanceChannel::Start(name);
    EXPECT_FALSE(third.channel);
    EXPECT_TRUE(third.anotherRuns);
}

TEST(InstanceChannel, AStartAfterTheRunningInstanceEndedTakesOver)
{
    std::string name = UniqueName("takeover");
    InstanceStart first = InstanceChannel::Start(name);
    ASSERT_TRUE(first.channel);
    // Destroying the channel is what ends the running instance here; it gives the name up.
    first.channel.reset();
    InstanceStart second = InstanceChannel::Start(name);
    EXPECT_TRUE(second.channel);
    EXPECT_FALSE(second.anotherRuns);
}

TEST(InstanceChannel, NobodyRunningMeansNothingIsSent)
{
    EXPECT_FALSE(InstanceChannel::SendToRunning(UniqueName("nobody"), "g_nblGoToSms", 0, 0));
}

TEST(InstanceChannel, TheNameIsFreeAgainWhenTheServerEnds)
{
    std::string name = UniqueName("release");
    auto first = InstanceChannel::TryBecomeServer(name);
    ASSERT_TRUE(first);
    first.reset();
    EXPECT_TRUE(InstanceChannel::TryBecomeServer(name));
}

TEST(InstanceChannel, DifferentNamesAreDifferentInstances)
{
    auto a = InstanceChannel::TryBecomeServer(UniqueName("a"));
    auto b = InstanceChannel::TryBecomeServer(UniqueName("b"));
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    // 300 characters do not fit in sun_path, which has 108 bytes on Linux.
    std::string longName(300, 'x');
    auto c = InstanceChannel::TryBecomeServer(longName + UniqueName("c"));
    ASSERT_TRUE(c) << "a name too long for the socket address is hashed";
    Inbox inbox;
    c->SetHandler(inbox.Handler());
    // The name is built anew, which relies on UniqueName giving the same text for the same
    // argument within one process.
    EXPECT_TRUE(InstanceChannel::ActivateRunning(longName + UniqueName("c")));
    // This name differs from the one in use only near its end, so cutting long names short instead
    // of hashing them whole would fail here.
    EXPECT_FALSE(InstanceChannel::ActivateRunning(longName + UniqueName("d")));
}

TEST(InstanceChannel, StartsAtTheSameMomentEndWithExactlyOneServer)
{
    std::string name = UniqueName("race");
    constexpr int Starts = 8;
    // The barrier lets the eight threads go together, so that their attempts really overlap.
    std::barrier ready(Starts);
    // Sized in advance, so each thread writes only its own element and needs no lock. The channels
    // are kept until they are counted: if a winner were dropped early, a later thread could take
    // the name and count as a second server.
    std::vector<std::unique_ptr<InstanceChannel>> results(Starts);
    std::vector<std::thread> threads;
    for (int i = 0; i < Starts; ++i) {
        threads.emplace_back([&, i] {
            ready.arrive_and_wait();
            results[i] = InstanceChannel::TryBecomeServer(name);
        });
    }
    for (auto& thread : threads)
        thread.join();
    int servers = 0;
    for (auto& result : results)
        servers += result ? 1 : 0;
    EXPECT_EQ(servers, 1);
}

// The child side of the test below: a fresh run of this test program that tries to take the
// name, says whether it did on one pipe and holds on until the other closes. It does nothing
// in a normal run.
TEST(InstanceChannel, ChildStartTakesTheNameWhenRunByTheTestBelow)
{
    const char* name = std::getenv("NIMBREL_TEST_INSTANCE_NAME");
    const char* pipes = std::getenv("NIMBREL_TEST_INSTANCE_PIPES");
    if (!name || !pipes)
        GTEST_SKIP() << "runs only as a child of StartsInSeparateProcessesEndWithExactlyOneServer";
    int verdictPipe = -1;
    int releasePipe = -1;
    ASSERT_EQ(std::sscanf(pipes, "%d,%d", &verdictPipe, &releasePipe), 2);
    // The server lives until the end of this test body, so the name stays held during the read
    // below.
    auto server = InstanceChannel::TryBecomeServer(name);
    char verdict = server ? 'S' : 'c';
    ASSERT_EQ(write(verdictPipe, &verdict, 1), 1);
    char go;
    // The parent writes nothing to this pipe. Closing its end makes read return 0, which counts as
    // success; only an error is negative.
    ASSERT_GE(read(releasePipe, &go, 1), 0);
}

// Each child is a new run of this program rather than a bare fork: earlier tests of this
// process may have left threads running, and a forked copy of a threaded process must not
// start threads of its own (the thread sanitizer ends it).
pid_t StartChildRun(const std::string& name, int verdictPipe, int releasePipe)
{
    std::vector<std::string> environment;
    // The GTEST_ variables meant for the parent are left out. Sharding settings, for example,
    // could make the child skip the one test it is started for.
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "GTEST_", 6) != 0)
            environment.emplace_back(*entry);
    }
    environment.push_back("NIMBREL_TEST_INSTANCE_NAME=" + name);
    environment.push_back("NIMBREL_TEST_INSTANCE_PIPES=" + std::to_string(verdictPipe) + ","
                          + std::to_string(releasePipe));
    // These pointers lead into the strings of environment, so they are collected only once that
    // vector is complete; growing it later could move the strings.
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=InstanceChannel.ChildStartTakesTheNameWhenRunByTheTestBelow";
    char* argv[] = { program.data(), filter.data(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Keeps the child's own test report out of this program's output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    // posix_spawn returns an error number and may leave the pid unspecified, so it is set back to
    // -1 for the caller's check.
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

TEST(InstanceChannel, StartsInSeparateProcessesEndWithExactlyOneServer)
{
    std::string name = UniqueName("processes");
    constexpr int Starts = 4;
    int toParent[2];
    int release[2];
    // Both pipes start as close-on-exec. If a child inherited release[1], it would hold open the
    // very pipe whose end it waits for, and the read would never finish.
    ASSERT_EQ(pipe2(toParent, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(release, O_CLOEXEC), 0);
    // Only the ends a child uses reach it.
    ASSERT_EQ(fcntl(toParent[1], F_SETFD, 0), 0);
    ASSERT_EQ(fcntl(release[0], F_SETFD, 0), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < Starts; ++i) {
        pid_t child = StartChildRun(name, toParent[1], release[0]);
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    // The parent's copies of the children's ends are closed. Otherwise its own write end would
    // keep the pipe open, and the reads below could not see its end once the children are gone.
    close(toParent[1]);
    close(release[0]);
    int servers = 0;
    for (int i = 0; i < Starts; ++i) {
        char verdict = 0;
        // The verdicts come in any order; only the number of 'S' bytes matters.
        ASSERT_EQ(read(toParent[0], &verdict, 1), 1);
        servers += verdict == 'S';
    }
    // Winner and losers alike are still waiting on the release pipe, so the name must be taken at
    // this moment.
    EXPECT_FALSE(InstanceChannel::TryBecomeServer(name)) << "a child holds the name";
    // This is the last write end, so closing it releases all the children at once.
    close(release[1]);
    for (pid_t child : children) {
        int status = 0;
        // Exit status 0 means that the child's own assertions held too.
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    close(toParent[0]);
    EXPECT_EQ(servers, 1);
}

TEST(InstanceChannel, AnotherProcessOfTheSameUserHandsItsMessageOver)
{
    std::string name = UniqueName("other-process");
    auto server = InstanceChannel::TryBecomeServer(name);
    ASSERT_TRUE(server);
    Inbox inbox;
    server->SetHandler(inbox.Handler());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, 0 for an accepted message. _exit skips
    // destructors and exit handlers, so the child's copies of the server and of the test program's
    // state are not torn down a second time.
    if (child == 0)
        _exit(InstanceChannel::SendToRunning(name, "g_nblGoToContacts", 11, 12) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The request shows up in the parent's memory because the handler runs there, not in the
    // child.
    auto requests = inbox.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].messageName, "g_nblGoToContacts");
    EXPECT_EQ(requests[0].wParam, 11u);
    EXPECT_EQ(requests[0].lParam, 12);
}

TEST(InstanceChannel, MalformedRequestsAreIgnoredAndTheServerGoesOn)
{
    std::string name = UniqueName("garbage");
    auto server = InstanceChannel::TryBecomeServer(name);
    ASSERT_TRUE(server);
    Inbox inbox;
    server->SetHandler(inbox.Handler());

    // A valid request is the base for most of the cases below, each of which spoils one thing.
    // Byte 4 holds the kind, byte 6 is one of the reserved bytes, and the name stands at the end,
    // so changing the last byte damages the name.
    std::string good = InstanceChannel::EncodeRequest(MessageRequest("g_nblGoToSms", 1, 2));
    ASSERT_FALSE(good.empty());
    std::string wrongKind = good;
    wrongKind[4] = 9;
    std::string longerThanSaid = good + "x";
    std::string shorterThanSaid = good.substr(0, good.size() - 1);
    std::string reservedSet = good;
    reservedSet[6] = 1;
    std::string controlInName = InstanceChannel::EncodeRequest(MessageRequest("g_nblGoToSms"));
    controlInName.back() = '\n';
    std::string activateWithName = good;
    activateWithName[4] = static_cast<char>(InstanceRequest::Kind::Activate);
    std::string badUtf8 = good;
    badUtf8.back() = '\xff';
    // The "empty" case sends a single zero byte, because a packet of no bytes would look to the
    // receiver like a hang-up.
    const std::vector<std::pair<const char*, std::string>> cases = {
        { "empty", std::string(1, '\0') },
        { "text", "g_nblGoToSms" },
        { "wrong magic", "XXXX" + good.substr(4) },
        { "unknown kind", wrongKind },
        { "trailing byte", longerThanSaid },
        { "cut short", shorterThanSaid },
        { "reserved bytes set", reservedSet },
        { "control character in the name", controlInName },
        { "activation carrying a name", activateWithName },
        { "name not UTF-8", badUtf8 },
        { "oversized", std::string(4096, 'N') },
    };
    // 0 is an answer the server really sent, its refusal. A hang-up would give -1 and a failed
    // connection -2, so the server must reply to each case and still accept the next connection.
    for (const auto& [what, bytes] : cases)
        EXPECT_EQ(SendRaw(server->SocketPath(), bytes), 0) << what;
    EXPECT_TRUE(inbox.Requests().empty());

    // A peer that connects and says nothing does not block the channel for long.
    int silent = ConnectRaw(server->SocketPath());
    ASSERT_GE(silent, 0);
    EXPECT_TRUE(InstanceChannel::SendToRunning(name, "g_nblGoToSms", 1, 2));
    close(silent);
    // The count is one because none of the malformed requests got as far as the handler.
    ASSERT_EQ(inbox.Requests().size(), 1u);
    EXPECT_EQ(inbox.Requests()[0].messageName, "g_nblGoToSms");
}

TEST(InstanceChannel, APeerOfAnotherUserIsNotHeard)
{
    std::string name = UniqueName("stranger");
    auto server = InstanceChannel::TryBecomeServer(name);
    ASSERT_TRUE(server);
    Inbox inbox;
    // The server is told to expect a different user id, which turns this process into the stranger
    // and saves the need for a second account.
    server->SetAllowedUserForTests(geteuid() + 1);
    server->SetHandler(inbox.Handler());
    EXPECT_FALSE(InstanceChannel::SendToRunning(name, "g_nblGoToSms", 0, 0));
    EXPECT_TRUE(inbox.Requests().empty());
}

TEST(InstanceChannel, OnlyWellFormedRequestsCanBeSent)
{
    std::string name = UniqueName("client");
    auto server = InstanceChannel::TryBecomeServer(name);
    ASSERT_TRUE(server);
    Inbox inbox;
    server->SetHandler(inbox.Handler());
    EXPECT_FALSE(InstanceChannel::SendToRunning(name, "", 0, 0));
    // One character over the limit is refused and exactly the limit is accepted, so
    // MaxMessageNameLength is itself a valid length.
    EXPECT_FALSE(InstanceChannel::SendToRunning(name, std::string(InstanceChannel::MaxMessageNameLength + 1, 'n'), 0, 0));
    EXPECT_TRUE(InstanceChannel::SendToRunning(name, std::string(InstanceChannel::MaxMessageNameLength, 'n'), 0, 0));
    EXPECT_EQ(inbox.Requests().size(), 1u);
}

using InstanceDeliveryTest = testing::HeadlessTest;

TEST_F(InstanceDeliveryTest, OnlyNamesRegisteredHereReachTheWindowAsTheirMessages)
{
    testing::Recorder recorder;
    WindowHandle window = testing::MakeWindow(recorder, { 0, 0, 100, 100 });
    testing::PumpUntilIdle();
    // The name has to be registered before the request comes in, since a name unknown here is
    // refused.
    MessageId goToSms = RegisterMessage("g_nblGoToSms");
    std::string name = UniqueName("delivery");
    auto server = InstanceChannel::TryBecomeServer(name);
    ASSERT_TRUE(server);
    server->DeliverTo(window);
    recorder.messages.clear();

    EXPECT_TRUE(InstanceChannel::SendToRunning(name, "g_nblGoToSms", 3, 4));
    EXPECT_FALSE(InstanceChannel::SendToRunning(name, "SomethingNeverRegistered", 1, 1));
    EXPECT_TRUE(InstanceChannel::ActivateRunning(name));
    // The messages go through the window's queue, so the recorder is read only after pumping.
    testing::PumpUntilIdle();

    const Message* posted = recorder.Last(goToSms);
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->wParam, 3u);
    EXPECT_EQ(posted->lParam, 4);
    // An activation reaches the window as a registered message with a name of its own. Looking it
    // up relies on that name being registered by now.
    EXPECT_EQ(recorder.Count(*FindRegisteredMessage(u"NimbrelActivateInstance")), 1u);
    // The refused name must leave no trace: whatever was recorded is the expected message, another
    // registered one, or a system message below WM_USER.
    for (const Message& message : recorder.messages)
        EXPECT_TRUE(message.id == goToSms || IsRegisteredMessage(message.id) || message.id < WM_USER) << message.id;

    // The server outlives its window here, and a later send must fail although the channel still
    // exists.
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(InstanceChannel::SendToRunning(name, "g_nblGoToSms", 0, 0)) << "a window that is gone takes nothing";
}

TEST(InstanceChannel, RequestsRoundTripThroughTheirWireForm)
{
    // The extreme values, all bits set and the most negative number, would reveal a field that is
    // cut to fewer bits or loses its sign on the way.
    auto request = MessageRequest("NimbrelNewSMS", ~WParam(0), std::numeric_limits<LParam>::min());
    auto decoded = InstanceChannel::DecodeRequest(InstanceChannel::EncodeRequest(request));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->messageName, "NimbrelNewSMS");
    EXPECT_EQ(decoded->wParam, ~WParam(0));
    EXPECT_EQ(decoded->lParam, std::numeric_limits<LParam>::min());
}

}
}
