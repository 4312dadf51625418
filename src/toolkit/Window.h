#pragma once

#include "platform/drawing/Geometry.h"
#include "platform/drawing/Surface.h"
#include "toolkit/LightControl.h"
#include "toolkit/PaintContext.h"
#include "toolkit/ToolkitTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nimbrel {

class ITextInputOwner;
class InstanceChannel;

// The toolkit's top-level window: one platform window with an ordered list of
// child controls (index 0 is top-most: asked first for input, painted last)
// that it lays out, paints into a persistent RGB565 back buffer and feeds
// with input. Its settings live under type "window" and its name.
class Window {
public:
    explicit Window(std::u16string_view name);
    // Destroys every child (last first, one at a time off the live list), the
    // back buffer and the platform window, then leaves the registry.
    virtual ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether this window moves the soft input panel and applies full screen.
    virtual bool ManagesInputPanel();
    // Computes the window rectangle (screen coordinates) and keeps it in the bounds.
    virtual Rect ComputeBounds();
    // Paints the visible children, bottom-most first, into the context.
    virtual void PaintChildren(PaintContext& context, const Rect& clip);
    // The platform window's style: visible, nothing more.
    virtual uint32_t GetStyle();
    virtual WindowHandle GetParentWindow();
    // Sees every message first; -1 means "not handled, go on".
    virtual intptr_t OnMessage(MessageId message, uintptr_t wParam, intptr_t lParam);
    // False when another instance runs and took the command line; true when none runs.
    virtual bool ActivateRunningInstance(std::u16string_view commandLine);
    virtual bool Create(std::u16string_view commandLine);
    virtual void HandleArguments(std::u16string_view commandLine);
    virtual void Hide();
    virtual void Show();
    virtual void Relayout(bool show);
    // Builds the window's controls; runs once, from the creation message.
    virtual void BuildUi() = 0;

    const std::u16string& Name() const { return m_name; }
    WindowHandle Handle() const { return m_hwnd; }
    Rect GetBounds() const { return m_bounds; }
    // The computed bounds moved to 0,0: the reference of the top-level controls.
    Rect GetClientBounds();
    std::u16string GetTitle() const;
    std::u16string ClassName() const;

    void EnsureBackBuffer();
    void ReleaseBackBuffer();
    bool HasBackBuffer() const { return m_backBuffer.IsValid(); }
    Surface& BackBuffer() { return m_backBuffer; }
    const Rect& BackBufferRect() const { return m_backBufferRect; }
    void MoveIfChanged(int x, int y, int width, int height, bool show);
    // Paints the dirty rectangle into the back buffer and presents it.
    void OnPaint(const Rect& dirty);
    // Lays every child out against the client bounds, leaving the back buffer alone.
    void RelayoutChildren();

    LightControl* AddChild(std::unique_ptr<LightControl> child);
    LightControl* InsertChildFront(std::unique_ptr<LightControl> child);
    // Hands the first occurrence back to the caller; null when absent.
    std::unique_ptr<LightControl> RemoveChild(LightControl* child);
    size_t ChildCount() const { return m_children.size(); }
    LightControl* ChildAt(size_t index) const { return index < m_children.size() ? m_children[index].get() : nullptr; }

    template<typename T, typename... Args>
    T* Add(Args&&... args)
    {
        return static_cast<T*>(AddChild(std::make_unique<T>(std::forward<Args>(args)...)));
    }

    // Keeps an object alive until the message being handled is done: a dialog
    // or action that closes itself hands itself over here instead of deleting
    // itself inside its own handler.
    template<typename T>
    void DeleteAfterMessage(std::unique_ptr<T> object)
    {
        if (object)
            m_deleteAfterMessage.push_back(std::shared_ptr<T>(std::move(object)));
    }
    size_t PendingDeleteCount() const { return m_deleteAfterMessage.size(); }

    // Edit boxes that a text input of this window owns; the edit messages
    // accept only these.
    void RegisterEditBox(EditBoxHandle editBox, ITextInputOwner* owner);
    void UnregisterEditBox(EditBoxHandle editBox);
    ITextInputOwner* FindEditBoxOwner(EditBoxHandle editBox) const;

    // The press under way, from a press to its release or its cancelling: the
    // children visible when it began, which hear its end even when a dialog or
    // another page has hidden them meanwhile.
    void OpenPress();
    // Ends the press and hands back the children it began on (empty when none was open).
    std::vector<LightControl*> ClosePress();
    bool IsPressOpen() const { return m_pressOpen; }

    int LastPointerX() const { return m_lastPointerX; }
    int LastPointerY() const { return m_lastPointerY; }
    void SetLastPointer(int x, int y) { m_lastPointerX = x; m_lastPointerY = y; }

    int OffsetX() const { return m_offsetX; }
    int OffsetY() const { return m_offsetY; }
    void SetOffset(int x, int y) { m_offsetX = x; m_offsetY = y; }

    // The window procedure's bookkeeping around each message.
    void BeginMessage() { ++m_messageDepth; }
    void EndMessage();
    bool IsInMessage() const { return m_messageDepth > 0; }
    // WM_CLOSE: the window is deleted once no handler of it runs any more.
    void RequestClose() { if (!m_destroying) m_closeRequested = true; }
    bool IsCloseRequested() const { return m_closeRequested && !m_destroying; }
    // The single-instance channel's name: the class name within this program folder.
    std::string InstanceName() const;
    bool IsUiBuilt() const { return m_uiBuilt; }
    void SetUiBuilt() { m_uiBuilt = true; }
    void AttachHandle(WindowHandle hwnd) { m_hwnd = hwnd; }

protected:
    // Cuts the window to the white pixels of its "mask.image" picture.
    void ApplyWindowMask();
    // Hands a registered message with scalar words to the running instance.
    bool PostToRunningInstance(std::u16string_view messageName, uintptr_t wParam, intptr_t lParam);

private:
    // With NIMBREL_TRACE=1: "panel NAME" when the screen on top has changed.
    void TraceTopScreen();

    std::vector<std::unique_ptr<LightControl>> m_children;
    std::u16string m_name;
    WindowHandle m_parentWindow {};
    int m_offsetX { 0 };
    int m_offsetY { 0 };
    Rect m_bounds {};
    bool m_uiBuilt { false };
    WindowHandle m_hwnd {};
    Surface m_backBuffer;
    // The last back buffer, kept until the next one is made so its picture carries over.
    Surface m_retiredBackBuffer;
    Rect m_backBufferRect {};
    int m_lastPointerX { 0 };
    int m_lastPointerY { 0 };
    bool m_pressOpen { false };
    // Compared against the live children only, never followed on their own:
    // one may have been deleted since the press.
    std::vector<LightControl*> m_pressedChildren;
    int m_messageDepth { 0 };
    std::vector<std::shared_ptr<void>> m_deleteAfterMessage;
    std::unordered_map<EditBoxHandle, ITextInputOwner*> m_editBoxes;
    // Held while this process is the running instance. A second start keeps
    // only the name of the running one, never a handle of its window.
    std::unique_ptr<InstanceChannel> m_instanceChannel;
    bool m_closeRequested { false };
    bool m_destroying { false };
    std::u16string m_tracedScreen;
};

// What the window procedure asks of the text input that owns an edit box.
class ITextInputOwner {
public:
    virtual ColorRef GetTextColor() = 0;
    // The picture the edit box is painted on, tiled from its top-left corner; null for none.
    virtual const Surface* GetEditBrush() = 0;
    virtual bool ShowsInputPanelOnFocus() = 0;
    virtual bool IsEditing() = 0;
    virtual void SetEditing(bool editing) = 0;

protected:
    ~ITextInputOwner() = default;
};

// The process-wide registry of windows, by handle. The first window
// registered is the main window.
void RegisterWindow(Window* window);
void UnregisterWindow(Window* window);
Window* FindWindowObject(WindowHandle hwnd);
Window* GetMainWindow();
// The main window's handle, safe to read from worker threads; null when none.
WindowHandle GetMainWindowHandle();
// Every registered window, in no particular order.
std::vector<Window*> RegisteredWindows();
// 0 when there is no main window.
int GetMainWindowWidth();
int GetMainWindowHeight();
// True while the screen is wider than high.
bool IsLandscape();

Surface* GetBackBuffer(WindowHandle hwnd);
// The back buffer as a paint context; an invalid context (size -1) for an
// unknown handle.
PaintContext GetBackBufferContext(WindowHandle hwnd);
void PaintWindowInto(WindowHandle hwnd, PaintContext& context, const Rect& clip);
LightControl* InsertWindowChildFront(WindowHandle hwnd, std::unique_ptr<LightControl> control);
LightControl* AppendWindowChild(WindowHandle hwnd, std::unique_ptr<LightControl> control);
// Hands the control back to the caller; a control that is not a child shows
// an error box and changes nothing.
std::unique_ptr<LightControl> RemoveWindowChild(WindowHandle hwnd, LightControl* control);
// From any thread: asks the main window to repaint a rectangle of its client
// area (null: all of it). The rectangle is copied into the queue entry.
bool RequestMainWindowRepaint(const Rect* rect);
// Asks the window to repaint part of its client area (no effect for an unknown handle).
void InvalidateWindowRect(WindowHandle hwnd, const Rect& rect);

// Shows the wait cursor for its lifetime.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}
