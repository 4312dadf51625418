/*
 * Hosts one gallery page in a window and supplies its default settings. BuildUi makes the panel
 * and passes it to the page's build function, which may set the listener that OnMessage asks
 * before the base window.
 */
#include "GalleryWindow.h"

#include "theme/SettingsStore.h"
#include "toolkit/Panel.h"

namespace nimbrel::gallery {

namespace {

// What every page shares: the window's and the header's title.
constexpr std::u16string_view GalleryLines = u"window.gallery.title.text=Gallery\n"
                                             u"header.gallery.text=Gallery\n";

}

// The page is kept by reference and must outlive the window.
GalleryWindow::GalleryWindow(const GalleryPage& page, GalleryArguments arguments)
    : Window(u"gallery")
    , m_page(page)
    , m_arguments(std::move(arguments))
{
}

void GalleryWindow::BuildUi()
{
    auto* panel = Add<Panel>(Handle(), u"gallery");
    m_page.build(*this, *panel, m_arguments);
}

intptr_t GalleryWindow::OnMessage(MessageId message, uintptr_t wParam, intptr_t lParam)
{
    if (m_listener && m_listener(message, wParam, lParam))
        return 0;
    return Window::OnMessage(message, wParam, lParam);
}

GalleryDefaults::GalleryDefaults(const GalleryPage& page)
    : m_page(page)
{
}

void GalleryDefaults::AddDefaults(SettingsStore& store)
{
    m_application.AddDefaults(store);
    AddSettingsLines(store, GalleryLines);
    AddSettingsLines(store, m_page.defaultLines);
}

void AddSettingsLines(SettingsStore& store, std::u16string_view lines)
{
    while (!lines.empty()) {
        const size_t end = lines.find(u'\n');
        store.ParseLine(lines.substr(0, end));
        // A last line without "\n" has been parsed by now, as substr took all the rest: "a\nb"
        // gives "a" and "b".
        if (end == std::u16string_view::npos)
            break;
        lines.remove_prefix(end + 1);
    }
}

}
