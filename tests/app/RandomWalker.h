#pragma once

#include "RandomWalk.h"

#include <initializer_list>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace nimbrel::test {

// Where the walk believes the program stands after the moves it made: a move
// aimed at that screen's controls hits them more often than not. A random move
// or an outside event leaves the walk unsure, and it aims at any screen's
// controls until a move that opens one makes it sure again.
enum class WalkPlace { List, Typed, Filter, PhonePad, Card, CallDialog, Editor, Conversation, Options, Menu, Unsure };

// What a person types into the list, an edit row or the compose line.
inline constexpr const char* WalkTypedTexts[] = { "Lovelace", "Ada", "Turing", "b", "z", "zz", "5646", "0699123", "0699", "+44",
    "123", "Bé", "Çağla", "é", "x y", "\\\"", "😀", "Friday\n", "0", "##*" };

// The texts of the SMS that arrive and of those the walk sends.
inline constexpr const char* WalkSmsTexts[] = { "Hello", "Are you coming tonight?", "Grüße aus München 😀", "", "line one\nline two",
    "Ω≈ç√∫ — «quoted» \"text\" \\ back",
    ("A long one: the quick brown fox jumps over the lazy dog, twice over, and then once more for good measure, "
     "until the message runs into a second part of its own and a third one after it, which the counter shows.") };

// Writes one walk: a weighted mix of moves aimed at the screen the walk
// believes in, moves that open a screen, moves anywhere, and outside events.
class RandomWalker {
public:
    RandomWalker(uint32_t seed, int width, int height);

    RandomWalk Walk(int steps);

private:
    // The choices, from the seed alone. A call takes one choice: where a move
    // needs two, it takes them one statement at a time, as the order in which
    // a call's arguments are worked out differs between compilers.
    uint32_t Below(uint32_t count) { return count == 0 ? 0 : static_cast<uint32_t>(m_random() % count); }
    bool Chance(uint32_t percent) { return Below(100) < percent; }
    int Between(int low, int high) { return low + static_cast<int>(Below(static_cast<uint32_t>(high - low + 1))); }
    template<class Items>
    auto Pick(const Items& items)
    {
        return *(std::begin(items) + Below(static_cast<uint32_t>(std::size(items))));
    }
    template<class T>
    T Pick(std::initializer_list<T> items)
    {
        return *(items.begin() + Below(static_cast<uint32_t>(items.size())));
    }

    // Script lines. Points are given on a 480x640 upright screen and scaled to
    // the screen as it stands, turned or not.
    std::string At(int x, int y) const;
    void Line(const std::string& line) { m_script << line << '\n'; }
    void Tap(int x, int y) { Line("tap " + At(x, y)); }
    // A tap that opens, or leaves the walk on, the screen given.
    void TapTo(int x, int y, WalkPlace place)
    {
        Tap(x, y);
        m_place = place;
    }
    void TapWithin(int left, int right, int top, int bottom);
    void Hold(int x, int y, int ms);
    void Slide(int x0, int y0, int x1, int y1, int moves, int msBetween);
    // A quick vertical flick from one height to the other, either way.
    void Flick(int x, int y0, int y1);
    void Wait(int ms);
    void Text(const std::string& text);
    void Key(const std::string& name) { Line("key " + name); }
    void Keys(const std::string& name, int count);
    void Outside(std::string program, std::vector<std::string> words);

    void Step();
    void RandomMove();
    void OpeningMove();
    void OutsideMove();
    void AimedMove(WalkPlace place);
    void BackToList();
    void HoldPhoneAndSlideTo(int x);

    // The aimed moves of each screen.
    void ListMove();
    void TypedMove();
    void FilterMove();
    void PhonePadMove();
    void CardMove();
    void CallDialogMove();
    void EditorMove();
    void ConversationMove();
    void OptionsMove();
    void MenuMove();

    std::mt19937 m_random;
    int m_width;
    int m_height;
    bool m_turned { false };
    WalkPlace m_place { WalkPlace::List };
    std::ostringstream m_script;
    std::vector<OutsideEvent> m_events;
    int m_sends { 0 };
    // The events that filed an SMS, whose entry ids later events name.
    std::vector<size_t> m_filings;
};

}
