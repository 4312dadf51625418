/*
 * Runs a text input window whose state lives in a map keyed by window handle. Messages reach one
 * window procedure, which finds the state and applies keys, characters and presses to the text
 * model. Most changes then go through Changed, which drops a stale layout, scrolls the caret into
 * view and asks for a repaint; the layout is rebuilt on demand. Calls that read or change a box
 * from outside run their work on the box's own thread, so the mutex guards the map and not the
 * boxes in it.
 */
#include "platform/window/EditBox.h"

#include "platform/text/TextEngine.h"
#include "platform/window/EditLayout.h"
#include "platform/window/EditText.h"
#include "platform/window/Keys.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace nimbrel {

namespace {

constexpr std::u16string_view EditBoxClass = u"EditBox";
constexpr Pixel565 Paper = Rgb565(0xFF, 0xFF, 0xFF);
constexpr Pixel565 Highlight = Rgb565(0x30, 0x60, 0xC0);
constexpr Pixel565 HighlightedInk = Rgb565(0xFF, 0xFF, 0xFF);

// Held through a unique_ptr, so its address stays the same when the map rehashes and a pointer
// from FindBox survives other boxes coming and going.
struct EditBoxState {
    WindowHandle handle;
    EditText text;
    EditLayout layout;
    std::shared_ptr<const TextFace> ownFace;
    std::shared_ptr<const TextFace> face;
    // False once the text, width, face or line mode has changed since the last Update;
    // EnsureLayout sets it again.
    bool layoutValid { false };
    bool oneLine { false };
    // The first line shown, and how far a one-line box is scrolled sideways.
    size_t topLine { 0 };
    int scrollX { 0 };
    bool shiftDown { false };
    bool selecting { false };
    Surface surface;
};

// Every box by handle. Only the box's own thread touches a box; the map itself
// is also read by IsEditBox from any thread.
struct Boxes {
    std::mutex mutex;
    std::unordered_map<WindowHandle, std::unique_ptr<EditBoxState>> byHandle;
};

Boxes& AllBoxes()
{
    // Never destroyed: a box may outlive static destruction in a thread that still runs.
    static Boxes* boxes = new Boxes;
    return *boxes;
}

// The lock covers the lookup alone. Use the returned pointer on the box's thread, and look it up
// again after a call that may destroy the window.
EditBoxState* FindBox(WindowHandle edit)
{
    if (!edit)
        return nullptr;
    Boxes& boxes = AllBoxes();
    std::lock_guard lock(boxes.mutex);
    auto found = boxes.byHandle.find(edit);
    return found == boxes.byHandle.end() ? nullptr : found->second.get();
}

const TextFace* FaceOf(const EditBoxState& box)
{
    return box.face ? box.face.get() : box.ownFace.get();
}

void EnsureLayout(EditBoxState& box)
{
    if (box.layoutValid)
        return;
    box.layout.Update(box.text.Text(), FaceOf(box), GetClientRect(box.handle).Width(), box.oneLine);
    box.layoutValid = true;
}

int CaretWidth(const EditLayout& layout)
{
    return std::max(1, layout.LineHeight() / 16);
}

// The lines the box shows whole; at least one, which a box lower than a line cuts.
size_t ShownLineCount(const EditBoxState& box, const Rect& client)
{
    // A height of 50 with lines of 16 gives 3; a height of 10 gives 0, raised to 1. Needs a built
    // layout, because Update keeps the line height at 1 or more and so the division valid.
    return static_cast<size_t>(std::max(1, client.Height() / box.layout.LineHeight()));
}

// Scrolls so the caret is in view, within the content: a box of several lines
// by whole lines, a one-line box sideways.
void KeepCaretVisible(EditBoxState& box)
{
    EnsureLayout(box);
    const Rect client = GetClientRect(box.handle);
    const EditLayout& layout = box.layout;
    if (box.oneLine) {
        box.topLine = 0;
        const int width = client.Width();
        const int caretX = layout.XOf(box.text.Caret());
        const int caretWidth = CaretWidth(layout);
        // With width 100, caret x 130 and caret width 1, scrollX goes from 0 to 31, which puts the
        // caret in the last visible column.
        if (caretX < box.scrollX)
            box.scrollX = caretX;
        if (caretX + caretWidth > box.scrollX + width)
            box.scrollX = caretX + caretWidth - width;
        // The caret counts as content so that it fits after the last character. The clamp pulls
        // the view back when a deletion leaves less text than the old scroll needs.
        const int contentWidth = layout.Width(0, box.text.Text().size()) + caretWidth;
        box.scrollX = std::clamp(box.scrollX, 0, std::max(0, contentWidth - width));
        return;
    }
    box.scrollX = 0;
    const size_t shown = ShownLineCount(box, client);
    const size_t caretLine = layout.LineOf(box.text.Caret());
    if (caretLine < box.topLine)
        box.topLine = caretLine;
    if (caretLine >= box.topLine + shown)
        box.topLine = caretLine + 1 - shown;
    // Removed text can leave the view too far down: with 4 lines and 3 shown, topLine is at most
    // 1. Comparing before subtracting keeps the unsigned result from wrapping.
    const size_t lineCount = layout.Lines().size();
    box.topLine = std::min(box.topLine, lineCount > shown ? lineCount - shown : 0);
}

// Pass true also for a new width, face or line mode, since these make the line breaks stale even
// when the text is the same. False keeps the layout and just scrolls and repaints.
void Changed(EditBoxState& box, bool textChanged)
{
    if (textChanged)
        box.layoutValid = false;
    KeepCaretVisible(box);
    InvalidateRect(box.handle, nullptr);
}

size_t PositionAt(EditBoxState& box, LParam lParam)
{
    EnsureLayout(box);
    const int top = static_cast<int>(box.topLine) * box.layout.LineHeight();
    return box.layout.PositionAt({ LowSigned(lParam) + box.scrollX, HighSigned(lParam) + top });
}

void DrawLines(EditBoxState& box, DrawTarget& target, Pixel565 ink, const Rect& client)
{
    const TextFace* face = FaceOf(box);
    if (!face)
        return;
    const EditLayout& layout = box.layout;
    const std::u16string_view text = layout.ShownText();
    const int lineHeight = layout.LineHeight();
    const size_t selectionStart = box.text.SelectionStart();
    const size_t selectionEnd = box.text.SelectionEnd();
    const auto& lines = layout.Lines();
    const size_t shownEnd = std::min(lines.size(), box.topLine + ShownLineCount(box, client));
    const int x = -box.scrollX;
    for (size_t index = box.topLine; index < shownEnd; ++index) {
        const int y = static_cast<int>(index - box.topLine) * lineHeight;
        const EditLayout::Line& line = lines[index];
        const size_t end = line.start + line.length;
        // Cuts the selection to this line. For a line from 10 to 15, a selection of 12 to 20 gives
        // 12 to 15 and runs on; one of 2 to 5 collapses to 10 and 10, and the line is drawn plain.
        const size_t from = std::clamp(selectionStart, line.start, end);
        const size_t to = std::clamp(selectionEnd, line.start, end);
        // A selection that runs on past the line shows a sliver for its line break.
        const bool runsOn = selectionStart <= end && selectionEnd > end;
        // An empty line inside a selection has from equal to to, yet still needs its sliver, hence
        // the second test.
        if (from == to && !runsOn) {
            face->DrawLine(target, x, y, text.substr(line.start, line.length), ink);
            continue;
        }
        const int left = x + layout.Width(line.start, from);
        const int right = x + layout.Width(line.start, to) + (runsOn ? std::max(2, lineHeight / 4) : 0);
        target.FillRect({ left, y, right, y + lineHeight }, Highlight);
        face->DrawLine(target, x, y, text.substr(line.start, from - line.start), ink);
        face->DrawLine(target, left, y, text.substr(from, to - from), HighlightedInk);
        face->DrawLine(target, x + layout.Width(line.start, to), y, text.substr(to, end - to), ink);
    }
}

void Paint(EditBoxState& box)
{
    BeginPaint(box.handle);
    const Rect client = GetClientRect(box.handle);
    if (client.IsEmpty()) {
        EndPaint(box.handle);
        return;
    }
    if (box.surface.Dimensions() != Size { client.Width(), client.Height() })
        box.surface = Surface(client.Width(), client.Height());
    if (!box.surface.IsValid()) {
        EndPaint(box.handle);
        return;
    }
    EnsureLayout(box);
    // The parent decides the look at every paint: its picture for the ground and its text colour.
    EditBoxColors colors;
    // The answer is needed before drawing, and SendMessage returns after the parent has handled
    // it, so a pointer to a local is enough.
    const bool answered = SendMessage(GetParent(box.handle), WM_CTLCOLOREDIT, reinterpret_cast<WParam>(&colors), HandleToParam(box.handle)) != 0;
    DrawTarget target(box.surface);
    if (answered && colors.brush && colors.brush->IsValid())
        target.FillPattern(client, *colors.brush);
    else
        target.FillRect(client, Paper);
    const Pixel565 ink = answered ? ColorRefTo565(colors.textColor) : Pixel565 { 0 };
    DrawLines(box, target, ink, client);
    const size_t caretLine = box.layout.LineOf(box.text.Caret());
    if (GetFocus() == box.handle && caretLine >= box.topLine && caretLine < box.topLine + ShownLineCount(box, client)) {
        const int lineHeight = box.layout.LineHeight();
        const int caretWidth = CaretWidth(box.layout);
        // Spaces may run past the edge of a wrapped line. The clamp keeps the caret inside: x 103
        // in a box 100 wide with a caret of 1 is drawn at 99.
        const int x = std::clamp(box.layout.XOf(box.text.Caret()) - box.scrollX, 0, std::max(0, client.right - caretWidth));
        const int y = static_cast<int>(caretLine - box.topLine) * lineHeight;
        target.FillRect({ x, y, x + caretWidth, y + lineHeight }, ink);
    }
    PresentSurface(box.handle, box.surface, client);
    EndPaint(box.handle);
}

// The parent handles this before the call returns and may destroy the box while doing so, so
// callers must not touch the box afterwards.
void Notify(EditBoxState& box, unsigned notification)
{
    SendMessage(GetParent(box.handle), WM_COMMAND, static_cast<WParam>(notification) << 16, HandleToParam(box.handle));
}

void OnKeyDown(EditBoxState& box, uint32_t key)
{
    EditText& text = box.text;
    EnsureLayout(box);
    const EditLayout& layout = box.layout;
    const size_t line = layout.LineOf(text.Caret());
    const bool extend = box.shiftDown;
    switch (key) {
    case VK_SHIFT:
        box.shiftDown = true;
        return;
    case VK_LEFT:
        // Without shift, a selection collapses to its start.
        text.MoveCaret(text.HasSelection() && !extend ? text.SelectionStart() : text.PreviousPosition(text.Caret()), extend);
        break;
    case VK_RIGHT:
        text.MoveCaret(text.HasSelection() && !extend ? text.SelectionEnd() : text.NextPosition(text.Caret()), extend);
        break;
    case VK_UP:
    case VK_DOWN: {
        const bool up = key == VK_UP;
        if ((up && line == 0) || (!up && line + 1 >= layout.Lines().size()))
            break;
        const size_t target = up ? line - 1 : line + 1;
        const Point point { layout.XOf(text.Caret()), static_cast<int>(target) * layout.LineHeight() };
        text.MoveCaret(layout.PositionAt(point), extend);
        break;
    }
    case VK_HOME:
        text.MoveCaret(layout.LineStart(line), extend);
        break;
    case VK_END:
        text.MoveCaret(layout.LineEnd(line), extend);
        break;
    case VK_DELETE:
        if (text.DeleteForward())
            Changed(box, true);
        return;
    default:
        return;
    }
    Changed(box, false);
}

void OnCharacter(EditBoxState& box, char16_t character)
{
    // A one-line box keeps its text on one line: return types nothing.
    if (box.oneLine && (character == u'\r' || character == u'\n'))
        return;
    // Backspace comes as character 8, while delete is handled as a key. Both calls tell whether
    // the text changed, so a character without effect causes no new layout.
    bool changed = character == 8 ? box.text.Backspace() : box.text.Type(character);
    if (changed)
        Changed(box, true);
}

LResult EditBoxProcedure(const Message& message)
{
    // The state is made here, so a message that comes before WM_CREATE or after WM_NCDESTROY finds
    // no box and gets the default handling.
    if (message.id == WM_CREATE) {
        auto box = std::make_unique<EditBoxState>();
        box->handle = message.window;
        box->ownFace = OpenFontFace({ u"Tahoma", 12, 400, false });
        Boxes& boxes = AllBoxes();
        std::lock_guard lock(boxes.mutex);
        boxes.byHandle[message.window] = std::move(box);
        return 0;
    }
    EditBoxState* box = FindBox(message.window);
    if (!box)
        return DefaultWindowProcedure(message);
    switch (message.id) {
    case WM_NCDESTROY: {
        Boxes& boxes = AllBoxes();
        std::lock_guard lock(boxes.mutex);
        boxes.byHandle.erase(message.window);
        return 0;
    }
    case WM_SIZE:
        Changed(*box, true);
        return 0;
    case WM_PAINT:
        Paint(*box);
        return 0;
    case WM_SETFOCUS:
        InvalidateRect(box->handle, nullptr);
        Notify(*box, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        box->selecting = false;
        // A shift released while another window has the focus is not seen here; a flag left set
        // would make later arrows select.
        box->shiftDown = false;
        InvalidateRect(box->handle, nullptr);
        Notify(*box, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        const WindowHandle self = box->handle;
        if (GetFocus() != self)
            SetFocus(self);
        // The focus notification may have hidden or destroyed the box.
        box = FindBox(self);
        if (!box || !IsWindowVisible(self))
            return 0;
        SetCapture(self);
        // Without shift the press starts a new selection at this point, with shift it extends the
        // old one; later moves extend in both cases.
        box->text.MoveCaret(PositionAt(*box, message.lParam), box->shiftDown);
        box->selecting = true;
        Changed(*box, false);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (box->selecting) {
            box->text.MoveCaret(PositionAt(*box, message.lParam), true);
            Changed(*box, false);
        }
        return 0;
    case WM_LBUTTONUP:
        // When the drag has already ended through a lost capture, ReleaseCapture is skipped, as
        // the capture may belong to another window by then.
        if (box->selecting) {
            box->selecting = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        box->selecting = false;
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(*box, static_cast<uint32_t>(message.wParam));
        return 0;
    case WM_KEYUP:
        if (message.wParam == VK_SHIFT)
            box->shiftDown = false;
        return 0;
    case WM_CHAR:
    case WM_IME_CHAR:
        OnCharacter(*box, static_cast<char16_t>(LowWord(message.wParam)));
        return 0;
    default:
        return DefaultWindowProcedure(message);
    }
}

// Runs the work with the box on the box's thread; false when there is no such box.
template<typename Work>
bool WithBox(WindowHandle edit, Work work)
{
    bool done = false;
    // The lookup is part of the task, so finding and using the box happen on its own thread with
    // no destruction in between. Capturing by reference relies on the caller waiting for the task.
    RunOnWindowThread(edit, [&] {
        if (EditBoxState* box = FindBox(edit)) {
            work(*box);
            done = true;
        }
    });
    return done;
}

}

WindowHandle CreateEditBox(WindowHandle parent, const Rect& bounds)
{
    {
        // Boxes whose windows went away without being destroyed (a display stop) are forgotten here.
        Boxes& boxes = AllBoxes();
        // The inner block frees the mutex before CreateWindow, because the WM_CREATE handler locks
        // it too and a std::mutex must not be locked twice by one thread.
        std::lock_guard lock(boxes.mutex);
        std::erase_if(boxes.byHandle, [](const auto& entry) { return !IsWindow(entry.first); });
    }
    if (!parent)
        return {};
    WindowCreation creation;
    creation.className = std::u16string(EditBoxClass);
    creation.style = WS_CHILD;
    creation.bounds = bounds;
    creation.parent = parent;
    creation.procedure = &EditBoxProcedure;
    return CreateWindow(creation);
}

bool IsEditBox(WindowHandle window)
{
    // The map can still hold a box whose window went away with the display, so the window is
    // tested as well. The pointer is compared but not followed, which lets other threads ask.
    return FindBox(window) != nullptr && IsWindow(window);
}

bool SetEditText(WindowHandle edit, std::u16string_view text)
{
    return WithBox(edit, [&](EditBoxState& box) {
        box.text.SetText(text);
        box.topLine = 0;
        box.scrollX = 0;
        Changed(box, true);
    });
}

std::u16string GetEditText(WindowHandle edit)
{
    std::u16string text;
    WithBox(edit, [&](EditBoxState& box) { text = box.text.Text(); });
    return text;
}

size_t GetEditTextLength(WindowHandle edit)
{
    size_t length = 0;
    WithBox(edit, [&](EditBoxState& box) { length = box.text.Text().size(); });
    return length;
}

bool SetEditSelection(WindowHandle edit, size_t start, size_t end)
{
    return WithBox(edit, [&](EditBoxState& box) {
        box.text.Select(start, end);
        Changed(box, false);
    });
}

EditSelection GetEditSelection(WindowHandle edit)
{
    EditSelection selection;
    WithBox(edit, [&](EditBoxState& box) { selection = { box.text.SelectionStart(), box.text.SelectionEnd() }; });
    return selection;
}

// True means that the box exists, even if the replacement changed nothing; layout and repaint are
// skipped in that case.
bool ReplaceEditSelection(WindowHandle edit, std::u16string_view text)
{
    return WithBox(edit, [&](EditBoxState& box) {
        if (box.text.ReplaceSelection(text))
            Changed(box, true);
    });
}

bool SetEditModified(WindowHandle edit, bool modified)
{
    return WithBox(edit, [&](EditBoxState& box) { box.text.SetModified(modified); });
}

bool IsEditModified(WindowHandle edit)
{
    bool modified = false;
    WithBox(edit, [&](EditBoxState& box) { modified = box.text.IsModified(); });
    return modified;
}

bool SetEditOneLine(WindowHandle edit, bool oneLine)
{
    return WithBox(edit, [&](EditBoxState& box) {
        // Setting the same mode again keeps the scroll position and still returns true.
        if (box.oneLine == oneLine)
            return;
        box.oneLine = oneLine;
        box.topLine = 0;
        box.scrollX = 0;
        Changed(box, true);
    });
}

bool SetEditFont(WindowHandle edit, std::shared_ptr<const TextFace> face)
{
    return WithBox(edit, [&](EditBoxState& box) {
        if (box.face == face)
            return;
        // This may free the old face while the layout still holds its bare pointer, so Changed
        // must follow at once to lay the text out with the new one.
        box.face = std::move(face);
        Changed(box, true);
    });
}

}
