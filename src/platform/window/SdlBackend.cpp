#include "platform/window/DisplayBackend.h"

#include "platform/window/Keys.h"
#include "platform/window/Shell.h"
#include "platform/files/SystemInfo.h"
#include "platform/files/TextEncoding.h"
#include "platform/window/WindowSystemInternal.h"

#include <SDL.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::detail {

namespace {

// The key that turns the virtual screen; not one of the phone's keys.
constexpr SDL_Keycode RotateKey = SDLK_F12;

uint32_t VirtualKeyOf(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<uint32_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<uint32_t>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F11)
        return VK_F1 + static_cast<uint32_t>(key - SDLK_F1);
    switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    default: return 0;
    }
}

class SdlBackend final : public DisplayBackend {
public:
    bool Open(Size screen, int scale)
    {
        m_scale = scale;
        // The phone's screen is a small picture copied whole at each change:
        // SDL's own renderer draws it into the window without a graphics
        // driver, whose threads the thread checker could not follow either.
        // The environment's SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION still win.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            DebugOutput(std::string_view(SDL_GetError()));
            return false;
        }
        m_initialised = true;
        // Without a display SDL falls back to a driver that shows nothing, and
        // the program would run with no window to see; such a driver is taken
        // only when the user names it in SDL's own SDL_VIDEODRIVER.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) && !(asked && *asked)) {
            DebugOutput("no display: SDL found only its \"" + std::string(driver) + "\" video driver, which shows no window "
                "(SDL_VIDEODRIVER=" + driver + " runs on it all the same)");
            return false;
        }
        m_window = SDL_CreateWindow(ToUtf8(ProgramCaption).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
            screen.width * scale, screen.height * scale, SDL_WINDOW_SHOWN);
        if (!m_window)
            return false;
        m_renderer = SDL_CreateRenderer(m_window, -1, 0);
        if (!m_renderer)
            m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        if (!m_renderer)
            return false;
        SDL_StartTextInput();
        m_wakeEvent = SDL_RegisterEvents(1);
        return MakeTexture(screen);
    }

    ~SdlBackend() override
    {
        if (m_texture)
            SDL_DestroyTexture(m_texture);
        if (m_renderer)
            SDL_DestroyRenderer(m_renderer);
        if (m_window)
            SDL_DestroyWindow(m_window);
        if (m_waitCursor)
            SDL_FreeCursor(m_waitCursor);
        if (m_initialised)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void Upload(const Surface& frame) override
    {
        if (!m_texture || !frame.IsValid() || frame.Dimensions() != m_size)
            return;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(m_texture, nullptr, &pixels, &pitch) != 0)
            return;
        // The frame keeps its rows bottom-up; the texture wants them top-down.
        for (int y = 0; y < m_size.height; ++y)
            std::memcpy(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch, frame.Row(y), static_cast<size_t>(m_size.width) * 2);
        SDL_UnlockTexture(m_texture);
    }

    void Show() override
    {
        if (!m_texture)
            return;
        SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        SDL_RenderPresent(m_renderer);
    }

    bool PumpEvents() override
    {
        SDL_Event event;
        if (m_pending) {
            event = *m_pending;
            m_pending.reset();
        } else if (!SDL_PollEvent(&event)) {
            return false;
        }
        Handle(event);
        return true;
    }

    void WaitForEvent(uint32_t milliseconds) override
    {
        if (m_pending)
            return;
        // SDL sleeps in the display connection until an event, a wake-up or the time.
        const int timeout = milliseconds == UINT32_MAX ? -1 : static_cast<int>(std::min<uint32_t>(milliseconds, INT32_MAX));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeout) == 1)
            m_pending = event;
    }

    void Wake() override
    {
        if (m_wakeEvent == static_cast<uint32_t>(-1))
            return;
        SDL_Event event {};
        event.type = m_wakeEvent;
        SDL_PushEvent(&event);
    }

    void Minimize() override
    {
        // What the desktop did before this request must not undo it: such
        // events are already in SDL's queue once pumped, stamped no later than now.
        SDL_PumpEvents();
        m_minimizeAskedAt = SDL_GetTicks();
        SDL_MinimizeWindow(m_window);
    }

    void BringToFront() override
    {
        const uint32_t flags = SDL_GetWindowFlags(m_window);
        if (flags & SDL_WINDOW_MINIMIZED)
            SDL_RestoreWindow(m_window);
        if (!(flags & SDL_WINDOW_SHOWN) || (flags & SDL_WINDOW_HIDDEN))
            SDL_ShowWindow(m_window);
        SDL_RaiseWindow(m_window);
    }

    void ScreenResized(Size size) override
    {
        SDL_SetWindowSize(m_window, size.width * m_scale, size.height * m_scale);
        MakeTexture(size);
    }

    std::optional<int> ShowMessageBox(std::u16string_view text, std::u16string_view caption, uint32_t flags) override
    {
        std::vector<SDL_MessageBoxButtonData> buttons;
        switch (flags & 0xF) {
        case MB_OKCANCEL:
            buttons = { { SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK" }, { SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel" } };
            break;
        case MB_YESNO:
            buttons = { { SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes" }, { SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No" } };
            break;
        case MB_YESNOCANCEL:
            buttons = { { SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes" }, { 0, IDNO, "No" }, { SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel" } };
            break;
        default:
            buttons = { { SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK" } };
            break;
        }
        std::string message = ToUtf8(text);
        std::string title = ToUtf8(caption);
        SDL_MessageBoxData data {};
        data.flags = (flags & 0xF0) == MB_ICONHAND ? SDL_MESSAGEBOX_ERROR : (flags & 0xF0) == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
        data.window = m_window;
        data.title = title.c_str();
        data.message = message.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        int chosen = 0;
        if (SDL_ShowMessageBox(&data, &chosen) != 0)
            return std::nullopt;
        // Closing the box counts as its escape answer.
        if (chosen < 0)
            chosen = buttons.size() > 1 ? buttons.back().buttonid : IDOK;
        return chosen;
    }

    void SetWaitCursor(bool waiting) override
    {
        if (waiting) {
            if (!m_waitCursor)
                m_waitCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
            if (m_waitCursor)
                SDL_SetCursor(m_waitCursor);
        } else {
            SDL_SetCursor(SDL_GetDefaultCursor());
        }
    }

    void SetTitle(std::u16string_view title) override
    {
        SDL_SetWindowTitle(m_window, ToUtf8(title).c_str());
    }

    std::u16string Title() const override
    {
        return FromUtf8(SDL_GetWindowTitle(m_window));
    }

private:
    bool MakeTexture(Size size)
    {
        if (m_texture)
            SDL_DestroyTexture(m_texture);
        m_size = size;
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
        return m_texture != nullptr;
    }

    Point ToScreen(int x, int y) const { return { x / m_scale, y / m_scale }; }

    // An event SDL had queued before the program asked to be minimised.
    bool FromBeforeMinimize(uint32_t timestamp) const
    {
        return m_minimizeAskedAt != 0 && static_cast<int32_t>(timestamp - m_minimizeAskedAt) <= 0;
    }

    void HandleWindowEvent(const SDL_WindowEvent& event)
    {
        switch (event.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            FrameChanged(Rect { 0, 0, m_size.width, m_size.height });
            if (event.event == SDL_WINDOWEVENT_EXPOSED && !FromBeforeMinimize(event.timestamp))
                FollowDesktopRestored();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            FollowDesktopMinimized();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_TAKE_FOCUS:
            // Shown again by the desktop: the program's windows come back too.
            if (!FromBeforeMinimize(event.timestamp))
                FollowDesktopRestored();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            CloseProgram();
            break;
        default:
            break;
        }
    }

    void Handle(const SDL_Event& event)
    {
        if (event.type == m_wakeEvent)
            return;
        switch (event.type) {
        case SDL_QUIT:
            CloseProgram();
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT)
                break;
            // A click on a window the desktop never minimised brings the
            // program back; it is not a tap on a screen the user could not see.
            if (!FromBeforeMinimize(event.button.timestamp) && FollowDesktopRestored()) {
                m_swallowTouch = true;
                break;
            }
            InjectPointer(PointerAction::Press, ToScreen(event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION:
            // The finger moves only while it touches.
            if ((event.motion.state & SDL_BUTTON_LMASK) && !m_swallowTouch)
                InjectPointer(PointerAction::Move, ToScreen(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT)
                break;
            if (m_swallowTouch)
                m_swallowTouch = false;
            else
                InjectPointer(PointerAction::Release, ToScreen(event.button.x, event.button.y));
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (event.key.keysym.sym == RotateKey) {
                if (event.type == SDL_KEYDOWN && !event.key.repeat)
                    RotateScreen();
            } else if (uint32_t key = VirtualKeyOf(event.key.keysym.sym)) {
                InjectKeyboardKey(key, event.type == SDL_KEYUP);
            }
            break;
        case SDL_TEXTINPUT:
            TypeText(FromUtf8(event.text.text));
            break;
        default:
            break;
        }
    }

    // The window's close button asks every top-level window to close, as the phone's shell would.
    void CloseProgram()
    {
        std::vector<WindowHandle> windows = TopLevelWindows();
        if (windows.empty()) {
            PostQuitMessage(0);
            return;
        }
        for (WindowHandle window : windows)
            PostMessage(window, WM_CLOSE, 0, 0);
    }

    int m_scale { 1 };
    Size m_size;
    bool m_initialised { false };
    SDL_Window* m_window { nullptr };
    SDL_Renderer* m_renderer { nullptr };
    SDL_Texture* m_texture { nullptr };
    SDL_Cursor* m_waitCursor { nullptr };
    // The event type that only wakes the display thread; -1 when SDL had none left.
    uint32_t m_wakeEvent { static_cast<uint32_t>(-1) };
    // An event a wait took from SDL's queue, handled by the next PumpEvents.
    std::optional<SDL_Event> m_pending;
    uint32_t m_minimizeAskedAt { 0 };
    // The touch that restored the program ends unseen by it.
    bool m_swallowTouch { false };
};

}

std::unique_ptr<DisplayBackend> CreateSdlBackend(Size screen, int scale)
{
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->Open(screen, scale))
        return nullptr;
    return backend;
}

}
