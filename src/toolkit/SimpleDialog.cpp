/*
 * Puts a dialog over its window's current screen, swaps one dialog for another and takes it off
 * again. Showing moves ownership to the window and records the covered screen. The button actions
 * reach OnOk or OnCancel, which by default call Close; that runs Detach and passes the result to
 * DeleteControlLater. The freeing is delayed because the closing call can come from the dialog's
 * own button.
 */
#include "toolkit/SimpleDialog.h"

#include "platform/window/WindowSystem.h"
#include "toolkit/Button.h"
#include "toolkit/Label.h"
#include "toolkit/SoftInputPanel.h"
#include "toolkit/Window.h"
#include "toolkit/animation/ScreenTransitions.h"

#include <algorithm>

namespace nimbrel {

namespace {

// Compares addresses without dereferencing control, so Detach can ask about a panel that has
// already been freed.
bool IsWindowChild(const Window& window, const LightControl* control)
{
    for (size_t i = 0; i < window.ChildCount(); ++i) {
        if (window.ChildAt(i) == control)
            return true;
    }
    return false;
}

// Appends the dialog to the window, shown and laid out against the client.
SimpleDialog* Present(Window& window, std::unique_ptr<SimpleDialog> dialog)
{
    auto* shown = static_cast<SimpleDialog*>(window.AddChild(std::move(dialog)));
    // Made visible before GetClientBounds runs, because a window with an automatic box takes its
    // size from its visible children.
    shown->SetVisible(true);
    shown->Layout(window.GetClientBounds());
    return shown;
}

}

void DeleteControlLater(WindowHandle window, std::unique_ptr<LightControl> control)
{
    if (Window* owner = FindWindowObject(window))
        owner->DeleteAfterMessage(std::move(control));
}

SimpleDialog::SimpleDialog(WindowHandle ownerWindow, std::u16string_view name)
    : Panel(ownerWindow, name)
{
    // The action keeps a reference to this dialog and calls the virtual OnOk at click time, so a
    // derived override is reached.
    m_okButton = Add<Button>(ownerWindow, u"ok", std::make_unique<SDOkAction>(*this));
    m_cancelButton = Add<Button>(ownerWindow, u"cancel", std::make_unique<SDCancelAction>(*this));
    m_buttonsBackground = Add<Label>(ownerWindow, u"buttons.bg");
}

SimpleDialog::~SimpleDialog() = default;

SimpleDialog* SimpleDialog::Show(std::unique_ptr<SimpleDialog> dialog)
{
    if (!dialog)
        return nullptr;
    Window* window = FindWindowObject(dialog->OwnerWindow());
    if (!window)
        return nullptr;
    const WindowHandle handle = window->Handle();
    // Looked up before Present: with no other visible panel, the search could find the new dialog
    // itself, which would then be hidden below.
    Panel* previous = FindActivePanel(handle);
    dialog->m_previousPanel = previous;
    SimpleDialog* shown = Present(*window, std::move(dialog));
    if (previous)
        previous->SetVisible(false);
    // Without a back buffer the transition would have no old screen to start from.
    window->EnsureBackBuffer();
    RunSlideFadeTransition(handle);
    return shown;
}

SimpleDialog* SimpleDialog::ShowInPlaceOf(std::unique_ptr<SimpleDialog> dialog, SimpleDialog& other)
{
    if (!dialog)
        return nullptr;
    Window* window = FindWindowObject(dialog->OwnerWindow());
    if (!window)
        return nullptr;
    // Another window's dialog, or one that does not show: an ordinary showing.
    if (!IsWindowChild(*window, &other))
        return Show(std::move(dialog));
    const WindowHandle handle = window->Handle();
    // Inherits the covered screen rather than recording the other dialog: if B covers A and C
    // replaces B, closing C brings back A.
    dialog->m_previousPanel = other.m_previousPanel;
    other.SetVisible(false);
    SimpleDialog* shown = Present(*window, std::move(dialog));
    if (shown->m_previousPanel)
        shown->m_previousPanel->SetVisible(false);
    RunSlideTransition(handle, false);
    // The other dialog may be running the handler that got here.
    DeleteControlLater(handle, window->RemoveChild(&other));
    return shown;
}

std::unique_ptr<LightControl> SimpleDialog::Detach()
{
    Window* window = FindWindowObject(OwnerWindow());
    if (!window || !IsWindowChild(*window, this))
        return nullptr;
    const WindowHandle handle = window->Handle();
    SetVisible(false);
    // From here self owns this object, which keeps the member reads below valid until the caller
    // disposes of the returned pointer.
    std::unique_ptr<LightControl> self = window->RemoveChild(this);
    // The covered screen may have gone meanwhile: only one the window still holds comes back.
    if (m_previousPanel && IsWindowChild(*window, m_previousPanel))
        m_previousPanel->SetVisible(true);
    RestoreSip(window);
    RunReverseSlideFadeTransition(handle);
    return self;
}

void SimpleDialog::Close()
{
    const WindowHandle window = OwnerWindow();
    DeleteControlLater(window, Detach());
}

void SimpleDialog::OnOk(intptr_t, intptr_t, intptr_t)
{
    Close();
}

void SimpleDialog::OnCancel(intptr_t, intptr_t, intptr_t)
{
    Close();
}

}
