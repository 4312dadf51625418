// The contact editor's screens over large data, each against a plain baseline
// in the same run:
// - opening the editor on a contact with all 67 properties, against reading
//   the same properties once;
// - filling the city, company and category pickers from 20,000 rows with
//   2,000 distinct values, against one plain pass over the rows plus one
//   collation sort of the distinct values (for categories the pass cuts each
//   row's text into its pieces, as the picker must);
// - building the add-number dialog over 20,000 rows, against copying the row
//   pointers with their reference increments.
// The ratio is the first time divided by its baseline's.

#include "BenchScreen.h"
#include "app/DefaultSettingProvider.h"
#include "contacts/ContactListItem.h"
#include "contacts/NameCollation.h"
#include "contacts/PoomApplication.h"
#include "core/TextRoutines.h"
#include "platform/contacts/ContactStore.h"
#include "platform/files/Screen.h"
#include "platform/window/Display.h"
#include "screens/AddContactDialog.h"
#include "screens/EditContactDialog.h"
#include "screens/EditContactFields.h"
#include "screens/FieldPickers.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/TextInputControl.h"
#include "toolkit/Window.h"
#include "toolkit/list/SmartListControl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace nimbrel {
namespace {

constexpr int RowCount = 20000;
constexpr int DistinctValues = 2000;

class BenchWindow : public Window {
public:
    BenchWindow() : Window(u"contact") { }
    void BuildUi() override { }
};

std::u16string Text(const char* prefix, int i)
{
    std::string text = std::string(prefix) + std::to_string(i);
    return std::u16string(text.begin(), text.end());
}

// A headless window with the built-in settings, a store holding one contact
// with every property the editor reads, and 20,000 contact rows.
class Fixture {
public:
    Fixture()
    {
        m_folder = bench::MakeProgramFolder("editor");
        bench::StartHeadlessScreen(m_provider);
        m_window = new BenchWindow();
        m_window->Create(u"");
        StartPoom(m_window->Handle());
        m_store = GetPoomApplication();

        const auto& ids = EditPropertyIds(m_store.get());
        std::vector<PropertyValue> values;
        for (uint32_t id : ids) {
            if (id == ContactProperty::ObjectId || id == ContactProperty::FileAs || id == 0)
                continue;
            switch (TypeOfProperty(id)) {
            case PropertyType::String:
                values.push_back(PropertyValue::Text(id, Text("value ", static_cast<int>(id & 0xFFFF0000) >> 16)));
                break;
            case PropertyType::FileTime:
                values.push_back(PropertyValue::Time(id, FileTime { 140'000'000'000'000'000 }));
                break;
            case PropertyType::Bool:
                values.push_back(PropertyValue::Flag(id, true));
                break;
            default:
                break;
            }
        }
        auto item = m_store->CreateItem();
        item->SetProps(values);
        item->Save();
        m_oid = item->Oid();

        m_rows = std::make_unique<SmartListControl>(m_window->Handle(), u"contactlist");
        for (int i = 0; i < RowCount; ++i) {
            auto* row = new ContactListItem(m_rows.get());
            row->oid = static_cast<ContactOid>(i + 2);
            row->firstLine = Text("Contact ", i);
            row->city = Text("City ", i % DistinctValues);
            row->company = Text("Company ", i % DistinctValues);
            row->categories = Text("Category ", i % DistinctValues) + u", " + Text("Category ", (i + 7) % DistinctValues);
            m_rows->AddItem(row);
        }
    }

    WindowHandle Handle() const { return m_window->Handle(); }
    ContactStore& Store() { return *m_store; }
    ContactOid Oid() const { return m_oid; }
    SmartListControl& Rows() { return *m_rows; }

private:
    std::string m_folder;
    DefaultSettingProvider m_provider;
    BenchWindow* m_window { nullptr };
    std::shared_ptr<ContactStore> m_store;
    ContactOid m_oid { 0 };
    std::unique_ptr<SmartListControl> m_rows;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_OpenEditor(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const Rect client { 0, 0, 480, 640 };
    for (auto _ : state) {
        EditContactDialog dialog(fixture.Handle(), std::shared_ptr<ContactItem>(fixture.Store().GetItem(fixture.Oid())), &fixture.Rows());
        dialog.Layout(client);
        benchmark::DoNotOptimize(dialog.PropertyList());
    }
}
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond);

void BM_OpenEditorBaseline(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const auto& ids = EditPropertyIds(&fixture.Store());
    for (auto _ : state) {
        std::unique_ptr<ContactItem> item = fixture.Store().GetItem(fixture.Oid());
        std::vector<PropertyValue> values;
        item->GetProps(ids, values);
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_OpenEditorBaseline)->Unit(benchmark::kMillisecond);

template<typename Picker>
void BM_PickerFill(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    SmartListControl list(fixture.Handle(), u"selectlist");
    EditContactDialog editor(fixture.Handle(), nullptr, &fixture.Rows());
    EditControl* target = editor.RowFor(ContactProperty::HomeCity);
    Picker picker(&fixture.Rows());
    for (auto _ : state) {
        list.RemoveAllItems();
        picker.Fill(list, *target);
        benchmark::DoNotOptimize(list.GetItemCount());
    }
}
BENCHMARK(BM_PickerFill<CityAutocompleteAction>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerFill<CompanyAutocompleteAction>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerFill<CategoryAutocompleteAction>)->Unit(benchmark::kMillisecond);

// One pass reading one field of every row, and one collation sort of the
// distinct values: the plain work of the city and company pickers.
void BM_PickerFillBaseline(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    std::vector<std::u16string> distinct;
    for (int i = 0; i < DistinctValues; ++i)
        distinct.push_back(Text("City ", i));
    for (auto _ : state) {
        size_t length = 0;
        {
            SmartListControl::RowLock lock(fixture.Rows());
            for (IListItem* row : fixture.Rows().AllItems())
                length += static_cast<ContactListItem*>(row)->city.size();
        }
        std::vector<std::u16string> sorted = distinct;
        std::sort(sorted.begin(), sorted.end(), [](const std::u16string& a, const std::u16string& b) { return CompareNames(a, b) < 0; });
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_PickerFillBaseline)->Unit(benchmark::kMillisecond);

// The same for the category picker, whose rows each hold several values: the
// pass cuts every row's categories at the commas and trims the pieces, as the
// picker does, and the sort orders the distinct categories.
void BM_PickerFillCategoryBaseline(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    std::vector<std::u16string> distinct;
    for (int i = 0; i < DistinctValues; ++i)
        distinct.push_back(Text("Category ", i));
    for (auto _ : state) {
        size_t length = 0;
        {
            SmartListControl::RowLock lock(fixture.Rows());
            std::u16string_view pieces[8];
            for (IListItem* row : fixture.Rows().AllItems()) {
                const size_t count = SplitStringViews(static_cast<ContactListItem*>(row)->categories, u",", pieces, std::size(pieces));
                for (size_t i = 0; i < std::min(count, std::size(pieces)); ++i)
                    length += TrimWhiteSpace(pieces[i]).size();
            }
        }
        std::vector<std::u16string> sorted = distinct;
        std::sort(sorted.begin(), sorted.end(), [](const std::u16string& a, const std::u16string& b) { return CompareNames(a, b) < 0; });
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_PickerFillCategoryBaseline)->Unit(benchmark::kMillisecond);

void BM_AddNumberDialog(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state) {
        AddContactDialog dialog(fixture.Handle(), u"0612345678", &fixture.Rows());
        benchmark::DoNotOptimize(dialog.ContactList());
    }
}
BENCHMARK(BM_AddNumberDialog)->Unit(benchmark::kMillisecond);

// Copying the row pointers with a reference on each, and giving them back.
void BM_AddNumberDialogBaseline(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state) {
        std::vector<IListItem*> copy;
        {
            SmartListControl::RowLock lock(fixture.Rows());
            copy = fixture.Rows().AllItems();
        }
        for (IListItem* row : copy)
            row->AddReference();
        for (IListItem* row : copy)
            row->DropReference();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_AddNumberDialogBaseline)->Unit(benchmark::kMillisecond);

}
}
