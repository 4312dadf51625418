#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel::test {

// What another program does to the program folder while a walk runs: a tool
// ("modem", "contacts", "device-sim") or a second start of the program
// ("nimbrel"), with its words. A word "@K" stands for the first word that
// event K printed: the entry id of the SMS the modem filed.
struct OutsideEvent {
    std::string program;
    std::vector<std::string> words;
};

// A seeded walk of input over the demo folder's program: the script that plays
// it and the outside events it waits for. Before the K-th event the script
// writes the screenshot EventMark(K) and pauses, so that the event can be
// started as soon as the file appears; every ProgressEvery steps it writes
// ProgressMark(N), which tells how far a walk that ended early came.
struct RandomWalk {
    uint32_t seed { 0 };
    int width { 0 };
    int height { 0 };
    int steps { 0 };
    std::string script;
    std::vector<OutsideEvent> events;

    static constexpr int ProgressEvery = 20;
    static std::string EventMark(size_t index);
    static std::string ProgressMark(int step);
    // The screenshot the script writes just before its "quit".
    static std::string EndMark();
};

// The same seed, screen and step count make the same walk, wherever it is made.
RandomWalk MakeRandomWalk(uint32_t seed, int width, int height, int steps);

}
