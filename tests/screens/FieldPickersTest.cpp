/*
 * Checks the pickers that offer values for single editor rows: cities, companies, categories,
 * countries and ringtones. Most tests let a picker fill a bare list and compare the values and
 * labels it put there; two open the real selection dialog on an editor row and follow the choice
 * back. City, company and category values come from the rows of the source list, countries from a
 * fixed table, and ringtones from files under a device root that SetUp points at a temporary
 * folder. Sound previews go to a log instead of being played.
 */
#include "EditorFixture.h"

#include "contacts/NameCollation.h"
#include "contacts/NewContactListItem.h"
#include "platform/files/DeviceFolders.h"
#include "screens/FieldPickers.h"
#include "screens/RingtoneAutocompletion.h"
#include "toolkit/SelectDialog.h"
#include "toolkit/list/SimpleItem.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace nimbrel::test {
namespace {

namespace P = ContactProperty;

// Records what the preview is asked to do.
class RecordingPreview : public SoundPreview {
public:
    // Keeps a reference, so the log must outlive the preview; tests pass the fixture's m_log,
    // which outlives their local pickers.
    explicit RecordingPreview(std::vector<std::string>& log) : m_log(log) { }
    bool Start(std::u16string_view path) override
    {
        m_log.push_back("start " + ToUtf8(path));
        return true;
    }
    void Stop() override { m_log.push_back("stop"); }

private:
    std::vector<std::string>& m_log;
};

class PickerTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // This editor has no contact and is never shown. It is there to supply m_target, the row
        // that Fill has to be given.
        m_editor = std::make_unique<EditContactDialog>(m_handle, nullptr, m_rows.get());
        m_target = m_editor->RowFor(P::HomeCity);
        m_list = std::make_unique<SmartListControl>(m_handle, u"selectlist");
        // Ringtone folders are looked up below this root, so MakeFile and the picker see the same
        // tree.
        setenv(DeviceRootVariable, m_folder.Path().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv(DeviceRootVariable);
        // The list and the editor were built on the base fixture's window and rows, so they go
        // before the base is torn down. m_target points into the editor and is dead from here on.
        m_list.reset();
        m_editor.reset();
        EditorTest::TearDown();
    }

    // A contact row of the source list with these fields.
    void AddRow(std::u16string city, std::u16string company = u"", std::u16string categories = u"")
    {
        auto* row = new ContactListItem(m_rows.get());
        // All rows share one oid and no contact is stored, which is enough because these pickers
        // read the fields of the rows.
        row->oid = 1;
        row->city = std::move(city);
        row->company = std::move(company);
        row->categories = std::move(categories);
        m_rows->AddItem(row);
    }
    // The values and labels a provider lists, in order.
    std::vector<std::pair<std::string, std::string>> Fill(AutocompleteAction& picker)
    {
        // Without this a second Fill in the same test would also count the entries of the first.
        m_list->RemoveAllItems();
        picker.Fill(*m_list, *m_target);
        std::vector<std::pair<std::string, std::string>> entries;
        SmartListControl::RowLock lock(*m_list);
        for (IListItem* row : m_list->AllItems()) {
            // The cast is unchecked and relies on the pickers adding nothing but SimpleItem rows.
            auto* item = static_cast<SimpleItem*>(row);
            entries.emplace_back(ToUtf8(item->Value()), ToUtf8(item->Label()));
        }
        return entries;
    }
    std::vector<std::string> Values(AutocompleteAction& picker)
    {
        std::vector<std::string> values;
        for (auto& entry : Fill(picker))
            values.push_back(entry.first);
        return values;
    }
    void MakeFile(const std::string& relative)
    {
        const std::filesystem::path path = std::filesystem::path(m_folder.Path()) / relative;
        std::filesystem::create_directories(path.parent_path());
        // The same few bytes go into every file whatever its extension, since listing goes by name
        // and not by content.
        std::ofstream(path) << "RIFF";
    }

    std::unique_ptr<EditContactDialog> m_editor;
    EditControl* m_target { nullptr };
    std::unique_ptr<SmartListControl> m_list;
    std::vector<std::string> m_log;
};

TEST_F(PickerTest, CitiesAndCompaniesAreTheDistinctValuesSortedWithTheEmptyOneFirst)
{
    // No contact added below has an empty city, and an empty source list gives no values at all,
    // so the empty entry expected for the cities comes from this row.
    m_rows->AddItem(new NewContactListItem(m_rows.get()));
    AddRow(u"Paris", u"Acme");
    AddRow(u"Paris", u"acme");
    AddRow(u"paris", u"Bolt");
    AddRow(u"Ängelholm", u"Acme");
    AddRow(u"Berlin", u"");
    CityAutocompleteAction cities(m_rows.get());
    const std::vector<std::string> cityValues = Values(cities);
    ASSERT_EQ(cityValues.size(), 5u);
    EXPECT_EQ(cityValues.front(), "");
    // Compared as a set because the order of "Paris" and "paris" is left open. Values that differ
    // in case count as different, so five contacts and the new-contact row give five entries.
    EXPECT_EQ(std::set<std::string>(cityValues.begin(), cityValues.end()),
        (std::set<std::string> { "", "Paris", "paris", "Berlin", "Ängelholm" }));
    // Names order as the contact list orders them: "Ä" beside "A", before "B".
    EXPECT_EQ(cityValues[1], "Ängelholm");
    EXPECT_EQ(cityValues[2], "Berlin");

    CompanyAutocompleteAction companies(m_rows.get());
    const std::vector<std::string> companyValues = Values(companies);
    ASSERT_EQ(companyValues.size(), 4u);
    EXPECT_EQ(companyValues.front(), "");
    EXPECT_EQ(std::set<std::string>(companyValues.begin(), companyValues.end()), (std::set<std::string> { "", "Acme", "acme", "Bolt" }));
    // Starts after the empty entry. is_sorted accepts neighbours that compare equal, so "Acme" and
    // "acme" may stand in either order.
    EXPECT_TRUE(std::is_sorted(companyValues.begin() + 1, companyValues.end(),
        [](const std::string& a, const std::string& b) { return CompareNames(FromUtf8(a), FromUtf8(b)) < 0; }));
    EXPECT_FALSE(cities.IsMultiValue(nullptr));
}

TEST_F(PickerTest, CategoriesAreTrimmedPiecesOncePerValueAndMayBeTickedTogether)
{
    AddRow(u"", u"", u"Work, Home");
    AddRow(u"", u"", u"Home,Work");
    // Nothing but separators and blanks: this row must add no entry.
    AddRow(u"", u"", u" , ,, ");
    AddRow(u"", u"", u"Work,,Friends");
    CategoryAutocompleteAction categories(m_rows.get());
    // "Work,,Friends" splits as the filter menu splits it.
    std::vector<std::string> values = Values(categories);
    std::sort(values.begin(), values.end());
    // In "Work,,Friends" the first comma ends "Work" and the second stays with the next piece,
    // which gives ",Friends".
    EXPECT_EQ(values, (std::vector<std::string> { ",Friends", "Home", "Work" }));
    EXPECT_TRUE(categories.IsMultiValue(nullptr));
}

TEST_F(PickerTest, NoRowsGiveNoValues)
{
    CityAutocompleteAction cities(m_rows.get());
    // Not even the empty value is offered when the list has no rows.
    EXPECT_TRUE(Values(cities).empty());
}

TEST_F(PickerTest, TheCountriesAreTheFixedTableInItsOwnOrder)
{
    CountryAutocompleteAction countries;
    const auto entries = Fill(countries);
    ASSERT_EQ(entries.size(), 268u);
    EXPECT_EQ(entries[0].first, "Afghanistan");
    EXPECT_EQ(entries[1].first, "Albania");
    EXPECT_EQ(entries[2].first, "Algeria");
    // Armenia stands before Arctic Ocean, so the table is not strictly alphabetical and a picker
    // that sorted it would fail here.
    EXPECT_EQ(entries[10].first, "Armenia");
    EXPECT_EQ(entries[11].first, "Arctic Ocean");
    EXPECT_EQ(entries.back().first, "Zimbabwe");
    for (const auto& entry : entries)
        EXPECT_EQ(entry.first, entry.second);
}

TEST_F(PickerTest, AStoredCountryIsTickedAgainByItsPicker)
{
    const ContactOid oid = StoreContact({ PropertyValue::Text(P::HomeCountry, u"Zimbabwe") });
    EditContactDialog* editor = OpenEditor(oid);
    EditControl* row = editor->RowFor(P::HomeCountry);
    ASSERT_NE(editor->PickerButtonFor(P::HomeCountry), nullptr);
    CountryAutocompleteAction countries;
    // The dialog is given a pointer to the local picker action, so it has to be closed and pumped
    // before this function ends.
    SelectDialog* picker = SelectDialog::Open(&countries, *row);
    Pump();
    std::vector<IListItem*> ticked = picker->GetCheckedItems();
    ASSERT_EQ(ticked.size(), 1u);
    EXPECT_EQ(static_cast<SimpleItem*>(ticked.front())->Value(), u"Zimbabwe");
    picker->OnCancel(0, 0, 0);
    Pump();
}

TEST_F(PickerTest, RingtonesAreTheSoundFilesOfTheTwoFoldersWithTheirPhonePaths)
{
    MakeFile("windows/a.wav");
    // Left out because the extension is in capitals. The next file is left out because its last
    // extension is txt.
    MakeFile("windows/b.WAV");
    MakeFile("windows/c.mp3.txt");
    MakeFile("windows/my.song.mp3");
    // Left out because of the blank after the dot.
    MakeFile("windows/odd. wav");
    // This makes x.mid a folder, and it is listed all the same because its name fits.
    MakeFile("windows/x.mid/inside.txt");
    // The name is not valid UTF-8, so it has no text to show and is skipped.
    MakeFile("windows/\xff\xfe.wav");
    MakeFile("my documents/my ringtones/tune.wma");
    RingtoneAutocompletion ringtones(std::make_unique<RecordingPreview>(m_log));
    const auto entries = Fill(ringtones);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), std::make_pair(std::string(), std::string("Default")));
    // The order of the files is left open, so they are compared as a set. A set would hide a file
    // listed twice; the size check further down catches that: "Default" and four files make five.
    const std::set<std::pair<std::string, std::string>> files(entries.begin() + 1, entries.end());
    const std::set<std::pair<std::string, std::string>> expected = {
        { "\\windows\\a.wav", "a.wav" },
        { "\\windows\\my.song.mp3", "my.song.mp3" },
        { "\\windows\\x.mid", "x.mid" },
        { "\\my documents\\my ringtones\\tune.wma", "tune.wma" },
    };
    EXPECT_EQ(files, expected);
    EXPECT_EQ(entries.size(), 5u);

    // A missing folder adds nothing.
    std::filesystem::remove_all(std::filesystem::path(m_folder.Path()) / "my documents");
    // "Default" and the three entries from the windows folder remain.
    EXPECT_EQ(Fill(ringtones).size(), 4u);
}

TEST_F(PickerTest, APreviewStopsBeforeTheNextAndOnOkButPlaysOnAfterCancel)
{
    MakeFile("windows/a.wav");
    MakeFile("windows/b.wav");
    const ContactOid oid = StoreContact({ PropertyValue::Text(P::FirstName, u"Ann") });
    EditContactDialog* editor = OpenEditor(oid);
    EditControl* row = editor->RowFor(P::Ringtone);
    ASSERT_NE(editor->PickerButtonFor(P::Ringtone), nullptr);
    RingtoneAutocompletion ringtones(std::make_unique<RecordingPreview>(m_log));

    auto choose = [](SelectDialog* picker, std::u16string_view value) {
        SmartListControl& list = *picker->List();
        // Walks a copy of the rows, so a click that changes the list can't upset the loop.
        for (IListItem* item : std::vector<IListItem*>(list.AllItems()))
            if (static_cast<SimpleItem*>(item)->Value() == value)
                list.GetItemClickAction()->Execute(item, 0, 0);
    };

    SelectDialog* picker = SelectDialog::Open(&ringtones, *row);
    Pump();
    choose(picker, u"\\windows\\a.wav");
    choose(picker, u"\\windows\\b.wav");
    EXPECT_TRUE(IsShowing(picker));
    picker->OnOk(0, 0, 0);
    Pump();
    // The second choice stops the first sound before starting its own, and OK stops the second.
    EXPECT_EQ(m_log, (std::vector<std::string> { "start \\windows\\a.wav", "stop", "start \\windows\\b.wav", "stop" }));
    EXPECT_EQ(editor->InputFor(P::Ringtone)->GetText(), u"\\windows\\b.wav");
    EXPECT_TRUE(editor->InputFor(P::Ringtone)->IsModified());

    m_log.clear();
    picker = SelectDialog::Open(&ringtones, *row);
    Pump();
    choose(picker, u"\\windows\\a.wav");
    picker->OnCancel(0, 0, 0);
    Pump();
    EXPECT_EQ(m_log, std::vector<std::string> { "start \\windows\\a.wav" });
    // The preview belongs to the ringtone picker and not to the dialog, so it goes on after the
    // dialog is closed.
    EXPECT_TRUE(ringtones.IsPlaying());
    // "Default" plays nothing, but ends the preview.
    ringtones.Play(u"");
    EXPECT_EQ(m_log.back(), "stop");
    EXPECT_FALSE(ringtones.IsPlaying());

    // The chosen ringtone is saved in its phone form.
    editor->OnOk(0, 0, 0);
    Pump();
    // b.wav came from the picker closed with OK; a.wav, chosen before the cancel, must not have
    // reached the row.
    EXPECT_EQ(StoredText(oid, P::Ringtone), u"\\windows\\b.wav");
}

// The text after the last dot decides, compared exactly: "a.txt.mp3" counts and "a.mp3.txt"
// doesn't. A name without a dot fails, but ".wav" passes with nothing before the dot.
TEST(RingtoneNames, OnlyLowerCaseSoundExtensionsCount)
{
    struct Case {
        std::u16string_view name;
        bool listed;
    } cases[] = {
        { u"a.wav", true }, { u"a.mid", true }, { u"a.wma", true }, { u"a.mp3", true }, { u"a.WAV", false }, { u"a.Mp3", false },
        { u"a.mp3.txt", false }, { u"a.txt.mp3", true }, { u"wav", false }, { u"a. wav", false }, { u"a.w\\av", false }, { u".wav", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRingtoneName(c.name), c.listed) << ToUtf8(c.name);
}

}
}
