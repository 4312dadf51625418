#include "toolkit/Window.h"

#include "toolkit/ChildList.h"

#include "graphics/Image.h"
#include "graphics/MaskRegion.h"
#include "platform/files/FileSystem.h"
#include "platform/ipc/InstanceChannel.h"
#include "platform/files/Screen.h"
#include "platform/window/Shell.h"
#include "platform/window/Trace.h"
#include "platform/files/TextEncoding.h"
#include "platform/files/SystemInfo.h"
#include "platform/window/WindowSystem.h"
#include "theme/Box.h"
#include "theme/ImageHolder.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/ConfirmDialog.h"
#include "toolkit/ContainerPanel.h"
#include "toolkit/Panel.h"
#include "toolkit/WindowProc.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

namespace nimbrel {

namespace {

// Between the window name and the executable's name in the class name:
// windows of another program with the same window name are not taken for ours.
constexpr std::u16string_view ClassMarker = u"_NBL_CLASS";

struct Registry {
    std::mutex mutex;
    std::unordered_map<WindowHandle, Window*> windows;
    Window* mainWindow { nullptr };
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

}

Window::Window(std::u16string_view name)
    : m_name(name)
{
}

Window::~Window()
{
    m_destroying = true;
    m_closeRequested = false;
    // One child at a time off the end of the live list: a child whose
    // destructor removes a sibling finds a consistent list and never meets a
    // control that is already gone.
    while (!m_children.empty()) {
        std::unique_ptr<LightControl> child = std::move(m_children.back());
        m_children.pop_back();
        child.reset();
    }
    m_deleteAfterMessage.clear();
    ReleaseBackBuffer();
    m_retiredBackBuffer = Surface();
    if (m_hwnd) {
        // The destroy message still finds this window registered.
        DestroyWindow(m_hwnd);
        m_hwnd = {};
    }
    UnregisterWindow(this);
}

bool Window::ManagesInputPanel()
{
    return true;
}

Rect Window::ComputeBounds()
{
    Rect reference;
    if (WindowHandle parent = GetParentWindow()) {
        reference = GetClientRect(parent);
    } else {
        const Size screen = ScreenSize();
        // Out of full screen the shell's bars show: the window spans the work area between them.
        reference = GetUserSettings().IsFullScreen() ? Rect { 0, 0, screen.width, screen.height } : WorkArea();
        // The window ends where a visible input panel begins.
        if (IsInputPanelVisible())
            reference.bottom = std::min(reference.bottom, InputPanelRect().top);
    }

    const Box* box = GetSettingsStore().GetBox(u"", u"window", m_name, u"box");
    Rect bounds;
    if (!box->IsAuto()) {
        bounds = box->Resolve(reference, nullptr);
    } else {
        bounds = { 0, 0, -1, -1 };
        bool first = true;
        for (size_t i = 0; i < m_children.size(); ++i) {
            LightControl* child = m_children[i].get();
            if (!child->IsVisible())
                continue;
            if (child->Bounds().right == child->Bounds().left)
                child->Layout(reference);
            Rect contribution;
            if (auto* container = dynamic_cast<ContainerPanel*>(child))
                contribution = box->Resolve(reference, container);
            else
                contribution = child->Bounds();
            bounds = first ? contribution : bounds.Union(contribution);
            first = false;
        }
    }
    m_bounds = bounds.Offset(m_offsetX, m_offsetY);
    return m_bounds;
}

void Window::PaintChildren(PaintContext& context, const Rect& clip)
{
    context.paintedCount = 0;
    // Bottom-most first; the size is read afresh as a paint may change the list.
    for (size_t i = m_children.size(); i-- > 0;) {
        if (i >= m_children.size())
            continue;
        LightControl* child = m_children[i].get();
        if (!child->IsVisible())
            continue;
        ++context.paintedCount;
        child->Paint(context, clip);
    }
}

uint32_t Window::GetStyle()
{
    return WS_VISIBLE;
}

WindowHandle Window::GetParentWindow()
{
    return m_parentWindow;
}

intptr_t Window::OnMessage(MessageId, uintptr_t, intptr_t)
{
    return -1;
}

bool Window::ActivateRunningInstance(std::u16string_view commandLine)
{
    if (m_instanceChannel)
        return true;
    const std::string name = InstanceName();
    // Binding the name is the lock: of two starts at once exactly one wins. A
    // running instance that ends between our two steps lets us try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_instanceChannel = InstanceChannel::TryBecomeServer(name);
        if (m_instanceChannel)
            return true;
        if (InstanceChannel::ActivateRunning(name)) {
            HandleArguments(commandLine);
            return false;
        }
    }
    // The name stays taken by an instance that does not answer: still no second one.
    return false;
}

std::string Window::InstanceName() const
{
    // The same folder reached through "." or a symbolic link is one instance.
    return ToUtf8(ClassName()) + "-" + ProgramFolderKey();
}

bool Window::Create(std::u16string_view commandLine)
{
    if (!ActivateRunningInstance(commandLine))
        return false;

    WindowCreation creation;
    creation.className = ClassName();
    creation.title = GetTitle();
    creation.style = GetStyle();
    creation.bounds = { 0, 0, 50, 50 };
    creation.parent = GetParentWindow();
    creation.procedure = &WindowProc;
    creation.userData = this;
    creation.creationParameter = this;
    // The creation message registers this window and builds its controls
    // before the call returns; its size message lays it out.
    if (!CreateWindow(creation))
        return false;
    // Later starts reach this window through the channel.
    if (m_instanceChannel)
        m_instanceChannel->DeliverTo(m_hwnd);

    ApplyWindowMask();
    HandleArguments(commandLine);
    return true;
}

void Window::ApplyWindowMask()
{
    // The holder belongs to the store, its picture to the picture cache.
    const ImageHolder* holder = GetSettingsStore().GetImageHolder(u"", u"window", m_name, u"mask.image");
    if (!holder)
        return;
    Image* image = holder->GetImage();
    if (!image || !image->HasPixels())
        return;
    Region region;
    const MaskRegionResult result = CreateRegionFromMask(image->GetSurface(), region, image->Width(), image->Height());
    // An all-black or unreadable mask leaves the window rectangular.
    if (result != MaskRegionOk || region.IsEmpty())
        return;
    SetWindowRegion(m_hwnd, region.Rects());
}

void Window::HandleArguments(std::u16string_view) { }

void Window::Hide()
{
    ShowWindow(m_hwnd, ShowCommand::Hide);
}

void Window::Show()
{
    ShowWindow(m_hwnd, ShowCommand::Show);
}

void Window::Relayout(bool show)
{
    const Rect r = ComputeBounds();
    MoveIfChanged(r.left, r.top, r.Width(), r.Height(), show);
    // Window coordinates against client coordinates: equal only for a window
    // at 0,0 whose size did not change.
    if (r == m_backBufferRect)
        return;
    ReleaseBackBuffer();
    const Rect reference = r.Offset(-r.left, -r.top);
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->Layout(reference);
    EnsureBackBuffer();
}

Rect Window::GetClientBounds()
{
    const Rect r = ComputeBounds();
    return r.Offset(-r.left, -r.top);
}

std::u16string Window::GetTitle() const
{
    return GetSettingsStore().GetText(u"", u"window", m_name, u"title.text");
}

std::u16string Window::ClassName() const
{
    return m_name + std::u16string(ClassMarker) + std::u16string(GetExecutableName());
}

void Window::EnsureBackBuffer()
{
    if (m_backBuffer.IsValid() || !m_hwnd)
        return;
    const Rect client = GetClientRect(m_hwnd);
    Surface fresh = CreateDib16(client.Width(), client.Height());
    // Without pixels there is no back buffer at all, so the next paint tries again.
    if (!fresh.IsValid())
        return;
    // The old picture stays where the two overlap, so a transition that starts
    // from the back buffer never starts from black; the whole client repaints.
    if (m_retiredBackBuffer.IsValid()) {
        const int width = std::min(fresh.Width(), m_retiredBackBuffer.Width());
        const int height = std::min(fresh.Height(), m_retiredBackBuffer.Height());
        for (int y = 0; y < height; ++y)
            std::memcpy(fresh.Row(y), m_retiredBackBuffer.Row(y), static_cast<size_t>(width) * sizeof(Pixel565));
        m_retiredBackBuffer = Surface();
    }
    m_backBuffer = std::move(fresh);
    m_backBufferRect = client;
    InvalidateRect(m_hwnd, nullptr);
}

void Window::ReleaseBackBuffer()
{
    if (m_backBuffer.IsValid())
        m_retiredBackBuffer = std::move(m_backBuffer);
    m_backBuffer = Surface();
    m_backBufferRect = {};
}

void Window::MoveIfChanged(int x, int y, int width, int height, bool show)
{
    const Rect current = GetWindowRect(m_hwnd);
    const bool sameOrigin = x == current.left && y == current.top;
    const bool sameSize = width == current.Width() && height == current.Height();
    if (sameOrigin && sameSize) {
        if (show)
            ShowWindow(m_hwnd, ShowCommand::Show);
        return;
    }
    MoveWindow(m_hwnd, { x, y, x + width, y + height });
    if (show)
        ShowWindow(m_hwnd, ShowCommand::Show);
    // The next paint or relayout rebuilds it at the new size.
    ReleaseBackBuffer();
}

void Window::OnPaint(const Rect& dirty)
{
    Rect clip = dirty;
    if (!m_backBuffer.IsValid()) {
        EnsureBackBuffer();
        if (!m_backBuffer.IsValid())
            return;
        // A fresh buffer is painted whole now rather than by a second paint message.
        clip = m_backBufferRect;
        ValidateRect(m_hwnd, nullptr);
    }
    PaintContext context(m_backBuffer);
    // Nothing is drawn outside the area being repainted: a control that paints
    // its ground only there would otherwise draw its text again over the old
    // text around it, or over a control above it that does not repaint there.
    context.target.IntersectClip(clip);
    PaintChildren(context, clip);
    PresentSurface(m_hwnd, m_backBuffer, clip);
}

void Window::RelayoutChildren()
{
    const Rect reference = GetClientBounds();
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->Layout(reference);
}

LightControl* Window::AddChild(std::unique_ptr<LightControl> child)
{
    if (!child)
        return nullptr;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

LightControl* Window::InsertChildFront(std::unique_ptr<LightControl> child)
{
    return InsertChildAtFront(m_children, std::move(child));
}

std::unique_ptr<LightControl> Window::RemoveChild(LightControl* child)
{
    // A child that leaves the window leaves the press with it.
    std::erase(m_pressedChildren, child);
    return TakeChild(m_children, child);
}

void Window::OpenPress()
{
    m_pressOpen = true;
    // A press whose release never came keeps its children: they still hold it.
    for (const auto& child : m_children) {
        if (child->IsVisible() && std::find(m_pressedChildren.begin(), m_pressedChildren.end(), child.get()) == m_pressedChildren.end())
            m_pressedChildren.push_back(child.get());
    }
}

std::vector<LightControl*> Window::ClosePress()
{
    m_pressOpen = false;
    return std::exchange(m_pressedChildren, {});
}

void Window::RegisterEditBox(EditBoxHandle editBox, ITextInputOwner* owner)
{
    if (editBox && owner)
        m_editBoxes[editBox] = owner;
}

void Window::UnregisterEditBox(EditBoxHandle editBox)
{
    m_editBoxes.erase(editBox);
}

ITextInputOwner* Window::FindEditBoxOwner(EditBoxHandle editBox) const
{
    auto found = m_editBoxes.find(editBox);
    return found == m_editBoxes.end() ? nullptr : found->second;
}

void Window::EndMessage()
{
    if (m_messageDepth > 0)
        --m_messageDepth;
    // Objects retired during the message are freed once no handler of this
    // window is running any more.
    if (m_messageDepth == 0) {
        while (!m_deleteAfterMessage.empty()) {
            std::vector<std::shared_ptr<void>> retired = std::move(m_deleteAfterMessage);
            m_deleteAfterMessage.clear();
            retired.clear();
        }
        if (IsTraceEnabled())
            TraceTopScreen();
    }
}

void Window::TraceTopScreen()
{
    // The screen on top: the first visible page, dialog or confirmation sheet.
    const std::u16string* top = nullptr;
    for (const auto& child : m_children) {
        if (child && child->IsVisible() && (dynamic_cast<Panel*>(child.get()) || dynamic_cast<ConfirmDialog*>(child.get()))) {
            top = &child->Name();
            break;
        }
    }
    if (!top || *top == m_tracedScreen)
        return;
    m_tracedScreen = *top;
    TraceLine("panel", m_tracedScreen);
}

bool Window::PostToRunningInstance(std::u16string_view messageName, uintptr_t wParam, intptr_t lParam)
{
    return InstanceChannel::SendToRunning(InstanceName(), ToUtf8(messageName), wParam, lParam);
}

// --- The registry ------------------------------------------------------------

void RegisterWindow(Window* window)
{
    if (!window || !window->Handle())
        return;
    // From the first window on, an orientation change in the store makes every
    // control forget its cached settings.
    static std::once_flag resetInstalled;
    std::call_once(resetInstalled, [] { GetSettingsStore().SetCacheResetCallback(&ResetAllSettingCaches); });
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    registry.windows[window->Handle()] = window;
    if (!registry.mainWindow)
        registry.mainWindow = window;
}

void UnregisterWindow(Window* window)
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    std::erase_if(registry.windows, [&](const auto& entry) { return entry.second == window; });
    if (registry.mainWindow == window)
        registry.mainWindow = nullptr;
}

Window* FindWindowObject(WindowHandle hwnd)
{
    if (!hwnd)
        return nullptr;
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.windows.find(hwnd);
    return found == registry.windows.end() ? nullptr : found->second;
}

Window* GetMainWindow()
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.mainWindow;
}

WindowHandle GetMainWindowHandle()
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.mainWindow ? registry.mainWindow->Handle() : WindowHandle {};
}

std::vector<Window*> RegisteredWindows()
{
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    std::vector<Window*> windows;
    windows.reserve(registry.windows.size());
    for (const auto& entry : registry.windows)
        windows.push_back(entry.second);
    return windows;
}

int GetMainWindowWidth()
{
    Window* main = GetMainWindow();
    return main ? main->GetBounds().Width() : 0;
}

int GetMainWindowHeight()
{
    Window* main = GetMainWindow();
    return main ? main->ComputeBounds().Height() : 0;
}

bool IsLandscape()
{
    const Size screen = ScreenSize();
    return screen.width > screen.height;
}

Surface* GetBackBuffer(WindowHandle hwnd)
{
    Window* window = FindWindowObject(hwnd);
    return window && window->HasBackBuffer() ? &window->BackBuffer() : nullptr;
}

PaintContext GetBackBufferContext(WindowHandle hwnd)
{
    Window* window = FindWindowObject(hwnd);
    if (!window) {
        PaintContext none;
        none.width = -1;
        none.height = -1;
        return none;
    }
    if (!window->HasBackBuffer())
        return PaintContext();
    return PaintContext(window->BackBuffer());
}

void PaintWindowInto(WindowHandle hwnd, PaintContext& context, const Rect& clip)
{
    Window* window = FindWindowObject(hwnd);
    if (!window)
        return;
    // As a paint message does: nothing is drawn outside the area asked for.
    const DrawTarget whole = context.target;
    context.target.IntersectClip(clip);
    window->PaintChildren(context, clip);
    context.target = whole;
}

LightControl* InsertWindowChildFront(WindowHandle hwnd, std::unique_ptr<LightControl> control)
{
    Window* window = FindWindowObject(hwnd);
    return window ? window->InsertChildFront(std::move(control)) : nullptr;
}

LightControl* AppendWindowChild(WindowHandle hwnd, std::unique_ptr<LightControl> control)
{
    Window* window = FindWindowObject(hwnd);
    return window ? window->AddChild(std::move(control)) : nullptr;
}

std::unique_ptr<LightControl> RemoveWindowChild(WindowHandle hwnd, LightControl* control)
{
    Window* window = FindWindowObject(hwnd);
    if (!window)
        return nullptr;
    std::unique_ptr<LightControl> removed = window->RemoveChild(control);
    if (!removed)
        MessageBox(hwnd, u"error", u"errro", MB_OK);
    return removed;
}

bool RequestMainWindowRepaint(const Rect* rect)
{
    const WindowHandle main = GetMainWindowHandle();
    return main && PostRepaintRequest(main, rect);
}

void InvalidateWindowRect(WindowHandle hwnd, const Rect& rect)
{
    if (hwnd)
        InvalidateRect(hwnd, &rect);
}

WaitCursor::WaitCursor()
{
    SetWaitCursor(true);
}

WaitCursor::~WaitCursor()
{
    SetWaitCursor(false);
}

}
