#pragma once

// Another local user, as an attacker on the same machine would be: work run in
// a child process under the user id 65534 ("nobody") with no groups. Only root
// can switch users; elsewhere the tests that need it are skipped.

#include <functional>
#include <grp.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nimbrel::test {

inline constexpr uid_t AnotherUserId = 65534;

inline bool CanSwitchUser()
{
    return geteuid() == 0;
}

inline constexpr const char* CannotSwitchUser = "only root can run a process as another user here";

// A process of the other user: `setup` runs at once, then the process waits
// until Finish, which runs `finish` there and returns its exit code.
class AnotherUserProcess {
public:
    AnotherUserProcess(const std::function<bool()>& setup, const std::function<int()>& finish = [] { return 0; })
    {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        m_child = fork();
        if (m_child == 0) {
            close(ready[0]);
            close(release[1]);
            if (setgroups(0, nullptr) != 0 || setresgid(AnotherUserId, AnotherUserId, AnotherUserId) != 0
                || setresuid(AnotherUserId, AnotherUserId, AnotherUserId) != 0 || getuid() != AnotherUserId)
                _exit(90);
            const char verdict = setup() ? 'y' : 'n';
            if (write(ready[1], &verdict, 1) != 1)
                _exit(91);
            char go;
            if (read(release[0], &go, 1) < 0)
                _exit(92);
            _exit(finish());
        }
        close(ready[1]);
        close(release[0]);
        m_release = release[1];
        char verdict = 0;
        m_setUp = m_child > 0 && read(ready[0], &verdict, 1) == 1 && verdict == 'y';
        close(ready[0]);
    }

    ~AnotherUserProcess() { Finish(); }
    AnotherUserProcess(const AnotherUserProcess&) = delete;
    AnotherUserProcess& operator=(const AnotherUserProcess&) = delete;

    // Whether the other user's setup succeeded.
    bool SetUp() const { return m_setUp; }

    // Lets the process run its last step and end; its exit code (-1 when it did not end normally).
    int Finish()
    {
        if (m_child <= 0)
            return m_exitCode;
        close(m_release);
        int status = 0;
        waitpid(m_child, &status, 0);
        m_child = 0;
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_exitCode;
    }

private:
    pid_t m_child { 0 };
    int m_release { -1 };
    bool m_setUp { false };
    int m_exitCode { -1 };
};

}
