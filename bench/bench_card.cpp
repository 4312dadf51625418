// Showing a contact on the card, on a 480x640 screen: SetContact of a
// contact with a 640x480 JPEG picture and 10 phone numbers (texts, picture
// read from the store and scaled into its box, the button rows rebuilt)
// against decoding that picture into the same box alone; and SetContact of
// the same contact without a picture (the rows and one store look-up).
// Goals: the ratio (with picture / decoding alone) at most 1.2; without a
// picture within 1 ms.

#include "BenchScreen.h"
#include "app/DefaultSettingProvider.h"
#include "contacts/ContactListItem.h"
#include "contacts/ContactPicture.h"
#include "contacts/PoomApplication.h"
#include "graphics/Image.h"
#include "platform/contacts/ContactStore.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Screen.h"
#include "platform/window/Display.h"
#include "screens/ContactDetailPanel.h"
#include "support/PictureFixtures.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/PictureControl.h"
#include "toolkit/Window.h"
#include "toolkit/list/SmartListControl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel {
namespace {

// Builds one window with a contact card and two stored contacts that differ in nothing but the
// picture, then times three things on them: loading the picture alone, showing the contact that
// has it, and showing the one that hasn't. The fixture is made on first use and shared by all
// three. The loading benchmark leaves its time in a global that the next one divides by, so it has
// to run first for the ratio to appear.
constexpr int PhotoWidth = 640;
constexpr int PhotoHeight = 480;
constexpr int PhoneCount = 10;

// The card pointer stays null until BuildUi has run, so the fixture reads it after Create.
class CardWindow : public Window {
public:
    CardWindow() : Window(u"contact") { }
    void BuildUi() override { card = Add<ContactDetailPanel>(Handle(), u"contactdetail"); }
    ContactDetailPanel* card { nullptr };
};

// A headless 480x640 screen with the built-in settings, the shown card and
// two stored contacts of 10 numbers each, one with the photo.
class Fixture {
public:
    Fixture()
    {
        // The order of the steps matters: the folder is named before the folders are reset and the
        // store is started, the display is up before the window is created, and the store and the
        // row list both exist before AddContact uses them.
        m_folder = bench::MakeProgramFolder("card");
        ResetFoldersForTests();
        bench::StartHeadlessScreen(m_provider);
        m_window = new CardWindow();
        m_window->Create(u"");
        StartPoom(m_window->Handle());
        store = GetPoomApplication();
        m_rows = std::make_unique<SmartListControl>(m_window->Handle(), u"contactlist");
        withPicture = AddContact(true);
        withoutPicture = AddContact(false);
        card = m_window->card;
        card->SetVisible(true);
    }
    ~Fixture()
    {
        // The window is deleted here only while its handle still leads to this object.
        if (FindWindowObject(m_window->Handle()) == m_window)
            delete m_window;
        // The rows and this reference to the store go while the display is still running; the
        // folder is removed last.
        m_rows.reset();
        store.reset();
        StopDisplay();
        std::filesystem::remove_all(m_folder);
    }

    // Stores a contact and makes the list row that describes it, with the same ten numbers in
    // both. SetContact takes the row, while the picture is looked up in the store by the row's
    // oid.
    ContactListItem* AddContact(bool picture)
    {
        auto item = store->CreateItem();
        std::vector<PropertyValue> values { PropertyValue::Text(ContactProperty::FileAs, u"Doe, John") };
        auto* row = new ContactListItem(m_rows.get());
        static constexpr uint32_t Properties[] = { ContactProperty::MobilePhone, ContactProperty::HomePhone,
            ContactProperty::BusinessPhone, ContactProperty::Home2Phone, ContactProperty::Business2Phone,
            ContactProperty::CarPhone, ContactProperty::Pager, ContactProperty::RadioPhone,
            ContactProperty::AssistantPhone, ContactProperty::CompanyPhone };
        for (int i = 0; i < PhoneCount; ++i) {
            // One digit is appended, so i = 3 gives "+15550003". PhoneCount can't exceed 10
            // without more entries in Properties and another way to form the last digit.
            const std::u16string number = u"+1555000" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            values.push_back(PropertyValue::Text(Properties[i], number));
            row->phones.push_back({ number, Properties[i] });
        }
        item->SetProps(values);
        item->Save();
        if (picture) {
            const std::string photo = test::MakeGrainyPhotoJpeg(PhotoWidth, PhotoHeight);
            // The picture is written through a stream once the item has been saved, then committed
            // and saved again.
            auto stream = item->OpenProperty(ContactProperty::Picture, ContactItem::StreamAccess::ReadWrite);
            stream->Write(photo.data(), photo.size());
            stream->Commit();
            item->Save();
        }
        row->oid = item->Oid();
        row->firstLine = row->detailHeader = u"Doe, John";
        row->detailLines = u"Somewhere\nElse";
        row->email1 = u"john@example.com";
        m_rows->AddItem(row);
        return row;
    }

    std::shared_ptr<ContactStore> store;
    ContactDetailPanel* card { nullptr };
    ContactListItem* withPicture { nullptr };
    ContactListItem* withoutPicture { nullptr };

private:
    std::string m_folder;
    // A member because the settings store is given its address when the screen starts, so it must
    // outlive that call.
    DefaultSettingProvider m_provider;
    CardWindow* m_window { nullptr };
    std::unique_ptr<SmartListControl> m_rows;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// Nanoseconds per load from the latest run of BM_CardPictureDecodeAlone, or 0 if it hasn't run.
// The library may call a benchmark several times with growing iteration counts; each call
// overwrites the value.
double g_decodeNanoseconds = 0;

// Times the whole loop with its own clock, because the benchmark needs the figure itself to
// compute a ratio or a counter. 2,000,000 ns over 500 iterations give 4000.
template<typename Work>
double NanosecondsPerIteration(benchmark::State& state, Work work)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        work();
    const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return elapsed / static_cast<double>(state.iterations());
}

void BM_CardPictureDecodeAlone(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    // The size is taken from the card's own picture control, so the baseline scales into the same
    // box as SetContact does.
    const int width = fixture.card->Picture()->Bounds().Width();
    const int height = fixture.card->Picture()->GetImageHeight();
    g_decodeNanoseconds = NanosecondsPerIteration(state, [&] {
        // The image is freed at the end of each iteration, so its release is part of the measured
        // time.
        std::unique_ptr<Image> image = LoadContactPicture(fixture.store.get(), fixture.withPicture->oid, width, height);
        benchmark::DoNotOptimize(image.get());
    });
    state.counters["box_w"] = width;
    state.counters["box_h"] = height;
}
BENCHMARK(BM_CardPictureDecodeAlone)->Unit(benchmark::kMicrosecond);

void BM_CardSetContactWithPictureAndTenPhones(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const double nanoseconds = NanosecondsPerIteration(state, [&] {
        fixture.card->SetContact(fixture.withPicture);
        benchmark::DoNotOptimize(fixture.card->Picture()->GetImage());
    });
    // Without a picture the run would have skipped the costly part, and its ratio would look
    // better than it is.
    if (!fixture.card->Picture()->GetImage())
        state.SkipWithError("no picture shown");
    // Left out when the baseline hasn't run, for example when a filter selects this benchmark
    // alone. 5,500,000 ns against 5,000,000 gives 1.1, within the goal of 1.2.
    if (g_decodeNanoseconds > 0)
        state.counters["ratio"] = nanoseconds / g_decodeNanoseconds;
}
BENCHMARK(BM_CardSetContactWithPictureAndTenPhones)->Unit(benchmark::kMicrosecond);

void BM_CardSetContactRowsAlone(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const double nanoseconds = NanosecondsPerIteration(state, [&] { fixture.card->SetContact(fixture.withoutPicture); });
    // The goal is set in milliseconds while the benchmark reports microseconds: 800,000 ns becomes
    // 0.8 here.
    state.counters["ms"] = nanoseconds / 1e6;
}
BENCHMARK(BM_CardSetContactRowsAlone)->Unit(benchmark::kMicrosecond);

}
}
