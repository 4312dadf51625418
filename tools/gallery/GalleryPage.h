#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {
class Panel;
class Window;
}

namespace nimbrel::gallery {

// The words after the page name on the command line ("--rows", "500", ...).
class GalleryArguments {
public:
    explicit GalleryArguments(std::vector<std::string> words);
    // The word after `flag`, or `fallback` when the flag is absent.
    std::string Value(std::string_view flag, std::string_view fallback) const;
    bool Has(std::string_view flag) const;

private:
    std::vector<std::string> m_words;
};

// Prints one effect line to standard output and flushes it at once.
void PrintEffect(std::string_view line);

struct GalleryPage {
    std::string_view name;
    // The page's default look: settings lines WITHOUT context ("button.one.box=..."), added
    // through IDefaultSettingProvider after the application's built-in lines, so the theme and
    // a program-folder "settings.ini" line "gallery.button.one.box=..." win over them.
    std::u16string_view defaultLines;
    // Fills the page: `page` is the Panel named "gallery" filling the screen, with its header,
    // already a child of `window`. Controls are made with their own type words ("button", ...) and
    // take "gallery" as their settings context by being added to the page.
    void (*build)(Window& window, Panel& page, const GalleryArguments& arguments);
    // Checks the page's arguments before any window opens: prints what is wrong
    // and gives the exit code of ToolExit.h (ExitDone when all is well). Null: any will do.
    int (*check)(const GalleryArguments& arguments) { nullptr };
};

// Each page registers itself from its own source file, at static initialisation:
//   const GalleryPageRegistration registration { { "list", ListPageLines, &BuildListPage, &CheckListArguments } };
class GalleryPageRegistration {
public:
    explicit GalleryPageRegistration(const GalleryPage& page);
};

// Every registered page, in registration order.
const std::vector<GalleryPage>& GalleryPages();

}
