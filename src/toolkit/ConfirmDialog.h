#pragma once

#include "platform/drawing/Surface.h"
#include "toolkit/Action.h"
#include "toolkit/ContainerPanel.h"

#include <memory>
#include <string>

namespace nimbrel {

class Button;
class Label;
class Panel;

// A yes-or-no sheet (type "confirmdialog") that rises at the bottom of the
// screen over a frozen picture of it: a message and two buttons. It frees
// itself once answered. Most code asks through ConfirmAction rather than
// opening one directly.
class ConfirmDialog : public ContainerPanel {
public:
    ConfirmDialog(WindowHandle ownerWindow, std::u16string_view name);
    ~ConfirmDialog() override;

    // Opens a sheet named "confirm" over the caller (a screen, hidden under
    // the sheet's picture of it). The sheet owns both actions from now on;
    // the ok action runs on the left button, the cancel action (may be null)
    // on the right one, each after the sheet has closed. An empty button
    // text hides that button. Returns the sheet, valid until it is answered;
    // null (and the actions freed) without a caller or its window.
    static ConfirmDialog* Open(Panel* caller, std::unique_ptr<Action> okAction, std::unique_ptr<Action> cancelAction,
        std::u16string_view okText, std::u16string_view cancelText, std::u16string_view message);

    int Paint(PaintContext& context, const Rect& clip) override;

    void OnOk();
    void OnCancel();

    Button* OkButton() const { return m_okButton; }
    Button* CancelButton() const { return m_cancelButton; }
    Label* Content() const { return m_content; }
    Panel* Caller() const { return m_caller; }
    const Surface& Snapshot() const { return m_snapshot; }

private:
    // Takes the sheet off its window and shows the caller again; null when
    // it was not showing.
    std::unique_ptr<LightControl> Close();
    void Answer(std::unique_ptr<Action>& action);
    Rect Band() const;

    Button* m_okButton { nullptr };
    Button* m_cancelButton { nullptr };
    Label* m_content { nullptr };
    // The screen as it was when the sheet opened, from the window's top-left corner.
    Surface m_snapshot;
    std::unique_ptr<Action> m_okAction;
    std::unique_ptr<Action> m_cancelAction;
    Panel* m_caller { nullptr };
};

// A command that asks before it runs: the question is the text
// "confirm.NAME.message.text" with the parameter in its "%s", the buttons
// "confirm.NAME.leftbutton.text" (yes) and "confirm.NAME.rightbutton.text"
// (no). The yes action passes to the sheet, so one ConfirmAction asks once:
// build one for each showing.
//
//   button->SetClickAction(std::make_unique<ConfirmAction>(screen, u"delete.contact",
//       std::make_unique<DeleteContactAction>(...), contactName));
class ConfirmAction final : public Action {
public:
    ConfirmAction(Panel* caller, std::u16string_view name, std::unique_ptr<Action> yesAction,
        std::u16string_view parameter = {});
    ~ConfirmAction() override;

    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

    // An action for the "no" answer too (none by default).
    void SetNoAction(std::unique_ptr<Action> action) { m_noAction = std::move(action); }

    const std::u16string& Name() const { return m_name; }
    bool HasYesAction() const { return m_yesAction != nullptr; }

private:
    std::u16string m_name;
    std::unique_ptr<Action> m_yesAction;
    std::unique_ptr<Action> m_noAction;
    Panel* m_caller { nullptr };
    std::u16string m_parameter;
};

// The sheet's button actions.
class OkAction final : public Action {
public:
    explicit OkAction(ConfirmDialog& dialog) : m_dialog(dialog) { }
    void Execute(intptr_t, intptr_t, intptr_t) override { m_dialog.OnOk(); }

private:
    ConfirmDialog& m_dialog;
};

class CancelAction final : public Action {
public:
    explicit CancelAction(ConfirmDialog& dialog) : m_dialog(dialog) { }
    void Execute(intptr_t, intptr_t, intptr_t) override { m_dialog.OnCancel(); }

private:
    ConfirmDialog& m_dialog;
};

}
