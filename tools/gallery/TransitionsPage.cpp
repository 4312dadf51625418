// The page "transitions": two screens of different colours and a button per
// kind of transition on each; a tap moves to the other screen with that
// transition and prints "transition KIND FRAMES" when it has ended.

#include "GalleryPage.h"
#include "TransitionsPageShots.h"

#include "platform/window/WindowSystem.h"
#include "toolkit/Button.h"
#include "toolkit/Panel.h"
#include "toolkit/Window.h"
#include "toolkit/animation/ScreenTransitions.h"

#include <array>
#include <string>

namespace nimbrel::gallery {
namespace {

constexpr std::u16string_view TransitionsPageLines =
    u"panel.second.background=fill(#2E8B57)\n"
    u"header.second.text=Second\n"
    u"button.slide.box=10p,52p,115p,87p\n"
    u"button.slide.text=Slide\n"
    u"button.slidefade.box=125p,52p,230p,87p\n"
    u"button.slidefade.text=Slide-fade\n"
    u"button.fade.box=10p,95p,115p,130p\n"
    u"button.fade.text=Fade\n"
    u"button.switch.box=125p,95p,230p,130p\n"
    u"button.switch.text=Switch\n"
    u"button.flip.box=10p,138p,115p,173p\n"
    u"button.flip.text=Flip\n"
    u"button.genie.box=125p,138p,230p,173p\n"
    u"button.genie.text=Genie\n"
    u"button.reverse.box=10p,181p,115p,216p\n"
    u"button.reverse.text=Reverse\n"
    u"button.*.background=fill(#3060C0),margin(4)\n"
    u"button.*.background.pressed=fill(#C03030),margin(4)\n"
    u"button.*.font=12p,bold,Arial,#FFFFFF\n"
    u"button.*.font.pressed=12p,bold,Arial,#FFFFFF\n";

constexpr std::array<std::u16string_view, 7> Kinds { u"slide", u"slidefade", u"fade", u"switch", u"flip", u"genie", u"reverse" };

struct Screens {
    Panel* first { nullptr };
    Panel* second { nullptr };
};

// Shows the other screen with one kind of transition.
class TransitionAction : public Action {
public:
    TransitionAction(std::u16string_view kind, Screens& screens, Button*& genieButton)
        : m_kind(kind)
        , m_screens(screens)
        , m_genieButton(genieButton)
    {
    }
    void Execute(intptr_t, intptr_t, intptr_t) override
    {
        // The way back runs the other way.
        const bool back = m_screens.second->IsVisible();
        Panel* from = back ? m_screens.second : m_screens.first;
        Panel* to = back ? m_screens.first : m_screens.second;
        const WindowHandle window = from->OwnerWindow();
        const Rect target = m_genieButton ? m_genieButton->Bounds() : Rect {};
        from->SetVisible(false);
        to->SetVisible(true);
        int frames = 0;
        if (m_kind == u"slide")
            frames = RunSlideTransition(window, back);
        else if (m_kind == u"slidefade")
            frames = RunSlideFadeTransition(window);
        else if (m_kind == u"fade")
            frames = RunFadeTransition(window);
        else if (m_kind == u"switch")
            frames = RunSwitchTransition(window, back);
        else if (m_kind == u"flip")
            frames = RunFlipTransition(window, back);
        else if (m_kind == u"genie")
            frames = RunGenieTransition(window, GetClientRect(window), target);
        else
            frames = RunReverseSlideFadeTransition(window);
        PrintEffect("transition " + std::string(m_kind.begin(), m_kind.end()) + " " + std::to_string(frames));
    }

private:
    std::u16string_view m_kind;
    Screens& m_screens;
    Button*& m_genieButton;
};

// Lives as long as the program: the buttons' actions point into it.
Screens g_screens;
Button* g_genieButtons[2] {};

void AddButtons(Panel& screen, Button*& genieButton)
{
    for (std::u16string_view kind : Kinds) {
        auto* button = screen.Add<Button>(screen.OwnerWindow(), kind, std::make_unique<TransitionAction>(kind, g_screens, genieButton));
        if (kind == u"genie")
            genieButton = button;
    }
}

void BuildTransitionsPage(Window& window, Panel& page, const GalleryArguments& arguments)
{
    InstallMidShots(arguments);
    g_screens.first = &page;
    g_screens.second = window.Add<Panel>(window.Handle(), u"second");
    g_screens.second->SetVisible(false);
    // The genie pours the new screen out of the button that was tapped.
    AddButtons(page, g_genieButtons[0]);
    AddButtons(*g_screens.second, g_genieButtons[1]);
}

const GalleryPageRegistration registration { { "transitions", TransitionsPageLines, &BuildTransitionsPage } };

}
}
