// The page "buttons": push buttons, a check button, a picture and a timed
// progress bar, each effect printed as one line.

#include "GalleryPage.h"

#include "graphics/Image.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/Button.h"
#include "toolkit/CheckButton.h"
#include "toolkit/Panel.h"
#include "toolkit/PictureControl.h"
#include "toolkit/ProgressBar.h"
#include "toolkit/Window.h"

#include <string>

namespace nimbrel::gallery {
namespace {

// Positions and texts, and a look that shows on the white screen; the "*"
// lines give way to a theme's own.
constexpr std::u16string_view ButtonsPageLines =
    u"button.one.box=10p,52p,115p,87p\n"
    u"button.one.text=One\n"
    u"button.two.box=125p,52p,230p,87p\n"
    u"button.two.text=Two (hold)\n"
    u"checkbutton.check.box=10p,95p,230p,130p\n"
    u"checkbutton.check.text=Check\n"
    u"checkbutton.*.background=fill(#E8E8E8)\n"
    u"checkbutton.*.background.pressed=fill(#C8C8C8)\n"
    u"image.picture.box=10p,140p,110p,240p\n"
    u"image.*.picture.background=fill(#E8E8E8)\n"
    u"image.*.nopicture.background=fill(#CCCCCC)\n"
    u"progressbar.progress.box=120p,140p,230p,170p\n"
    u"button.start.box=120p,178p,172p,208p\n"
    u"button.start.text=Start\n"
    u"button.finish.box=178p,178p,230p,208p\n"
    u"button.finish.text=Finish\n"
    u"button.*.background=fill(#3060C0),margin(4)\n"
    u"button.*.background.pressed=fill(#C03030),margin(4)\n"
    u"button.*.font=12p,bold,Arial,#FFFFFF\n"
    u"button.*.font.pressed=12p,bold,Arial,#FFFFFF\n";

// Prints its line when run.
class PrintAction : public Action {
public:
    explicit PrintAction(std::string line) : m_line(std::move(line)) { }
    void Execute(intptr_t, intptr_t, intptr_t) override { PrintEffect(m_line); }

private:
    std::string m_line;
};

// Keeps the check button's new state as the user setting named like it.
class SaveCheckAction : public Action {
public:
    explicit SaveCheckAction(std::u16string name) : m_name(std::move(name)) { }
    void Execute(intptr_t, intptr_t checked, intptr_t) override
    {
        UserSettings& settings = GetUserSettings();
        settings.SetBool(m_name, checked != 0);
        settings.Save();
        PrintEffect(std::string("check check ") + (checked ? "1" : "0"));
    }

private:
    std::u16string m_name;
};

// A progress bar that says when it hides itself.
class GalleryProgressBar : public ProgressBar {
public:
    using ProgressBar::ProgressBar;
    int OnTimer(uintptr_t timerId) override
    {
        const bool wasVisible = IsVisible();
        const int claimed = ProgressBar::OnTimer(timerId);
        if (claimed && wasVisible && !IsVisible())
            PrintEffect("progress hidden");
        return claimed;
    }
};

class StartAction : public Action {
public:
    explicit StartAction(ProgressBar* bar) : m_bar(bar) { }
    void Execute(intptr_t, intptr_t, intptr_t) override
    {
        m_bar->Start();
        PrintEffect("progress start");
    }

private:
    ProgressBar* m_bar;
};

class FinishAction : public Action {
public:
    explicit FinishAction(ProgressBar* bar) : m_bar(bar) { }
    void Execute(intptr_t, intptr_t, intptr_t) override { m_bar->Finish(); }

private:
    ProgressBar* m_bar;
};

// The picture named by "gallery.picture" (a file of the program folder), or none.
std::unique_ptr<Image> GalleryPicture()
{
    bool found = false;
    const std::u16string path = GetSettingsStore().FindText(u"", u"gallery", u"", u"picture", found);
    if (!found || path.empty())
        return nullptr;
    return Image::FromFile(path);
}

void BuildButtonsPage(Window& window, Panel& page, const GalleryArguments&)
{
    const WindowHandle owner = window.Handle();
    page.Add<Button>(owner, u"one", std::make_unique<PrintAction>("click one"));

    auto* two = page.Add<Button>(owner, u"two", std::make_unique<PrintAction>("click two"));
    two->SetLongPressAction(std::make_unique<PrintAction>("longpress two"));

    auto* check = page.Add<CheckButton>(owner, u"check");
    check->SetClickAction(std::make_unique<SaveCheckAction>(u"check"));

    auto* picture = page.Add<PictureControl>(owner, u"picture");
    picture->SetImage(GalleryPicture());

    // Hidden until started, as the send progress of a conversation is.
    auto* progress = page.Add<GalleryProgressBar>(owner, u"progress");
    progress->SetVisible(false);
    page.Add<Button>(owner, u"start", std::make_unique<StartAction>(progress));
    page.Add<Button>(owner, u"finish", std::make_unique<FinishAction>(progress));
}

const GalleryPageRegistration registration { { "buttons", ButtonsPageLines, &BuildButtonsPage } };

}
}
