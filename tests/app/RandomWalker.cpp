#include "RandomWalker.h"

#include <iterator>
#include <utility>

namespace nimbrel::test {

namespace {

// The demo folder's numbers: its favourite's and another contact's, a made-up
// contact's from the list, and numbers that are no one's.
constexpr const char* WalkNumbers[] = { "+44 20 7946 0018", "+44 161 496 0000", "034194004", "+4917099123", "0699123", "+1 555 0100" };

constexpr const char* WalkKeyNames[] = { "back", "back", "back", "return", "escape", "tab", "space", "up", "down", "left", "right",
    "home", "end", "pageup", "pagedown", "delete", "soft1", "soft2", "talk", "hang", "star", "pound", "volumeup", "volumedown", "a",
    "m", "z", "0", "5", "9", "f1", "f12" };

// How long the walk lets the program run after a move: often no time at all,
// so that the next move meets timers, scrolling and loading under way.
constexpr int WalkSettleTimes[] = { 0, 0, 50, 150, 300, 600, 800, 1000, 1500, 2500 };

}

RandomWalker::RandomWalker(uint32_t seed, int width, int height)
    : m_random(seed)
    , m_width(width)
    , m_height(height)
{
}

std::string RandomWalker::At(int x, int y) const
{
    const int width = m_turned ? m_height : m_width;
    const int height = m_turned ? m_width : m_height;
    return std::to_string(x * width / 480) + " " + std::to_string(y * height / 640);
}

void RandomWalker::TapWithin(int left, int right, int top, int bottom)
{
    const int x = Between(left, right);
    Tap(x, Between(top, bottom));
}

void RandomWalker::Hold(int x, int y, int ms)
{
    Line("press " + At(x, y));
    Wait(ms);
    Line("release " + At(x, y));
}

void RandomWalker::Slide(int x0, int y0, int x1, int y1, int moves, int msBetween)
{
    Line("press " + At(x0, y0));
    for (int i = 1; i <= moves; ++i) {
        Wait(msBetween);
        Line("move " + At(x0 + (x1 - x0) * i / moves, y0 + (y1 - y0) * i / moves));
    }
    Wait(msBetween);
    Line("release " + At(x1, y1));
}

void RandomWalker::Flick(int x, int y0, int y1)
{
    if (Chance(50))
        std::swap(y0, y1);
    Slide(x, y0, x, y1, 2, 16);
}

void RandomWalker::Wait(int ms)
{
    if (ms > 0)
        Line("wait " + std::to_string(ms));
}

void RandomWalker::Text(const std::string& text)
{
    std::string quoted;
    for (char c : text) {
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    Line("text \"" + quoted + "\"");
}

void RandomWalker::Keys(const std::string& name, int count)
{
    for (int i = 0; i < count; ++i)
        Key(name);
}

// The script shows the screen and pauses while the event's program acts.
void RandomWalker::Outside(std::string program, std::vector<std::string> words)
{
    // Its words in a comment, a line break in them written as "\n".
    m_script << "# " << program;
    for (const std::string& word : words) {
        m_script << " '";
        for (char c : word)
            m_script << (c == '\n' ? std::string("\\n") : std::string(1, c));
        m_script << "'";
    }
    m_script << '\n';
    Line("shot " + RandomWalk::EventMark(m_events.size()));
    m_events.push_back({ std::move(program), std::move(words) });
    // Mostly the program waits for the event; else it lands somewhere in
    // the moves that follow, as an SMS comes while a person is busy.
    if (Chance(75))
        Line("pause " + std::to_string(Between(300, 1200)));
}

RandomWalk RandomWalker::Walk(int steps)
{
    RandomWalk walk;
    walk.width = m_width;
    walk.height = m_height;
    walk.steps = steps;
    // Most walks start once the list has loaded, as a person waits for it;
    // some start while the program still loads.
    Wait(Pick({ 0, 300, 800, 1500, 1500, 1500 }));
    for (int step = 1; step <= steps; ++step) {
        m_script << "# step " << step << '\n';
        Step();
        Wait(Pick(WalkSettleTimes));
        if (step % RandomWalk::ProgressEvery == 0)
            Line("shot " + RandomWalk::ProgressMark(step));
    }
    Line("shot " + RandomWalk::EndMark());
    Line("quit");
    walk.script = m_script.str();
    walk.events = std::move(m_events);
    return walk;
}

void RandomWalker::Step()
{
    // A turned screen is turned back soon: the aimed moves are laid out upright.
    if (m_turned && Chance(15)) {
        Line("rotate");
        m_turned = false;
        return;
    }
    const uint32_t roll = Below(100);
    if (roll < 4)
        OutsideMove();
    else if (roll < 22)
        RandomMove();
    else if (roll < 36)
        OpeningMove();
    else if (m_place == WalkPlace::Unsure)
        AimedMove(static_cast<WalkPlace>(Below(static_cast<uint32_t>(WalkPlace::Unsure))));
    else
        AimedMove(m_place);
}

// A move anywhere: the walk no longer knows where it stands.
void RandomWalker::RandomMove()
{
    const int x = Between(0, 479);
    const int y = Between(0, 639);
    switch (Below(11)) {
    case 0:
    case 1:
        Tap(x, y);
        break;
    case 2:
        Hold(x, y, Between(400, 1500));
        break;
    case 3: {
        const int x1 = Between(0, 479);
        const int y1 = Between(0, 639);
        const int moves = Between(1, 6);
        Slide(x, y, x1, y1, moves, Pick(WalkSettleTimes) / 10);
        break;
    }
    case 4: {
        const int dx = Between(-200, 200);
        Slide(x, y, x + dx, y + Between(-300, 300), 2, 16);
        break;
    }
    case 5:
        Key(Pick(WalkKeyNames));
        break;
    case 6:
        Text(Pick(WalkTypedTexts));
        break;
    case 7:
        // A slide off the screen's edge.
        Slide(x, y, Chance(50) ? -5 : 485, y, 2, 30);
        break;
    case 8:
        // Half a gesture: a finger that comes down and stays, a release or a
        // move without a press, a key or a turn of the screen under a held finger.
        switch (Below(4)) {
        case 0:
            Line("press " + At(x, y));
            break;
        case 1:
            Line("release " + At(x, y));
            break;
        case 2:
            Line("move " + At(x, y));
            break;
        default:
            Line("press " + At(x, y));
            Wait(Between(0, 300));
            if (Chance(50)) {
                Key(Pick(WalkKeyNames));
            } else {
                Line("rotate");
                m_turned = !m_turned;
            }
            Line("release " + At(x, y));
            break;
        }
        break;
    case 9: {
        // A long text: the compose line's parts, an edit row's limit.
        std::string text;
        for (int i = Between(20, 400); i > 0; --i)
            text += Pick(WalkTypedTexts);
        Text(text);
        break;
    }
    default:
        if (Chance(40)) {
            Line("rotate");
            m_turned = !m_turned;
        } else {
            Wait(Between(2000, 6000));
        }
        break;
    }
    m_place = WalkPlace::Unsure;
}

// A move that opens a screen from the list, or from wherever the icon bar shows.
void RandomWalker::OpeningMove()
{
    switch (Below(14)) {
    case 0:
        // "Favorites" or "SMS" of the icon bar.
        TapTo(Chance(50) ? 60 : 180, 610, WalkPlace::List);
        break;
    case 1:
        TapTo(300, 610, WalkPlace::Filter);
        break;
    case 2:
        Tap(420, 610);
        m_place = m_place == WalkPlace::PhonePad ? WalkPlace::List : WalkPlace::PhonePad;
        break;
    case 3:
    case 4:
        HoldPhoneAndSlideTo(180);
        m_place = WalkPlace::Options;
        break;
    case 5:
        // A contact's card, by name.
        BackToList();
        Text(Pick({ "Lovelace", "Turing", "Ada", "b" }));
        Wait(800);
        TapTo(200, 115, WalkPlace::Card);
        break;
    case 6:
        // The favourite's conversation, through her card.
        BackToList();
        Text("Lovelace");
        Wait(800);
        Tap(200, 115);
        Wait(800);
        TapTo(240, 564, WalkPlace::Conversation);
        break;
    case 7:
        // A conversation from the contacts with SMS.
        BackToList();
        Tap(180, 610);
        Wait(800);
        TapTo(200, Pick({ 115, 180, 245 }), WalkPlace::Conversation);
        break;
    case 8:
        // A text that is no one's: the "Add", "Call" and "SMS" rows.
        BackToList();
        Text(Pick({ "0699123", "zz", "555", "+4917099" }));
        m_place = WalkPlace::Typed;
        break;
    case 9:
        // The editor: a new contact, or the card's "Edit".
        BackToList();
        if (Chance(50)) {
            Tap(200, 98);
        } else {
            Text(Pick({ "Lovelace", "Turing" }));
            Wait(800);
            Tap(200, 115);
            Wait(800);
            Tap(180, 313);
        }
        m_place = WalkPlace::Editor;
        break;
    case 10:
        // A contact held: the call dialog.
        BackToList();
        Hold(200, Pick({ 115, 180, 245, 400 }), 800);
        m_place = WalkPlace::CallDialog;
        break;
    case 11:
        // The header's menu.
        TapTo(240, 50, WalkPlace::Menu);
        break;
    case 12:
        // A sideways swipe between all contacts and the favourites.
        if (Chance(50))
            Slide(40, 300, 440, 305, 3, 16);
        else
            Slide(440, 305, 40, 300, 3, 16);
        m_place = WalkPlace::List;
        break;
    default:
        // Minimised, by the symbol pad or the corner, or "WM Contacts", which
        // starts nothing here; a second start brings the program back.
        switch (Below(3)) {
        case 0:
            HoldPhoneAndSlideTo(420);
            break;
        case 1:
            Tap(475, 5);
            break;
        default:
            HoldPhoneAndSlideTo(60);
            break;
        }
        Wait(1000);
        Outside("nimbrel", { Pick({ "-contacts", "-sms", "-favorites", "-dialpad" }) });
        m_place = WalkPlace::Unsure;
        break;
    }
}

void RandomWalker::HoldPhoneAndSlideTo(int x)
{
    Line("press " + At(420, 610));
    Wait(600);
    Line("move " + At((420 + x) / 2, 570));
    Line("move " + At(x, 550));
    Line("release " + At(x, 550));
}

// Back to the list from the screen the walk believes in, the typed filter cleared.
void RandomWalker::BackToList()
{
    switch (m_place) {
    case WalkPlace::Card:
    case WalkPlace::Conversation:
        Tap(30, 50);
        break;
    case WalkPlace::Options:
    case WalkPlace::Editor:
    case WalkPlace::Menu:
    case WalkPlace::CallDialog:
        Tap(360, 600);
        break;
    case WalkPlace::PhonePad:
        Tap(420, 610);
        break;
    default:
        break;
    }
    Wait(800);
    Keys("back", 10);
    Wait(600);
    m_place = WalkPlace::List;
}

// Another program acts: an SMS or a call arrives, a send is reported, the
// contacts store or the phone's state changes, or the program is started again.
void RandomWalker::OutsideMove()
{
    switch (Below(14)) {
    case 0:
    case 1:
    case 2: {
        std::vector<std::string> words = { "sms", Pick(WalkNumbers), Pick(WalkSmsTexts) };
        if (Chance(20)) {
            words.push_back("--name");
            words.push_back("Walker");
        }
        // Now and then a few more from the same sender, one after the other.
        const int more = Chance(15) ? 2 : 0;
        for (int i = 0; i < more; ++i) {
            m_filings.push_back(m_events.size());
            Outside("modem", { "sms", words[1], Pick(WalkSmsTexts) });
        }
        m_filings.push_back(m_events.size());
        Outside("modem", std::move(words));
        break;
    }
    case 12:
        // An SMS the walk had arrive is read, made unread or deleted elsewhere.
        if (m_filings.empty()) {
            Outside("modem", { "generate", "--sms", "40", "--calls", "10", "--senders", "5", "--seed", std::to_string(Below(1000)) });
        } else {
            const std::string filed = "@" + std::to_string(Pick(m_filings));
            if (Chance(40))
                Outside("modem", { "delete", filed });
            else
                Outside("modem", { "mark", filed, Chance(50) ? "read" : "unread" });
        }
        break;
    case 13:
        // Many contacts at once, Alan removed, or Ada's picture removed.
        Outside("contacts", Pick({ std::vector<std::string> { "generate", "30", "--seed", "11" },
                                std::vector<std::string> { "delete", "202" }, std::vector<std::string> { "set", "201", "picture=" } }));
        break;
    case 3: {
        std::vector<std::string> words = { "call", Pick(WalkNumbers) };
        if (Chance(60))
            words.push_back("--missed");
        Outside("modem", std::move(words));
        break;
    }
    case 4:
        if (m_sends > 0 && Chance(60)) {
            std::vector<std::string> words = { "report", std::to_string(Between(1, m_sends)) };
            if (Chance(30))
                words.push_back("--failed");
            Outside("modem", std::move(words));
        } else {
            Outside("modem", Pick({ std::vector<std::string> { "fail-next-send", "80004005" },
                                 std::vector<std::string> { "send-delay", "3000" }, std::vector<std::string> { "send-delay", "0" },
                                 std::vector<std::string> { "service", "off" }, std::vector<std::string> { "service", "on" } }));
        }
        break;
    case 5:
        m_filings.push_back(m_events.size());
        Outside("modem", { "sent", Pick(WalkNumbers), Pick(WalkSmsTexts) });
        break;
    case 6:
        Outside("contacts", { "add", "firstname=Walk", "lastname=Er" + std::to_string(Below(1000)),
                                "mobilephone=" + std::string(Pick(WalkNumbers)), Chance(30) ? "favorite=1" : "company=Walkers" });
        break;
    case 7:
        // A made-up contact, Ada or Alan changed.
        Outside("contacts", { "set", std::to_string(Between(1, 202)),
                                Pick({ "firstname=Changed", "lastname=", "favorite=1", "favorite=0", "mobilephone=+4917099123",
                                    "company=Other", "homeaddresscity=Wien", "notes=A note", "categories=Walkers" }) });
        break;
    case 8:
        // A made-up contact removed; Ada and Alan stay, as the aimed moves look for them.
        Outside("contacts", { "delete", std::to_string(Between(1, 200)) });
        break;
    case 9:
        Outside("device-sim", Pick({ std::vector<std::string> { "state", "signal", "0" }, std::vector<std::string> { "state", "signal", "100" },
                                  std::vector<std::string> { "state", "battery", "5" }, std::vector<std::string> { "state", "unread", "7" },
                                  std::vector<std::string> { "state", "calls", "1" }, std::vector<std::string> { "state", "calls", "0" },
                                  std::vector<std::string> { "state", "operator", "--none" },
                                  std::vector<std::string> { "state", "operator", "Walker Mobile" } }));
        break;
    default:
        // A second start hands its switch over and brings the window to the front.
        Outside("nimbrel", { Pick({ "-sms", "-favorites", "-dialpad", "-contacts" }) });
        break;
    }
    // An SMS, a call or a second start may bring another screen to the front.
    if (m_place != WalkPlace::Options && m_place != WalkPlace::Editor)
        m_place = WalkPlace::Unsure;
}

void RandomWalker::AimedMove(WalkPlace place)
{
    // In the order of WalkPlace; a menu, a dialog or an unsure place get the dialog's moves.
    using Move = void (RandomWalker::*)();
    static constexpr Move Moves[] = { &RandomWalker::ListMove, &RandomWalker::TypedMove, &RandomWalker::FilterMove,
        &RandomWalker::PhonePadMove, &RandomWalker::CardMove, &RandomWalker::CallDialogMove, &RandomWalker::EditorMove,
        &RandomWalker::ConversationMove, &RandomWalker::OptionsMove, &RandomWalker::MenuMove, &RandomWalker::MenuMove };
    static_assert(std::size(Moves) == static_cast<size_t>(WalkPlace::Unsure) + 1);
    (this->*Moves[static_cast<size_t>(place)])();
}

std::string RandomWalk::EventMark(size_t index)
{
    return "walk-event-" + std::to_string(index) + ".png";
}

std::string RandomWalk::ProgressMark(int step)
{
    return "walk-step-" + std::to_string(step) + ".png";
}

std::string RandomWalk::EndMark()
{
    return "walk-end.png";
}

RandomWalk MakeRandomWalk(uint32_t seed, int width, int height, int steps)
{
    RandomWalk walk = RandomWalker(seed, width, height).Walk(steps);
    walk.seed = seed;
    return walk;
}

}
