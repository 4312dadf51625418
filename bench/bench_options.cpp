// The options dialog and the theme switch, in a headless 480x640 program
// window built as at start-up (the contact list page, the card, the SMS
// screen), with the demo themes Dream and Night:
//   BM_ThemeSwitchAgainstLoadingAlone: one theme switch from the dialog (the
//     reload, every control's cache reset, the dialog's theme group rebuilt,
//     the broadcasts and the relayout of every screen) against loading the
//     same settings into a store of its own, alternately in one run:
//     "switch_ms", "load_ms" (medians) and "ratio" = switch / load (goal 1.5
//     or less).
//   BM_OpenOptionsToFirstFrame: building the dialog, showing it without the
//     transition ("fade.duration" 0) and painting its first frame (goal 5 ms
//     or less); "list_page_ms" is a repaint of the whole list page, for scale.

#include "app/ContactWindow.h"
#include "app/DefaultSettingProvider.h"
#include "app/OptionsPanel.h"
#include "platform/files/Screen.h"
#include "platform/registry/Registry.h"
#include "platform/window/Display.h"
#include "platform/window/WindowSystem.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "theme/ValueGrammar.h"
#include "toolkit/Panel.h"
#include "support/BuildPaths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace nimbrel {
namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

void Pump()
{
    Message message;
    for (int guard = 0; guard < 100000 && PeekMessage(message); ++guard) {
        TranslateMessage(message);
        DispatchMessage(message);
    }
}

// A program folder with the demo files and both demo themes, and the
// program's window open on it.
class ProgramSetUp {
public:
    ProgramSetUp()
    {
        m_path = (std::filesystem::temp_directory_path() / ("nimbrel-bench-options-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(m_path);
        const std::string source = test::SourceDir();
        const std::string maker = test::BinaryDir() + "/tools/make-theme/make-theme";
        for (const char* file : { "english.lang.ini", "german.lang.ini", "usersetting.ini" })
            std::filesystem::copy_file(source + "/demo/" + file, m_path + "/" + file, std::filesystem::copy_options::overwrite_existing);
        std::system(("'" + maker + "' '" + source + "/demo/theme' '" + m_path + "/Dream.zip' >/dev/null").c_str());
        std::system(("'" + maker + "' '" + source + "/demo/theme-night' '" + m_path + "/Night.zip' >/dev/null").c_str());
        // No transition frames: the measures are the work, not the animation.
        std::ofstream(m_path + "/settings.ini") << "global.fade.duration=0\r\n";
        setenv("NIMBREL_HOME", m_path.c_str(), 1);
        ResetRegistryForTests();
        DisplayOptions options;
        options.backend = BackendKind::Headless;
        options.scriptPath = "";
        StartDisplay(options);
        SetScreenSize({ 480, 640 });
        ResetVgaScreenForTests();
        GetUserSettings().ResetForTests();
        GetSettingsStore().Load(&m_provider, DefaultThemeFile);
        m_window = new ContactWindow();
        ContactWindowInstance = m_window;
        m_window->Create(u"");
        Pump();
    }
    ~ProgramSetUp()
    {
        delete m_window;
        StopDisplay();
        ResetRegistryForTests();
        std::filesystem::remove_all(m_path);
    }

    ContactWindow& Window() { return *m_window; }
    DefaultSettingProvider& Provider() { return m_provider; }

private:
    std::string m_path;
    DefaultSettingProvider m_provider;
    ContactWindow* m_window { nullptr };
};

ProgramSetUp& Program()
{
    static ProgramSetUp program;
    return program;
}

// The middle of the measured times: on a shared machine a few slow turns
// would otherwise decide the figure.
double MedianMilliseconds(std::vector<Clock::duration> times)
{
    if (times.empty())
        return 0;
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    return Milliseconds(times[times.size() / 2]);
}

void BM_ThemeSwitchAgainstLoadingAlone(benchmark::State& state)
{
    ProgramSetUp& program = Program();
    const WindowHandle handle = program.Window().Handle();
    OptionsPanel* dialog = OptionsPanel::Open(handle);
    Pump();
    SettingsStore alone;
    alone.Load(&program.Provider(), DefaultThemeFile);
    std::vector<Clock::duration> switching;
    std::vector<Clock::duration> loading;
    bool night = true;
    for (auto _ : state) {
        const char16_t* theme = night ? u"Night.zip" : u"Dream.zip";
        night = !night;
        auto start = Clock::now();
        dialog->SwitchTheme(theme);
        switching.push_back(Clock::now() - start);
        start = Clock::now();
        // The same files, chosen the same way, into a store nothing shows.
        alone.Reload();
        loading.push_back(Clock::now() - start);
    }
    dialog->OnCancel(0, 0, 0);
    Pump();
    const double switchMs = MedianMilliseconds(switching);
    const double loadMs = MedianMilliseconds(loading);
    state.counters["switch_ms"] = switchMs;
    state.counters["load_ms"] = loadMs;
    state.counters["ratio"] = loadMs > 0 ? switchMs / loadMs : 0;
}
BENCHMARK(BM_ThemeSwitchAgainstLoadingAlone)->Unit(benchmark::kMillisecond)->Iterations(400);

void BM_OpenOptionsToFirstFrame(benchmark::State& state)
{
    ProgramSetUp& program = Program();
    const WindowHandle handle = program.Window().Handle();
    Clock::duration listPage {};
    for (auto _ : state) {
        OptionsPanel* dialog = OptionsPanel::Open(handle);
        UpdateWindow(handle);
        state.PauseTiming();
        dialog->OnCancel(0, 0, 0);
        Pump();
        const auto start = Clock::now();
        InvalidateRect(handle, nullptr);
        UpdateWindow(handle);
        listPage += Clock::now() - start;
        state.ResumeTiming();
    }
    state.counters["list_page_ms"] = Milliseconds(listPage) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OpenOptionsToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(100);

}
}
