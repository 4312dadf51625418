// The page "list": a kinetic list of names under letter separators, the
// letter strip over its left edge, a button list to jump to either end, and
// typing that narrows the names. Every effect prints one line.

#include "GalleryPage.h"
#include "ToolExit.h"

#include "platform/files/TextEncoding.h"
#include "platform/text/CharacterClass.h"
#include "platform/window/Keys.h"
#include "toolkit/Action.h"
#include "toolkit/Button.h"
#include "toolkit/Panel.h"
#include "toolkit/Window.h"
#include "toolkit/list/ButtonSmartListControl.h"
#include "toolkit/list/ControlItem.h"
#include "toolkit/list/LeftSearchPanel.h"
#include "toolkit/list/SeparatorItem.h"
#include "toolkit/list/SimpleItem.h"
#include "toolkit/list/SmartListControl.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::gallery {
namespace {

// The list and the letter strip share the same height, from 42p down to 64p above the bottom, and
// the strip is 14p wide. Row text therefore starts at 18p, just clear of the strip. The two
// buttons of 32p each fill the 64p left at the bottom, so a change to one of these numbers calls
// for the others.
constexpr std::u16string_view ListPageLines =
    u"list.list.box=0,42p,100%,-64p\n"
    u"list.list.background=fill(#FFFFFF)\n"
    u"list.list.item.height=30p\n"
    u"list.list.item.background=bottomborder(#D8D8D8,1)\n"
    u"list.list.item.background.highlighted=fill(#3060C0)\n"
    u"list.list.item.text.box=18p,8p,100%,100%\n"
    u"list.list.item.font=12p,regular,Arial,#000000\n"
    u"list.list.separator.item.height=16p\n"
    u"list.list.separator.item.background=fill(#DDE3EA)\n"
    u"list.list.separator.item.text.box=18p,2p,100%,100%\n"
    u"list.list.separator.item.font=10p,bold,Arial,#404850\n"
    u"list.list.noitem.text=No names\n"
    u"list.list.noitem.font=14p,regular,Arial,#808080\n"
    u"searchindex.searchindex.box=0,42p,14p,-64p\n"
    u"searchindex.searchindex.index.box=0,4p,100%,-4p\n"
    u"searchindex.searchindex.background=fill(#F4F4F4)\n"
    u"searchindex.searchindex.marker.background=fill(#FFB73D)\n"
    u"searchindex.searchindex.feedback.box=60p,80p,-60p,120p\n"
    u"searchindex.searchindex.feedback.background=fillalpha(#FFFFFF,220),solidborder(#333333,1)\n"
    u"searchindex.searchindex.feedback.font=24p,bold,Arial,#000000\n"
    u"buttons_list.buttons.box=0,-64p,100%,100%\n"
    u"buttons_list.buttons.background=fill(#E8E8E8)\n"
    u"button.first.text=First\n"
    u"button.last.text=Last\n"
    u"button.first.item.height=32p\n"
    u"button.last.item.height=32p\n"
    u"button.first.background=fill(#3060C0),margin(3)\n"
    u"button.last.background=fill(#3060C0),margin(3)\n"
    u"button.first.background.pressed=fill(#C03030),margin(3)\n"
    u"button.last.background.pressed=fill(#C03030),margin(3)\n"
    u"button.first.font=12p,bold,Arial,#FFFFFF\n"
    u"button.last.font=12p,bold,Arial,#FFFFFF\n"
    u"button.first.font.pressed=12p,bold,Arial,#FFFFFF\n"
    u"button.last.font.pressed=12p,bold,Arial,#FFFFFF\n";

constexpr char16_t Backspace = 0x08;

std::string Utf8(std::u16string_view text)
{
    return ToUtf8(text);
}

// Works for both kinds of row the list is filled with; a row of another type, or null, gives an
// empty text.
std::u16string LabelOf(IListItem* row)
{
    if (auto* simple = dynamic_cast<SimpleItem*>(row))
        return simple->Label();
    if (auto* separator = dynamic_cast<SeparatorItem*>(row))
        return separator->Label();
    return {};
}

// The letter a name is indexed and separated under: digits share "#".
char16_t LetterOf(std::u16string_view name)
{
    // An empty name has no front character to read, so it is answered here. Otherwise "8th Street"
    // gives "#" and "bruno" gives "B".
    if (name.empty())
        return u' ';
    return IsDecimalDigit(name.front()) ? u'#' : ToUpperChar(name.front());
}

// Names starting with the typed text, without regard to case, and the
// separator of their letter.
class PrefixFilter : public ISmartListFilter {
public:
    // The prefix is put in upper case once here, so Accepts has just the row's label to convert:
    // typed "br" becomes "BR" and matches "bruno Abbott".
    explicit PrefixFilter(std::u16string prefix)
        : m_prefix(ToUpperText(prefix))
    {
    }
    bool Accepts(IListItem* row) override
    {
        if (auto* simple = dynamic_cast<SimpleItem*>(row))
            return ToUpperText(simple->Label()).starts_with(m_prefix);
        // A separator is judged by the first typed character alone: "br" keeps the one for "B".
        // Typing "8" keeps "#", because LetterOf turns the digit into "#" and leaves the
        // separator's own "#" as it is.
        if (auto* separator = dynamic_cast<SeparatorItem*>(row))
            return !m_prefix.empty() && LetterOf(separator->Label()) == LetterOf(m_prefix);
        return false;
    }
    std::u16string GetCaption() override { return m_prefix; }
    void OnFiltered(SmartListControl*, std::vector<IListItem*>&) override { }
    int GetMaxCount() override { return 1000000; }

private:
    std::u16string m_prefix;
};

// The page's list: prints taps, long presses, where scrolling comes to rest
// and what typing leaves shown.
class GalleryList : public SmartListControl {
public:
    GalleryList(WindowHandle owner)
        : SmartListControl(owner, u"list")
        , m_clickPrinter(*this)
    {
        // The printer is a member passed by address, so it exists as long as this list does.
        SetItemClickAction(&m_clickPrinter);
    }

    Rect OnPointerMove(int x, int y) override
    {
        const Rect result = SmartListControl::OnPointerMove(x, y);
        // Remembers that the list has left its last resting place. A drag that goes away and comes
        // back to the same offset is thus still reported when the pointer goes up.
        if (ScrollOffset() != m_restOffset)
            m_moving = true;
        return result;
    }
    Rect OnPointerUp(int x, int y) override
    {
        const Rect result = SmartListControl::OnPointerUp(x, y);
        CheckRest();
        return result;
    }
    int OnTimer(uintptr_t timerId) override
    {
        const int claimed = SmartListControl::OnTimer(timerId);
        // Scrolling that runs on after the pointer is up moves by timer, so its end is noticed
        // here. A timer the base does not claim has nothing to do with the list.
        if (claimed)
            CheckRest();
        return claimed;
    }
    Rect OnKey(int virtualKey, char16_t character) override
    {
        // A virtual key of zero marks a typed character. Pressing B comes first as key 0x42, which
        // is dropped below, and then as the character, which is typed once. Control characters
        // other than backspace go on to the base.
        if (virtualKey == 0 && (character == Backspace || character >= 0x20)) {
            Type(character);
            return Bounds();
        }
        // Keys that type arrive again as characters.
        if ((virtualKey >= 0x30 && virtualKey <= 0x5A) || virtualKey == static_cast<int>(VK_BACK) || virtualKey == static_cast<int>(VK_SPACE))
            return EmptyRect;
        const Rect result = SmartListControl::OnKey(virtualKey, character);
        CheckRest();
        return result;
    }
    void OnItemLongPress(IListItem* row, int, int) override
    {
        if (row)
            PrintEffect("longpress " + std::to_string(GetVisibleIndexOf(row)) + " " + Utf8(LabelOf(row)));
    }

    // Prints the first whole row shown each time scrolling comes to rest.
    void CheckRest()
    {
        // The label is copied out while the rows are locked and printed after the lock is
        // released, so writing to standard output does not hold up other users of the rows.
        std::u16string label;
        {
            RowLock lock(*this);
            const int offset = ScrollOffset();
            // An offset outside the scroll range counts as still moving, even when nothing drives
            // it. The upper end is raised to -MarginTop() for lists shorter than their box: with a
            // margin of 20 and a largest offset of -50, the one resting offset is -20.
            const bool resting = !IsMoving() && offset >= -MarginTop() && offset <= std::max(MaxScrollOffset(), -MarginTop());
            if (!resting) {
                m_moving = true;
                return;
            }
            // Several events can find the list at the same rest; this lets just the first of them
            // print.
            if (!m_moving && offset == m_restOffset)
                return;
            m_moving = false;
            m_restOffset = offset;
            int position = 0;
            for (IListItem* row : VisibleItems()) {
                // The first row whose top is at or below the offset is taken, so one cut off at
                // the top is passed over. With heights 16, 30 and 30 the tops are 0, 16 and 46,
                // and an offset of 20 gives the third row. When no row starts that far down, the
                // label stays empty.
                if (position >= offset) {
                    label = LabelOf(row);
                    break;
                }
                position += row->Height();
            }
        }
        PrintEffect("rest " + Utf8(label));
    }

private:
    class ClickPrinter : public ItemAction {
    public:
        explicit ClickPrinter(GalleryList& list) : m_list(list) { }
        void Execute(IListItem* row, int, int) override
        {
            PrintEffect("click " + std::to_string(m_list.GetVisibleIndexOf(row)) + " " + Utf8(LabelOf(row)));
        }

    private:
        GalleryList& m_list;
    };

    void Type(char16_t character)
    {
        if (character == Backspace) {
            // Backspace with nothing typed changes nothing, and pop_back on an empty string would
            // be undefined.
            if (m_typed.empty())
                return;
            m_typed.pop_back();
            // Widening filters all names again.
            if (m_typed.empty())
                ClearFilter();
            else
                SetFilter(new PrefixFilter(m_typed));
            ShowFromTop();
            return;
        }
        m_typed.push_back(character);
        // A longer prefix can match just a part of what the shorter one matched, so narrowing what
        // is shown is enough: the names for "ca" are among those for "c". Backspace must bring
        // rows back and so sets a full filter instead.
        NarrowFilter(new PrefixFilter(m_typed));
        ShowFromTop();
        int names = 0;
        {
            RowLock lock(*this);
            // Separators are shown as well but are not names, so they are left out of the count.
            for (IListItem* row : VisibleItems())
                names += dynamic_cast<SimpleItem*>(row) != nullptr;
        }
        PrintEffect("filter " + Utf8(m_typed) + " " + std::to_string(names));
    }

    // What typing leaves is shown from its first row, none highlighted.
    void ShowFromTop()
    {
        SetSelectedIndex(-1);
        SetScrollOffset(-MarginTop());
        // Read back after setting, so that the remembered value is the offset the list really
        // took. The jump to the top then counts as a known rest and prints no "rest" line of its
        // own.
        m_restOffset = ScrollOffset();
        m_moving = false;
        Invalidate(Bounds());
    }

    ClickPrinter m_clickPrinter;
    std::u16string m_typed;
    // The offset last reported as a rest or set by ShowFromTop; CheckRest compares against it.
    int m_restOffset { 0 };
    // True once the list has been seen away from a rest, until the next rest is reported.
    bool m_moving { false };
};

// Scrolls the list to its first or its last row.
class ScrollAction : public Action {
public:
    ScrollAction(GalleryList& list, bool toEnd)
        : m_list(list)
        , m_toEnd(toEnd)
    {
    }
    void Execute(intptr_t, intptr_t, intptr_t) override
    {
        // An empty list would give -1 as its last index, so it is raised to 0.
        m_list.ScrollToIndex(m_toEnd ? std::max(m_list.GetVisibleItemCount() - 1, 0) : 0, false);
        // The jump is made by a button of another list, so no pointer or key event of this one
        // would report where it stopped.
        m_list.CheckRest();
    }

private:
    GalleryList& m_list;
    bool m_toEnd;
};

// Names made up from a few first and last names, every letter of the alphabet among them.
std::vector<std::u16string> GeneratedNames(int count)
{
    static const char16_t* const first[] = { u"Amélie", u"bruno", u"Carla", u"Dmitri", u"Eve", u"Farah", u"Gustav",
        u"Hana", u"Ivo", u"Jonas", u"Kai", u"Lena", u"Mateo", u"Nia", u"Oskar", u"Priya", u"Quentin", u"Rosa",
        u"Sven", u"Tomás", u"Uma", u"Viktor", u"Wanda", u"Xavier", u"Yusuf", u"Zoë" };
    static const char16_t* const last[] = { u"Abbott", u"Berg", u"Costa", u"Dahl", u"Ellis", u"Fischer", u"Greco" };
    constexpr int firstCount = static_cast<int>(std::size(first));
    std::vector<std::u16string> names;
    for (int i = 0; i < count; ++i) {
        // The first name changes with each step and the last name after every 26: i = 30 gives
        // "Eve Berg". The 26 times 7 pairs run out at 182, and from there a number keeps the names
        // apart, so i = 182 gives "Amélie Abbott 2".
        std::u16string name = first[i % firstCount];
        name += u" ";
        name += last[i / firstCount % std::size(last)];
        if (i >= firstCount * static_cast<int>(std::size(last)))
            name += u" " + FromUtf8(std::to_string(i / (firstCount * static_cast<int>(std::size(last))) + 1));
        names.push_back(std::move(name));
    }
    // One name starting with a digit, indexed under "#".
    if (!names.empty())
        names.front() = u"8th Street Garage";
    return names;
}

std::vector<std::u16string> NamesFromFile(const std::string& path)
{
    std::vector<std::u16string> names;
    std::ifstream file(path, std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        // The file is read in binary, so the "\r" of a "\r\n" line end is still there on any
        // platform and is taken off here. Blank lines add no name, and a file that does not open
        // gives an empty list.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            names.push_back(FromUtf8(line));
    }
    return names;
}

// The count "--rows" gives (200 without it), or nothing when it is not a whole number from 0 to a million.
std::optional<int> RowCount(const GalleryArguments& arguments)
{
    // The flag is asked for separately so that "--rows" without a number gives an empty text and
    // is refused, instead of quietly falling back to 200.
    const std::string text = arguments.Has("--rows") ? arguments.Value("--rows", "") : "200";
    int rows = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), rows);
    // from_chars stops at the first character it cannot use, so the end pointer must be compared
    // to refuse "12x". A number too large for an int comes back as an error, and a minus sign is
    // accepted by it, hence the test below zero.
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || rows < 0 || rows > 1000000)
        return std::nullopt;
    return rows;
}

int CheckListArguments(const GalleryArguments& arguments)
{
    if (!RowCount(arguments)) {
        std::fprintf(stderr, "gallery: list --rows takes a count from 0 to 1000000, not \"%s\"\n", arguments.Value("--rows", "").c_str());
        return tool::ExitUsage;
    }
    if (arguments.Has("--names")) {
        const std::string file = arguments.Value("--names", "");
        if (file.empty()) {
            std::fprintf(stderr, "gallery: list --names takes a file of names\n");
            return tool::ExitUsage;
        }
        std::error_code error;
        // On some systems a directory can be opened as a stream, so it is ruled out first. The
        // overload with an error code reports trouble without throwing.
        if (std::filesystem::is_directory(file, error) || !std::ifstream(file, std::ios::binary)) {
            std::fprintf(stderr, "gallery: cannot read the names file \"%s\"\n", file.c_str());
            return tool::ExitFailed;
        }
    }
    return tool::ExitDone;
}

void FillList(GalleryList& list, std::vector<std::u16string> names)
{
    std::vector<std::pair<std::u16string, std::u16string>> sorted;
    sorted.reserve(names.size());
    for (auto& name : names)
        sorted.emplace_back(ToUpperText(name), std::move(name));
    // Sorting by the key puts "bruno" among the other names with B. Names that differ just in case
    // have equal keys and keep the order they came in.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    char16_t letter = 0;
    for (const auto& [key, name] : sorted) {
        // Sorting has put names with the same first letter next to each other, so a change of
        // letter is enough to start a new group. The digits 0 to 9 also lie together and share one
        // "#" separator. The starting value of 0 makes the first name bring its separator.
        if (LetterOf(key) != letter) {
            letter = LetterOf(key);
            list.AddItem(new SeparatorItem(&list, letter));
        }
        list.AddItem(new SimpleItem(&list, name));
    }
}

void BuildListPage(Window& window, Panel& page, const GalleryArguments& arguments)
{
    const WindowHandle owner = window.Handle();
    auto made = std::make_unique<GalleryList>(owner);
    // The strip and the buttons need the list before the page owns it. Moving the unique_ptr into
    // the page leaves the object where it is, so this pointer stays good.
    GalleryList* list = made.get();
    const std::string file = arguments.Value("--names", "");
    // A names file takes precedence, and "--rows" is then not used for filling. Without a usable
    // count the list is left empty.
    FillList(*list, file.empty() ? GeneratedNames(RowCount(arguments).value_or(0)) : NamesFromFile(file));
    // The strip lies over the list's left edge: it comes before the list, so
    // it is asked for a press first and painted over it.
    page.Add<LeftSearchPanel>(list, owner, u"searchindex");
    page.AddChild(std::move(made));

    auto* buttons = page.Add<ButtonSmartListControl>(owner, u"buttons");
    // Each button sits in a row of the second list, and its action holds a reference to the names
    // list, which must therefore live as long as the buttons can be tapped.
    buttons->AddItem(new ControlItem(buttons, std::make_unique<Button>(owner, u"first", std::make_unique<ScrollAction>(*list, false))));
    buttons->AddItem(new ControlItem(buttons, std::make_unique<Button>(owner, u"last", std::make_unique<ScrollAction>(*list, true))));
}

const GalleryPageRegistration registration { { "list", ListPageLines, &BuildListPage, &CheckListArguments } };

}
}
