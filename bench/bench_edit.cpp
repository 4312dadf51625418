// One keystroke into an edit box holding 1,000 characters in several lines:
// the text is laid out again, the box repainted and presented. The baseline
// draws the same text once, word-wrapped, into a surface of the box's size.
// The goal is a keystroke within 1 ms; "ratio" is keystroke / baseline.

#include "platform/drawing/DrawTarget.h"
#include "platform/files/Screen.h"
#include "platform/text/TextEngine.h"
#include "platform/window/Display.h"
#include "platform/window/EditBox.h"
#include "platform/window/WindowSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace nimbrel {
namespace {

// An edit box of a 480x640 screen's text input, in the size its font takes there.
constexpr Rect BoxRect { 10, 60, 470, 400 };
const FontRequest BoxFont { u"DejaVu Sans", 24, 400, false };

std::u16string ThousandCharacters()
{
    const std::u16string words = u"Meet me at the station at half past six, and bring the tickets please. ";
    std::u16string text;
    int sentence = 0;
    while (text.size() < 1000) {
        text += words;
        // A new paragraph every third sentence.
        if (++sentence % 3 == 0)
            text += u"\r\n";
    }
    text.resize(1000);
    return text;
}

double g_baselineNanoseconds = 0;

void BM_DrawTextOnce(benchmark::State& state)
{
    std::shared_ptr<TextFace> face = OpenFontFace(BoxFont);
    const std::u16string text = ThousandCharacters();
    Surface surface(BoxRect.Width(), BoxRect.Height());
    DrawTarget target(surface);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        target.FillRect(surface.Bounds(), 0xFFFF);
        Rect rect = surface.Bounds();
        face->DrawText(&target, text, rect, TextFlags::WordBreak, 0);
        benchmark::ClobberMemory();
    }
    const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    g_baselineNanoseconds = elapsed / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DrawTextOnce);

LResult Parent(const Message& message)
{
    return DefaultWindowProcedure(message);
}

void BM_EditKeystroke(benchmark::State& state)
{
    DisplayOptions options;
    options.backend = BackendKind::Headless;
    options.scriptPath = "";
    StartDisplay(options);
    WindowCreation creation;
    creation.className = u"bench";
    creation.bounds = { 0, 0, ScreenSize().width, ScreenSize().height };
    creation.procedure = &Parent;
    const WindowHandle parent = CreateWindow(creation);
    const WindowHandle edit = CreateEditBox(parent, BoxRect);
    SetEditFont(edit, OpenFontFace(BoxFont));
    SetEditText(edit, ThousandCharacters());
    ShowWindow(edit, ShowCommand::Show);
    SetFocus(edit);
    // In the middle of the text, so the lines after the caret wrap again.
    SetEditSelection(edit, 500, 500);
    UpdateWindow(edit);

    bool typeLetter = true;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Typing and deleting in turn keeps the text at 1,000 characters.
        SendMessage(edit, WM_CHAR, typeLetter ? u'x' : 8, 1);
        typeLetter = !typeLetter;
        UpdateWindow(edit);
    }
    const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double keystroke = elapsed / static_cast<double>(state.iterations());
    state.counters["keystroke_us"] = keystroke / 1000.0;
    if (g_baselineNanoseconds > 0)
        state.counters["ratio"] = keystroke / g_baselineNanoseconds;
    DestroyWindow(parent);
    StopDisplay();
}
BENCHMARK(BM_EditKeystroke);

}
}
