#include "ProgramRunSupport.h"

#include "support/PngReader.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace nimbrel::test {
namespace {

// Real size in the normal build; under the sanitizers, which slow the program
// down many times, a store still many cache batches long.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int GeneratedContacts = 2000;
#else
constexpr int GeneratedContacts = 10000;
#endif

// The first "rows N" line of a run: the first paint that showed contacts; -1 when none did.
int FirstPaintedRows(const ProgramRun& run)
{
    for (const std::string& line : run.lines)
        if (line.starts_with("rows "))
            return std::atoi(line.c_str() + 5);
    return -1;
}

// Whether two screenshots agree right of the index strip (whose highlighted
// letter follows the last scroll, not the rows).
bool SameRightOfTheStrip(const std::string& a, const std::string& b)
{
    const Surface x = LoadPng(a);
    const Surface y = LoadPng(b);
    if (!x.IsValid() || !y.IsValid() || x.Width() != y.Width() || x.Height() != y.Height())
        return false;
    for (int row = 0; row < x.Height(); ++row)
        for (int column = 24; column < x.Width(); ++column)
            if (x.PixelAt(column, row) != y.PixelAt(column, row))
                return false;
    return true;
}

// The program on a store of 10,000 generated contacts (2,000 under the
// sanitizers) with names in a dozen scripts: a first start reads the store
// and writes the cache, a second start paints from the cache first; both end
// on the same list, sorted, filtered by typed Latin and Cyrillic text alike.
TEST(ProgramOnContacts, TenThousandGeneratedContactsLoadFromTheStoreThenFromTheCacheToTheSameList)
{
    TempFolder home;
    const std::string tool = BinaryDir() + "/tools/contacts/contacts";
    ASSERT_EQ(std::system(("NIMBREL_HOME='" + home.Path() + "' '" + tool + "' generate " + std::to_string(GeneratedContacts) + " --seed 3 > /dev/null").c_str()), 0);
    const std::string script = "shot all.png\n"
                               "text \"mü\"\n"
                               "wait 100\n"
                               "shot latin.png\n"
                               "key BACK\n"
                               "key BACK\n"
                               "text \"ив\"\n"
                               "wait 100\n"
                               "shot cyrillic.png\n"
                               "quit\n";

    const ProgramRun first = RunProgramProcess(home, "", script);
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    EXPECT_GT(FirstPaintedRows(first), 0);
    ASSERT_TRUE(home.Exists("contact.cache.txt"));
    for (const char* shot : { "all.png", "latin.png", "cyrillic.png" })
        ASSERT_TRUE(home.Exists(shot)) << shot;
    const std::string all = home.Read("all.png");
    const std::string latin = home.Read("latin.png");
    const std::string cyrillic = home.Read("cyrillic.png");
    EXPECT_TRUE(all != latin && latin != cyrillic && all != cyrillic) << "typing filters the list";
    std::rename((home.Path() + "/all.png").c_str(), (home.Path() + "/all-from-store.png").c_str());

    const ProgramRun second = RunProgramProcess(home, "", script);
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    // The cache's rows arrive in batches; the first paint shows at least the
    // whole first one, more than a screenful.
    EXPECT_GE(FirstPaintedRows(second), 40);
    // Namesakes too come in one order, however their rows arrived.
    EXPECT_TRUE(home.Read("latin.png") == latin);
    EXPECT_TRUE(home.Read("cyrillic.png") == cyrillic);
    EXPECT_TRUE(SameRightOfTheStrip(home.Path() + "/all.png", home.Path() + "/all-from-store.png"));
}

}
}
