/*
 * Plays seeded random walks against copies of a demo folder and fails when the program crashes,
 * hangs, stops early or draws a sanitizer report. The main thread runs the program with the walk's
 * script while a second thread starts other programs at the moments the script marks. The two meet
 * only through files in the walk's folder and one atomic flag: a screenshot appearing there is the
 * signal to start the next event. A failed walk leaves its script, commands and output in the
 * build folder, with a command line that plays it again.
 */
#include "RandomWalk.h"

#include "ProgramRunSupport.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace nimbrel::test {
namespace {

// The walks the test command runs; NIMBREL_WALK_SEEDS ("1-200", "7,12,30-40")
// and NIMBREL_WALK_STEPS choose others, for a longer run or to replay one.
constexpr std::string_view DefaultSeeds = "1-3";
constexpr int DefaultSteps = 300;
// A walk takes a minute at most under the sanitizers on a busy machine.
constexpr int WalkTimeLimitSeconds = 300;
// What `timeout` ends with when it had to kill the program.
constexpr int WalkKilledCode = 128 + 9;

// One test's parameters. The number of steps is not among them, as it is the same for all walks of
// a run and comes from Steps().
struct WalkCase {
    uint32_t seed { 0 };
    int width { 0 };
    int height { 0 };
};

// GoogleTest finds this function through the type's namespace, so it has to stay in the same one
// as WalkCase; without it, failures would show the parameter as raw bytes.
void PrintTo(const WalkCase& walk, std::ostream* out)
{
    *out << "seed " << walk.seed << " on " << walk.width << "x" << walk.height;
}

// Turns a list such as "7,12,30-40" into 13 seeds: 7, 12 and 30 to 40. A part whose numbers cannot
// be read or do not fit 32 bits is left out, and a backward range such as "9-3" adds nothing.
std::vector<uint32_t> SeedsFrom(std::string_view text)
{
    std::vector<uint32_t> seeds;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view range = text.substr(0, comma);
        // The part is cut off before it is parsed, so that the `continue` below moves on to the
        // next one and cannot loop on the same text.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        uint32_t first = 0;
        uint32_t last = 0;
        const size_t dash = range.find('-');
        const std::string_view low = range.substr(0, dash);
        // Without a dash both ends are the same text, which makes a single number a range of one.
        const std::string_view high = dash == std::string_view::npos ? low : range.substr(dash + 1);
        if (std::from_chars(low.data(), low.data() + low.size(), first).ec != std::errc()
            || std::from_chars(high.data(), high.data() + high.size(), last).ec != std::errc())
            continue;
        // The limit counts the seeds of the whole list, not of one range.
        for (uint32_t seed = first; seed <= last && seeds.size() < 100000; ++seed)
            seeds.push_back(seed);
    }
    return seeds;
}

// Runs when GoogleTest registers the tests, before any fixture exists. An empty variable counts as
// unset, and each seed is walked on both screen sizes.
std::vector<WalkCase> Walks()
{
    const char* chosen = std::getenv("NIMBREL_WALK_SEEDS");
    std::vector<WalkCase> walks;
    for (uint32_t seed : SeedsFrom(chosen && *chosen ? chosen : DefaultSeeds)) {
        walks.push_back({ seed, 480, 640 });
        walks.push_back({ seed, 240, 320 });
    }
    return walks;
}

// Falls back to the default when the variable is unset, is no number, does not fit an int or is
// not positive, so a walk has at least one step.
int Steps()
{
    const char* chosen = std::getenv("NIMBREL_WALK_STEPS");
    int steps = DefaultSteps;
    if (chosen && std::from_chars(chosen, chosen + std::strlen(chosen), steps).ec == std::errc() && steps > 0)
        return steps;
    return DefaultSteps;
}

// Makes one shell word of any text: it's becomes 'it'\''s', since a single quote cannot stand
// inside single quotes. An empty word becomes '' and still counts as an argument.
std::string Quoted(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What a sanitizer says when it finds a fault.
bool HasSanitizerReport(const std::string& errors)
{
    // The exit code alone is not enough, since the undefined behaviour sanitizer by default prints
    // "runtime error:" and lets the program go on.
    for (const char* mark : { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "WARNING: ThreadSanitizer" })
        if (errors.find(mark) != std::string::npos)
            return true;
    return false;
}

// Steps back over `count` line breaks and returns the text from the last one found, that break
// included: "a\nb\nc" with 2 gives "\nb\nc". A text with fewer breaks is returned whole.
std::string LastLines(const std::string& text, size_t count)
{
    size_t at = text.size();
    while (count > 0 && at > 0) {
        at = text.rfind('\n', at - 1);
        if (at == std::string::npos) {
            at = 0;
            break;
        }
        --count;
    }
    return text.substr(at);
}

// The script's steps after the last progress mark the walk wrote, up to the
// next one: the steps during which it ended.
std::string StepsAfter(const std::string& script, int reached)
{
    // With 40 reached and a mark every 20 steps, this cuts from "# step 41" up to "# step 61". The
    // line break in the searched text keeps step 4 from matching step 41.
    size_t begin = script.find("# step " + std::to_string(reached + 1) + "\n");
    if (begin == std::string::npos)
        begin = 0;
    const size_t end = script.find("# step " + std::to_string(reached + RandomWalk::ProgressEvery + 1) + "\n", begin);
    return script.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// GoogleTest makes a new fixture object for each walk, so m_home is that walk's own, while the
// static members are shared and only read once the suite is set up.
class RandomWalkTest : public ::testing::TestWithParam<WalkCase> {
protected:
    // The demo folder is made once, with the build's own tools, and copied for each walk.
    static void SetUpTestSuite()
    {
        s_demo = std::make_unique<TempFolder>();
        const std::string command = "bash '" + SourceDir() + "/scripts/make-demo-home.sh' '" + BinaryDir() + "' '" + DemoHome()
            + "' > '" + s_demo->Path() + "/made.txt' 2>&1";
        // The result is only noted here; SetUp turns it into a failure of each walk, with the
        // script's output as the explanation.
        s_demoMade = std::system(command.c_str()) == 0;
    }

    static void TearDownTestSuite() { s_demo.reset(); }
    static std::string DemoHome() { return s_demo->Path() + "/home"; }

    void SetUp() override
    {
        ASSERT_TRUE(s_demoMade) << "the demo folder could not be made:\n" << s_demo->Read("made.txt");
        std::filesystem::copy(DemoHome(), m_home.Path(), std::filesystem::copy_options::recursive);
        // A missing entry is no error for remove_all, so this works whether or not the demo folder
        // came with one.
        std::filesystem::remove_all(m_home.Path() + "/.instance");
        // The second start in EventCommand names this file without a path, which works because
        // that command changes into the walk's folder first.
        m_home.Write("quit.script", "quit\n");
    }

    // The command line that plays one outside event, its output kept in a
    // file of its own; a word "@K" is what event K printed first.
    std::string EventCommand(const OutsideEvent& event, size_t index) const
    {
        std::string command = "cd " + Quoted(m_home.Path()) + " && " + LeakCheckerEnvironment(m_home) + "NIMBREL_HOME=" + Quoted(m_home.Path())
            + " ";
        if (event.program == "nimbrel") {
            // Should the walk's program have ended meanwhile, the second start ends at once.
            command += "NIMBREL_BACKEND=headless NIMBREL_SCRIPT=quit.script timeout 120 " + Quoted(BinaryDir() + "/nimbrel");
        } else {
            command += "timeout 120 " + Quoted(BinaryDir() + "/tools/" + event.program + "/" + event.program);
        }
        for (const std::string& word : event.words) {
            size_t earlier = 0;
            // For "@3" the first word in event-3.txt is put in its place. That file must be
            // complete by now, so K has to be an earlier event. A word with "@" but no number
            // after it is passed on as it stands.
            if (word.starts_with('@') && std::from_chars(word.data() + 1, word.data() + word.size(), earlier).ec == std::errc()) {
                std::istringstream printed(m_home.Read("event-" + std::to_string(earlier) + ".txt"));
                std::string first;
                printed >> first;
                command += " " + Quoted(first);
            } else {
                command += " " + Quoted(word);
            }
        }
        return command + " > event-" + std::to_string(index) + ".txt 2>&1";
    }

    // The furthest step whose mark the program wrote.
    int StepReached(const RandomWalk& walk) const
    {
        // Looks at every mark and keeps the highest one found; 0 means that the walk left none.
        int reached = 0;
        for (int step = RandomWalk::ProgressEvery; step <= walk.steps; step += RandomWalk::ProgressEvery)
            if (m_home.Exists(RandomWalk::ProgressMark(step)))
                reached = step;
        return reached;
    }

    static std::string KeptFolder(const RandomWalk& walk)
    {
        return BinaryDir() + "/tests/walk-failures/seed-" + std::to_string(walk.seed) + "-" + std::to_string(walk.width) + "x"
            + std::to_string(walk.height);
    }

    // Keeps what a failed walk leaves in the build folder and says how to play it again.
    std::string Replay(const RandomWalk& walk) const
    {
        // The calls given `ignored` do not throw, so trouble with keeping the files does not hide
        // the walk's own failure. The old folder goes first, or event files of an earlier failure
        // could mix with the new ones.
        const std::string kept = KeptFolder(walk);
        std::error_code ignored;
        std::filesystem::remove_all(kept, ignored);
        std::filesystem::create_directories(kept, ignored);
        for (const auto& entry : std::filesystem::directory_iterator(m_home.Path(), ignored)) {
            const std::string name = entry.path().filename().string();
            if (name == "walk.script" || name == "events.txt" || name == "out.txt" || name == "err.txt" || name.starts_with("event-"))
                std::filesystem::copy_file(entry.path(), kept + "/" + name, std::filesystem::copy_options::overwrite_existing, ignored);
        }
        const int reached = StepReached(walk);
        std::ostringstream text;
        // The test name in the filter must be spelled exactly as the name generator at the end
        // builds it, or the replay would select nothing.
        text << "walk of seed " << walk.seed << " on " << walk.width << "x" << walk.height << ", " << walk.steps << " steps, "
             << walk.events.size() << " outside events; it came as far as step " << reached << " at least\n"
             << "replay: NIMBREL_WALK_SEEDS=" << walk.seed << " NIMBREL_WALK_STEPS=" << walk.steps << " " << BinaryDir()
             << "/tests/app_tests --gtest_filter='RandomWalks/RandomWalkTest.EndsNormally/Seed" << walk.seed << "_" << walk.width << "x"
             << walk.height << "'\n"
             << "(the outside events land in real time: a fault that hangs on when they land may take a few replays)\n"
             << "its steps, outside events and output: " << kept << "\n"
             << "its steps after step " << reached << ":\n"
             << StepsAfter(walk.script, reached);
        return text.str();
    }

    TempFolder m_home;
    static inline std::unique_ptr<TempFolder> s_demo;
    static inline bool s_demoMade { false };
};

TEST_P(RandomWalkTest, EndsNormally)
{
    const WalkCase& walkCase = GetParam();
    const RandomWalk walk = MakeRandomWalk(walkCase.seed, walkCase.width, walkCase.height, Steps());
    m_home.Write("walk.script", walk.script);

    // The outside events, each once the program has come to the mark written
    // for it; events.txt keeps the command lines that ran.
    std::atomic<bool> ended { false };
    // The thread uses the walk, the flag and the fixture by reference, so it must be joined before
    // the test returns.
    std::thread outside([&] {
        std::string ran;
        for (size_t i = 0; i < walk.events.size(); ++i) {
            // Checking `ended` as well keeps the thread from waiting for a mark that a finished
            // program can no longer write.
            while (!ended && !m_home.Exists(RandomWalk::EventMark(i)))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (ended)
                return;
            // Built only now, as a word "@K" needs the output of an event that has already run.
            // The command is noted before it starts, so events.txt also names one that never
            // returned.
            const std::string command = EventCommand(walk.events[i], i);
            ran += command + "\n";
            m_home.Write("events.txt", ran);
            // Blocks until the event's program has ended, so events never overlap each other, only
            // the walk.
            std::system(command.c_str());
        }
    });
    // A walk that hangs ends at the limit, well before its test shard's.
    const ProgramRun run = RunProgramProcess(m_home, "", m_home.Read("walk.script"),
        "NIMBREL_SCREEN=" + std::to_string(walk.width) + "x" + std::to_string(walk.height),
        "timeout -s KILL " + std::to_string(WalkTimeLimitSeconds));
    // Must be set before the join, or a walk that ended early would leave the thread waiting
    // forever. After the join the events' output files are complete and can be read.
    ended = true;
    outside.join();

    std::string toolReports;
    for (size_t i = 0; i < walk.events.size(); ++i) {
        // The tools' exit codes are not judged, as a random walk may well ask for something that
        // fails, such as deleting the same contact twice. Only a sanitizer report counts.
        const std::string said = m_home.Read("event-" + std::to_string(i) + ".txt");
        if (HasSanitizerReport(said))
            toolReports += "outside event " + std::to_string(i) + ":\n" + said;
    }
    // Written just before "quit", so an exit code of 0 without it means that the program closed
    // before the walk was over.
    const bool reachedEnd = m_home.Exists(RandomWalk::EndMark());
    if (run.exitCode == 0 && reachedEnd && !HasSanitizerReport(run.errors) && toolReports.empty())
        return;
    std::ostringstream failure;
    // Replay comes first because it also makes the folder that failure.txt is written to below.
    failure << Replay(walk) << "exit code " << run.exitCode << (run.exitCode == WalkKilledCode ? " (killed at the time limit: a hang)" : "")
            << (reachedEnd ? "" : ", before the walk's last step") << "\nthe program's errors, at their end:" << LastLines(run.errors, 80)
            << LastLines(toolReports, 60);
    std::ofstream(KeptFolder(walk) + "/failure.txt") << failure.str();
    ADD_FAILURE() << failure.str();
}

// Gives names such as Seed7_480x640. GoogleTest demands that they be unique, so a seed may appear
// only once in the chosen list.
INSTANTIATE_TEST_SUITE_P(RandomWalks, RandomWalkTest, ::testing::ValuesIn(Walks()), [](const ::testing::TestParamInfo<WalkCase>& info) {
    return "Seed" + std::to_string(info.param.seed) + "_" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
});

}
}
