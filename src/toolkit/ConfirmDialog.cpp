/*
 * Asks a question on a sheet over a still picture of the window and runs the chosen action once
 * the sheet has gone. ConfirmAction reads the texts and calls Open, which puts the sheet on the
 * caller's window, fills it, hides the caller and slides the sheet in. A press on a button comes
 * back through OnOk or OnCancel to Answer, which closes the sheet, runs the answer and leaves the
 * deletion for later. The picture has to be taken before the caller is hidden, and the sheet has
 * to outlive the button action that is closing it.
 */
#include "toolkit/ConfirmDialog.h"

#include "core/TextFormat.h"
#include "graphics/Image.h"
#include "platform/files/Screen.h"
#include "platform/window/Trace.h"
#include "theme/Background.h"
#include "theme/SettingsStore.h"
#include "toolkit/Button.h"
#include "toolkit/Label.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Panel.h"
#include "toolkit/SimpleDialog.h"
#include "toolkit/Window.h"
#include "toolkit/animation/ScreenTransitions.h"

namespace nimbrel {

namespace {

constexpr int ConfirmDialogBackgroundSlot = 0;

// A button whose text is the one the sheet gave it, whatever the settings say.
class SheetButton : public Button {
public:
    using Button::Button;
    // The text goes in as the format, so while the button has no value it is shown as it stands,
    // percent signs included.
    void SetFixedText(std::u16string_view text)
    {
        m_fixed = text;
        SetTextFormat(m_fixed);
    }
    void Layout(const Rect& reference) override
    {
        // The base layout reads the text from the settings, so the fixed text has to go back in
        // after it; in the other order the setting would win.
        Button::Layout(reference);
        SetTextFormat(m_fixed);
    }

private:
    std::u16string m_fixed;
};

// The message keeps the text the sheet gave it across layouts.
class SheetLabel : public Label {
public:
    using Label::Label;
    void SetFixedText(std::u16string_view text)
    {
        m_fixed = text;
        SetText(m_fixed);
    }
    void Layout(const Rect& reference) override
    {
        Label::Layout(reference);
        SetText(m_fixed);
    }

private:
    std::u16string m_fixed;
};

// Compares addresses without reading the control, so it can also be asked about a pointer whose
// object may be gone. Only direct children of the window count.
bool IsWindowChild(const Window& window, const LightControl* control)
{
    for (size_t i = 0; i < window.ChildCount(); ++i) {
        if (window.ChildAt(i) == control)
            return true;
    }
    return false;
}

}

ConfirmDialog::ConfirmDialog(WindowHandle ownerWindow, std::u16string_view name)
    : ContainerPanel(ownerWindow, u"confirmdialog", name)
{
    const Size screen = ScreenSize();
    m_snapshot = CreateDib16(screen.width, screen.height);
    // Copied while the caller is still showing, since Open hides it only later. The copy starts at
    // 0, 0, so a point has the same coordinates in the picture as in the window, which Paint
    // relies on.
    if (Window* window = FindWindowObject(ownerWindow); window && window->HasBackBuffer() && m_snapshot.IsValid()) {
        DrawTarget target(m_snapshot);
        target.Blit({ 0, 0 }, window->BackBuffer(), window->BackBuffer().Bounds());
    }
    // Open casts these three back to SheetLabel and SheetButton without a check, so the types
    // created here and the casts there have to change together.
    m_content = Add<SheetLabel>(ownerWindow, u"confirmdialog.content");
    m_okButton = Add<SheetButton>(ownerWindow, u"confirmdialog.ok", std::make_unique<OkAction>(*this));
    m_cancelButton = Add<SheetButton>(ownerWindow, u"confirmdialog.cancel", std::make_unique<CancelAction>(*this));
}

ConfirmDialog::~ConfirmDialog() = default;

ConfirmDialog* ConfirmDialog::Open(Panel* caller, std::unique_ptr<Action> okAction, std::unique_ptr<Action> cancelAction,
    std::u16string_view okText, std::u16string_view cancelText, std::u16string_view message)
{
    Window* window = caller ? FindWindowObject(caller->OwnerWindow()) : nullptr;
    if (!window)
        return nullptr;
    TraceLine("confirm", message);
    auto created = std::make_unique<ConfirmDialog>(window->Handle(), u"confirm");
    created->m_caller = caller;
    auto* dialog = static_cast<ConfirmDialog*>(window->AddChild(std::move(created)));
    dialog->SetVisible(true);
    // Laid out before Band is asked for below, because the band takes its top and bottom from the
    // sheet's bounds.
    dialog->Layout(window->GetClientBounds());
    dialog->m_okAction = std::move(okAction);
    dialog->m_cancelAction = std::move(cancelAction);
    static_cast<SheetButton*>(dialog->m_okButton)->SetFixedText(okText);
    dialog->m_okButton->SetVisible(!okText.empty());
    static_cast<SheetButton*>(dialog->m_cancelButton)->SetFixedText(cancelText);
    dialog->m_cancelButton->SetVisible(!cancelText.empty());
    static_cast<SheetLabel*>(dialog->m_content)->SetFixedText(message);
    // Only a screen of the window hides under the sheet (and comes back after it).
    if (IsWindowChild(*window, caller))
        caller->SetVisible(false);
    const Rect band = dialog->Band();
    RunSlideFadeTransition(window->Handle(), &band);
    return dialog;
}

// The strip both transitions work on: the sheet's height over the full screen width. Bounds of 10,
// 200, 230, 320 on a screen 240 wide give 0, 200, 240, 320.
Rect ConfirmDialog::Band() const
{
    return { 0, Bounds().top, ScreenSize().width, Bounds().bottom };
}

int ConfirmDialog::Paint(PaintContext& context, const Rect& clip)
{
    // The clip serves as both source and destination, and the picture goes first because the
    // sheet's background and children are drawn over it.
    context.target.Blit({ clip.left, clip.top }, m_snapshot, clip);
    GetBackground(u"background", ConfirmDialogBackgroundSlot)->Paint(context.target, Bounds(), clip);
    ContainerPanel::Paint(context, clip);
    return 1;
}

// Ownership passes from the window's list to the returned pointer. The result must be kept while
// any code of the sheet or its buttons is still running.
std::unique_ptr<LightControl> ConfirmDialog::Close()
{
    Window* window = FindWindowObject(OwnerWindow());
    if (!window || !IsWindowChild(*window, this))
        return nullptr;
    SetVisible(false);
    std::unique_ptr<LightControl> self = window->RemoveChild(this);
    // The caller may have left the window while the sheet was up, so it is looked up in the list
    // before its pointer is followed.
    if (m_caller && IsWindowChild(*window, m_caller))
        m_caller->SetVisible(true);
    const Rect band = Band();
    RunReverseSlideFadeTransition(window->Handle(), &band);
    return self;
}

// The reference points at a member of the sheet itself, so the sheet must stay alive until Execute
// has returned.
void ConfirmDialog::Answer(std::unique_ptr<Action>& action)
{
    const WindowHandle window = OwnerWindow();
    std::unique_ptr<LightControl> self = Close();
    // A second answer finds the sheet already off its window and stops here, so its action does
    // not run.
    if (!self)
        return;
    // The sheet is off the screen but alive while its answer runs.
    if (action)
        action->Execute(0, 0, 0);
    // The button action that led here belongs to a button of this sheet and has not returned yet;
    // deleting the sheet now would destroy it in the middle of its own call.
    DeleteControlLater(window, std::move(self));
}

void ConfirmDialog::OnOk()
{
    Answer(m_okAction);
}

void ConfirmDialog::OnCancel()
{
    Answer(m_cancelAction);
}

ConfirmAction::ConfirmAction(Panel* caller, std::u16string_view name, std::unique_ptr<Action> yesAction,
    std::u16string_view parameter)
    : m_name(name)
    , m_yesAction(std::move(yesAction))
    , m_caller(caller)
    , m_parameter(parameter)
{
}

ConfirmAction::~ConfirmAction() = default;

void ConfirmAction::Execute(intptr_t, intptr_t, intptr_t)
{
    SettingsStore& store = GetSettingsStore();
    // The texts are data: the parameter fills the message's "%s" and nothing else is read from it.
    const std::u16string message = FormatText(store.GetText(u"", u"confirm", m_name, u"message.text"), { m_parameter });
    const std::u16string yes = store.GetText(u"", u"confirm", m_name, u"leftbutton.text");
    const std::u16string no = store.GetText(u"", u"confirm", m_name, u"rightbutton.text");
    // Both actions leave this object here, even when Open finds no window. Running it again would
    // show a sheet whose buttons only close it.
    ConfirmDialog::Open(m_caller, std::move(m_yesAction), std::move(m_noAction), yes, no, message);
}

}
