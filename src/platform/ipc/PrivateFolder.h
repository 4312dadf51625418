#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr_un;

namespace nimbrel {

// A folder that only this user can enter: where the instance channel's socket
// and lock live, so that no other user can take their names first. The folder
// is checked through the descriptor it is used by (this user's, mode 0700, not
// a link) and refused otherwise.
class PrivateFolder {
public:
    // The folders to use, best first: "nimbrel" in $XDG_RUNTIME_DIR (when that is
    // set and this user's alone), then ".instance" in the program folder. The
    // running instance makes the first it can use; a caller that only looks for
    // it gets the existing ones. A folder that is refused is named on the debug
    // output once, with the reason.
    static std::vector<PrivateFolder> Candidates(bool create);

    // Checks and opens one folder (made first when asked); nothing when it is not this user's alone.
    static std::optional<PrivateFolder> Open(const std::string& path, bool create, std::string* problem = nullptr);

    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    ~PrivateFolder();

    const std::string& Path() const { return m_path; }
    int Descriptor() const { return m_descriptor; }

    // The socket address of a file in the folder: the path through this
    // process's descriptor of the folder ("/proc/self/fd/N/NAME"), which reaches
    // the very folder that was checked; the plain path only where /proc is
    // missing. False when the path taken does not fit the address.
    bool SocketAddress(std::string_view fileName, sockaddr_un& address, unsigned& length) const;

private:
    PrivateFolder(std::string path, int descriptor) : m_path(std::move(path)), m_descriptor(descriptor) { }

    std::string m_path;
    int m_descriptor { -1 };
};

}
