#pragma once

#include "toolkit/Action.h"
#include "toolkit/Panel.h"

#include <memory>

namespace nimbrel {

class Button;
class Label;

// A screen laid over the current one with an "ok" and a "cancel" button on a
// strip ("buttons.bg") at its bottom. It rises over the screen it covers with
// a slide-fade and sinks away again when it closes; the window owns it while
// it shows, and it is freed once the message that closed it is handled.
//
//   auto* dialog = SimpleDialog::Show(std::make_unique<NoteDialog>(window, ...));
//
// A derived dialog overrides OnOk or OnCancel (or both) and ends them with
// SimpleDialog::OnOk / OnCancel, or with Close.
class SimpleDialog : public Panel {
public:
    SimpleDialog(WindowHandle ownerWindow, std::u16string_view name);
    ~SimpleDialog() override;

    // Hands the dialog to its window and shows it over the current screen
    // (the first visible panel, hidden now). Returns the dialog, valid until
    // it closes; null, with the dialog freed, when its window is unknown.
    static SimpleDialog* Show(std::unique_ptr<SimpleDialog> dialog);
    template<typename T>
    static T* Show(std::unique_ptr<T> dialog)
    {
        return static_cast<T*>(Show(std::unique_ptr<SimpleDialog>(std::move(dialog))));
    }
    // Shows the dialog in place of another one that shows now: it covers the
    // same screen, slides in from the right, and the other is freed.
    static SimpleDialog* ShowInPlaceOf(std::unique_ptr<SimpleDialog> dialog, SimpleDialog& other);
    template<typename T>
    static T* ShowInPlaceOf(std::unique_ptr<T> dialog, SimpleDialog& other)
    {
        return static_cast<T*>(ShowInPlaceOf(std::unique_ptr<SimpleDialog>(std::move(dialog)), other));
    }

    // Hides the dialog, shows the covered screen again, puts the input panel
    // back and sinks away; the dialog is freed after the current message.
    // Nothing may use it after Close returns. A dialog that is not showing is
    // left alone.
    void Close();

    virtual void OnOk(intptr_t a, intptr_t b, intptr_t c);
    virtual void OnCancel(intptr_t a, intptr_t b, intptr_t c);

    Button* OkButton() const { return m_okButton; }
    Button* CancelButton() const { return m_cancelButton; }
    Label* ButtonsBackground() const { return m_buttonsBackground; }
    // The screen the dialog covers; null before it shows or when there was none.
    Panel* PreviousPanel() const { return m_previousPanel; }

protected:
    // Takes the dialog off its window: hidden, removed, the covered screen
    // shown and the input panel put back, then the closing transition runs.
    // Null when the dialog was not the window's.
    std::unique_ptr<LightControl> Detach();

private:
    Button* m_okButton { nullptr };
    Button* m_cancelButton { nullptr };
    Label* m_buttonsBackground { nullptr };
    Panel* m_previousPanel { nullptr };
};

// The click actions of a dialog's buttons.
class SDOkAction final : public Action {
public:
    explicit SDOkAction(SimpleDialog& dialog) : m_dialog(dialog) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override { m_dialog.OnOk(a, b, c); }

private:
    SimpleDialog& m_dialog;
};

class SDCancelAction final : public Action {
public:
    explicit SDCancelAction(SimpleDialog& dialog) : m_dialog(dialog) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override { m_dialog.OnCancel(a, b, c); }

private:
    SimpleDialog& m_dialog;
};

// Frees a control once the window has handled the current message (at once
// when the window is gone).
void DeleteControlLater(WindowHandle window, std::unique_ptr<LightControl> control);

}
