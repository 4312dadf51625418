/*
 * Prints one-line records to standard output, provided NIMBREL_TRACE is exactly "1", the display
 * has started and its back end is the headless one. The UTF-16 overload converts its text and
 * hands it to the UTF-8 one, which builds and writes the line.
 */
#include "platform/window/Trace.h"

#include "platform/files/TextEncoding.h"
#include "platform/window/Display.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace nimbrel {

namespace {

// -1 not read yet, 0 off, 1 on.
std::atomic<int> g_traceAsked { -1 };
std::mutex g_outputMutex;

bool TraceAsked()
{
    // Threads may find -1 together; each then reads the same variable and stores the same answer,
    // so no lock is needed.
    int asked = g_traceAsked.load();
    if (asked < 0) {
        const char* text = std::getenv("NIMBREL_TRACE");
        asked = text && std::strcmp(text, "1") == 0 ? 1 : 0;
        g_traceAsked = asked;
    }
    return asked == 1;
}

}

bool IsTraceEnabled()
{
    return TraceAsked() && IsDisplayStarted() && CurrentBackend() == BackendKind::Headless;
}

void TraceLine(std::string_view what, std::u16string_view text)
{
    if (!IsTraceEnabled())
        return;
    TraceLine(what, std::string_view(ToUtf8(text)));
}

void TraceLine(std::string_view what, std::string_view utf8Text)
{
    if (!IsTraceEnabled())
        return;
    std::string line(what);
    if (!utf8Text.empty()) {
        line += ' ';
        // One effect, one line, whatever the text holds.
        for (char c : utf8Text)
            line += (c == '\n' || c == '\r') ? ' ' : c;
    }
    line += '\n';
    // The line is complete before the lock is taken, and one locked write keeps lines from
    // different threads from mixing. The flush lets a reader on a pipe see it at once.
    std::lock_guard lock(g_outputMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void ResetTraceForTests()
{
    g_traceAsked = -1;
}

}
