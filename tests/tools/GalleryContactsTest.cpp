#include "GalleryTestSupport.h"
#include "support/BuildPaths.h"

#include <algorithm>

namespace nimbrel::test {
namespace {

// The contacts page on a generated store: the loading thread fills the list,
// typing narrows it by name, the filter menu's category folder narrows it to
// one category, and a tap opens a contact.
TEST(GalleryContacts, TheListLoadsNarrowsAsTypedFiltersByCategoryAndOpensARow)
{
    TempFolder home;
    const std::string tool = BinaryDir() + "/tools/contacts/contacts";
    ASSERT_EQ(std::system(("NIMBREL_HOME='" + home.Path() + "' '" + tool + "' generate 300 --seed 5 > /dev/null").c_str()), 0);
    const GalleryRun run = RunGallery(home, "contacts",
        "shot all.png\n"
        "text \"mü\"\n"
        "wait 100\n"
        "shot typed.png\n"
        "key BACK\n"
        "key BACK\n"
        // A pause, so the next key jumps instead of typing.
        "wait 5000\n"
        "tap 240 620\n"
        "wait 600\n"
        "tap 240 555\n"
        "wait 600\n"
        "tap 240 220\n"
        "wait 600\n"
        "shot category.png\n"
        "tap 240 150\n"
        "wait 300\n"
        "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // 300 contacts, of which those without a number get no row.
    EXPECT_TRUE(HasLine(run, "loaded 281"));
    EXPECT_TRUE(HasLine(run, "caption > mü"));
    EXPECT_TRUE(HasLine(run, "shown 6"));
    EXPECT_TRUE(HasLine(run, "caption > m"));
    EXPECT_TRUE(HasLine(run, "shown 281")) << "taking the text back gives every contact back";
    // The folder lists the categories in name order: the first after "<No Category>" is "Ärzte".
    EXPECT_TRUE(HasLine(run, "caption Categorized as Ärzte"));
    EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(), [](const std::string& line) { return line.starts_with("open "); }));

    const Surface all = LoadPng(home.Path() + "/all.png");
    const Surface typed = LoadPng(home.Path() + "/typed.png");
    const Surface category = LoadPng(home.Path() + "/category.png");
    ASSERT_TRUE(all.IsValid() && typed.IsValid() && category.IsValid());
    // The header's caption changed with each filter.
    bool typedDiffers = false;
    bool categoryDiffers = false;
    for (int y = 30; y < 80; ++y)
        for (int x = 0; x < 480; ++x) {
            typedDiffers |= all.PixelAt(x, y) != typed.PixelAt(x, y);
            categoryDiffers |= all.PixelAt(x, y) != category.PixelAt(x, y);
        }
    EXPECT_TRUE(typedDiffers && categoryDiffers);
}

// The page counts SMS as the program does and follows the store while it
// shows: with an SMS from Anna, "Contacts with SMS" lists her alone, and a
// contact the contacts tool adds meanwhile is among all contacts afterwards.
TEST(GalleryContacts, TheListCountsSmsAndFollowsTheStoresChanges)
{
    TempFolder home;
    const std::string contacts = BinaryDir() + "/tools/contacts/contacts";
    const std::string modem = BinaryDir() + "/tools/modem/modem";
    const std::string inHome = "NIMBREL_HOME='" + home.Path() + "' ";
    ASSERT_EQ(std::system((inHome + "'" + contacts + "' add firstname=Anna lastname=Berg mobilephone=+491511234567 > /dev/null").c_str()), 0);
    ASSERT_EQ(std::system((inHome + "'" + contacts + "' add firstname=Bob lastname=Cole mobilephone=0612 > /dev/null").c_str()), 0);
    ASSERT_EQ(std::system((inHome + "'" + modem + "' sms +491511234567 'Hello from Anna' > /dev/null").c_str()), 0);
    // Dora is added once the page has loaded and shown the SMS view (its screenshot is the sign).
    const std::string launcher = "NIMBREL_BACKEND=headless sh -c '(i=0; while [ ! -f shown.png ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; "
        + contacts + " add firstname=Dora lastname=Adler mobilephone=0777 > /dev/null) & exec \"$0\" \"$@\"'";
    const GalleryRun run = RunGallery(home, "contacts",
        "wait 1500\n"
        "tap 240 625\n"
        "wait 600\n"
        "tap 240 300\n"
        "wait 600\n"
        "shot shown.png\n"
        "pause 5000\n"
        "tap 240 625\n"
        "wait 600\n"
        "tap 240 216\n"
        "wait 600\n"
        "shot all.png\n"
        "quit\n",
        "", launcher);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<std::string> expected = { "caption Contacts with SMS", "shown 1", "caption All Contacts", "shown 3" };
    ASSERT_GE(run.lines.size(), expected.size());
    const auto tail = run.lines.end() - static_cast<std::ptrdiff_t>(expected.size());
    EXPECT_EQ(std::vector<std::string>(tail, run.lines.end()), expected);
    // The loader's count comes before the SMS view, before or after the first caption.
    EXPECT_NE(std::find(run.lines.begin(), tail, "loaded 2"), tail);
}

}
}
