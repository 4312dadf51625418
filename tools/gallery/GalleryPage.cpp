/*
 * Collects the gallery's pages, looks up command-line words and prints effect lines. Each
 * registration copies its page into the one list behind Pages(), which GalleryPages() hands out
 * for reading. Arguments are plain words compared whole, so a flag's value is whatever word
 * follows its first occurrence.
 */
#include "GalleryPage.h"

#include <algorithm>
#include <cstdio>

namespace nimbrel::gallery {

namespace {

// Made on first use, so pages registering from any source file at static
// initialisation find it whatever the order of initialisation.
std::vector<GalleryPage>& Pages()
{
    static std::vector<GalleryPage> pages;
    return pages;
}

}

GalleryArguments::GalleryArguments(std::vector<std::string> words)
    : m_words(std::move(words))
{
}

std::string GalleryArguments::Value(std::string_view flag, std::string_view fallback) const
{
    auto found = std::find(m_words.begin(), m_words.end(), flag);
    // A flag that is the last word has no value after it and gives the fallback as well.
    if (found == m_words.end() || found + 1 == m_words.end())
        return std::string(fallback);
    return *(found + 1);
}

bool GalleryArguments::Has(std::string_view flag) const
{
    return std::find(m_words.begin(), m_words.end(), flag) != m_words.end();
}

void PrintEffect(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

GalleryPageRegistration::GalleryPageRegistration(const GalleryPage& page)
{
    Pages().push_back(page);
}

const std::vector<GalleryPage>& GalleryPages()
{
    return Pages();
}

}
