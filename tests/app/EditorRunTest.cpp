#include "ProgramRunSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace nimbrel::test {
namespace {

bool Printed(const ProgramRun& run, const std::string& line)
{
    return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
}

std::string JoinedWithErrors(const ProgramRun& run)
{
    std::string all;
    for (const std::string& line : run.lines)
        all += line + "\n";
    return all + run.errors;
}

// Places on the 240x320 screen: the list's new-contact row and first contact,
// the card's Edit button, the editor's first rows and the company picker
// button, the fallback row "Add ...", the add-number dialog's rows, and OK
// (above the input panel, which a tap on a field shows).
constexpr const char* Start = "wait 1500\n";
constexpr const char* TapNewContact = "tap 100 48\nwait 800\n";
constexpr const char* TapFirstContact = "tap 100 110\nwait 800\n";
constexpr const char* TapEdit = "tap 90 157\nwait 800\n";
constexpr const char* TapOk = "tap 60 299\nwait 1500\n";
constexpr const char* TapOkAbovePanel = "tap 60 225\nwait 1500\n";

// A user's tour of the editor and the add-number dialog, each step checked in the store.
TEST(EditorRun, ContactsAreCreatedEditedPickedAndGivenTypedNumbers)
{
    TempFolder home;
    ASSERT_EQ(Contacts(home, "add firstname=John lastname=Doe mobilephone=0612 company=Acme"), "1\n");
    ASSERT_EQ(Contacts(home, "add firstname=Ann lastname=Smith mobilephone=777 company=Bolt"), "2\n");

    // A contact from "<New Contact>".
    std::string script = std::string(Start) + TapNewContact;
    script += "tap 170 74\nwait 100\ntext \"Zoe\"\nwait 100\ntap 170 104\nwait 100\ntext \"Quinn\"\nwait 100\n";
    script += std::string(TapOkAbovePanel) + "quit\n";
    ProgramRun run = RunProgramProcess(home, "", script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(Printed(run, "caption Edit Contact")) << JoinedWithErrors(run);
    EXPECT_TRUE(Printed(run, "panel editcontact")) << JoinedWithErrors(run);
    EXPECT_EQ(Contacts(home, "get 3 firstname lastname"), "firstname=Zoe\nlastname=Quinn\n");

    // The card's Edit, the company from its picker.
    script = std::string(Start) + TapFirstContact + TapEdit + "tap 221 164\nwait 800\ntap 100 142\nwait 800\n" + TapOk + "quit\n";
    run = RunProgramProcess(home, "", script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(Printed(run, "panel selectdialog")) << JoinedWithErrors(run);
    EXPECT_EQ(Contacts(home, "get 1 company mobilephone"), "company=Bolt\nmobilephone=0612\n");

    // A typed number filed under John's business number.
    script = std::string(Start) + "text \"0699\"\nwait 600\ntap 120 62\nwait 800\ntap 100 100\nwait 800\ntap 100 98\nwait 1500\nquit\n";
    run = RunProgramProcess(home, "", script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(Printed(run, "caption Add contact...")) << JoinedWithErrors(run);
    EXPECT_TRUE(Printed(run, "panel addcontact")) << JoinedWithErrors(run);
    EXPECT_EQ(Contacts(home, "get 1 businessphone mobilephone"), "businessphone=0699\nmobilephone=0612\n");

    // A typed number starting a new contact: its mobile, saved by the editor's OK.
    script = std::string(Start) + "text \"0700\"\nwait 600\ntap 120 62\nwait 800\ntap 100 47\nwait 800\ntap 100 56\nwait 1000\n" + TapOk + "quit\n";
    run = RunProgramProcess(home, "", script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(Printed(run, "panel editcontact")) << JoinedWithErrors(run);
    EXPECT_EQ(Contacts(home, "get 4 mobilephone"), "mobilephone=0700\n") << JoinedWithErrors(run);
}

}
}
