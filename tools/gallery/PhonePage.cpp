// The page "phone": a number box above the phone pad, as in the call dialog.
// Once a tap on the box has given it the focus, pad taps type into it (a long press on "0" types "+", on "#" types
// "*", "C" deletes one character); "Dial" prints `dial NUMBER` and "Pad"
// slides the pad out or in and prints `pad shown|hidden`.

#include "GalleryPage.h"

#include "phone/PhonePad.h"
#include "platform/files/TextEncoding.h"
#include "toolkit/Button.h"
#include "toolkit/Panel.h"
#include "toolkit/TextInputControl.h"
#include "toolkit/Window.h"

namespace nimbrel::gallery {
namespace {

constexpr std::u16string_view PhonePageLines =
    u"textcontrol.number.box=5p,50p,-5p,80p\n"
    u"textcontrol.number.font=20p,regular,Segoe UI\n"
    u"textcontrol.number.text=\n"
    u"phonepad.pad.box=0,-200p,100%,-40p\n"
    u"button.dial.box=5p,-36p,50%,-4p\n"
    u"button.dial.text=Dial\n"
    u"button.toggle.box=50%,-36p,-5p,-4p\n"
    u"button.toggle.text=Pad\n"
    u"button.*.background=fill(#FFB73D),margin(2)\n"
    u"button.*.background.pressed=fill(#C07010),margin(2)\n"
    u"button.*.font=12p,bold,Segoe UI,#000000\n"
    u"button.*.font.pressed=12p,bold,Segoe UI,#FFFFFF\n";

class DialAction : public Action {
public:
    explicit DialAction(TextInputControl* number) : m_number(number) { }
    void Execute(intptr_t, intptr_t, intptr_t) override { PrintEffect("dial " + ToUtf8(m_number->GetText())); }

private:
    TextInputControl* m_number;
};

class TogglePadAction : public Action {
public:
    TogglePadAction(PhonePad* pad, TextInputControl* number)
        : m_pad(pad)
        , m_number(number)
    {
    }
    void Execute(intptr_t, intptr_t, intptr_t) override
    {
        m_pad->ToggleVisible();
        PrintEffect(m_pad->IsVisible() ? "pad shown" : "pad hidden");
        // The button took nothing from the box: typing goes on there.
        m_number->BeginEdit();
    }

private:
    PhonePad* m_pad;
    TextInputControl* m_number;
};

void BuildPhonePage(Window& window, Panel& page, const GalleryArguments&)
{
    const WindowHandle owner = window.Handle();
    auto* number = page.Add<TextInputControl>(owner, u"number");
    // The pad is the keyboard.
    number->SetShowSipOnFocus(false);
    auto* pad = page.Add<PhonePad>(owner, u"pad");
    page.Add<Button>(owner, u"dial", std::make_unique<DialAction>(number));
    page.Add<Button>(owner, u"toggle", std::make_unique<TogglePadAction>(pad, number));
}

const GalleryPageRegistration registration { { "phone", PhonePageLines, &BuildPhonePage } };

}
}
