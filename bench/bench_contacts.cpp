// The contact model's hot paths on 10,000 generated contacts, each against a
// plain baseline of the same work:
// - the start-up read (the loaders' reduced property list, one read per
//   contact) against one plain SQLite scan of the same rows;
// - writing and reading back the contact cache against writing and reading
//   the same bytes;
// - matching a number against every contact's phones (time per look-up)
//   against a plain substring scan of ready-made keys.
// The ratio is the first time divided by its baseline's.

#include "BenchContacts.h"
#include "contacts/ContactCache.h"
#include "contacts/ContactGenerator.h"
#include "contacts/ContactListItem.h"
#include "contacts/ContactLoader.h"
#include "contacts/PhoneRules.h"
#include "platform/contacts/ContactStore.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/FileSystem.h"
#include "support/BuiltInContactFormats.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nimbrel;

constexpr int ContactCount = 10000;

using test::BuiltInFormats;

// A program folder with a store of generated contacts, made once.
class Fixture {
public:
    Fixture()
    {
        char pattern[] = "/tmp/nimbrel-bench-contacts-XXXXXX";
        m_folder = mkdtemp(pattern);
        setenv("NIMBREL_HOME", m_folder.c_str(), 1);
        m_store = ContactStore::Open(m_folder + "/contacts.db");
        bench::StoreGeneratedContacts(*m_store, ContactCount, 42);
        m_loader = std::make_unique<ContactLoader>(m_store, BuiltInFormats());
        auto contacts = m_store->GetContacts();
        for (int i = 1; i <= contacts->Count(); ++i)
            m_rows.push_back(ContactListItem::FromCollection(nullptr, *contacts, i, *m_loader));
    }
    ~Fixture()
    {
        m_rows.clear();
        m_loader.reset();
        m_store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    ContactStore& Store() { return *m_store; }
    const ContactLoader& Loader() { return *m_loader; }
    const std::vector<std::unique_ptr<ContactListItem>>& Rows() { return m_rows; }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::shared_ptr<ContactStore> m_store;
    std::unique_ptr<ContactLoader> m_loader;
    std::vector<std::unique_ptr<ContactListItem>> m_rows;
};

Fixture& Contacts()
{
    static Fixture fixture;
    return fixture;
}

void BM_StartUpReadReducedList(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    const std::vector<uint32_t>& ids = fixture.Loader().FetchList().Ids();
    std::vector<PropertyValue> values;
    for (auto _ : state) {
        auto contacts = fixture.Store().GetContacts();
        size_t texts = 0;
        for (int i = 1; i <= contacts->Count(); ++i) {
            contacts->GetProps(i, ids, values);
            texts += values.size();
        }
        benchmark::DoNotOptimize(texts);
    }
    state.SetItemsProcessed(state.iterations() * ContactCount);
}
BENCHMARK(BM_StartUpReadReducedList)->Unit(benchmark::kMillisecond);

// The same reads, and the rows built from them with the formats.
void BM_StartUpReadIntoRows(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    for (auto _ : state) {
        auto contacts = fixture.Store().GetContacts();
        int confirmed = 0;
        for (int i = 1; i <= contacts->Count(); ++i)
            confirmed += ContactListItem::FromCollection(nullptr, *contacts, i, fixture.Loader())->confirmed;
        benchmark::DoNotOptimize(confirmed);
    }
    state.SetItemsProcessed(state.iterations() * ContactCount);
}
BENCHMARK(BM_StartUpReadIntoRows)->Unit(benchmark::kMillisecond);

// Baseline: one statement over every stored value, each text taken as UTF-16.
void BM_PlainSqliteScan(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    sqlite3* database = nullptr;
    sqlite3_open_v2((fixture.Folder() + "/contacts.db").c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* scan = nullptr;
    sqlite3_prepare_v2(database, "SELECT oid, propid, text, num FROM prop ORDER BY oid", -1, &scan, nullptr);
    for (auto _ : state) {
        size_t units = 0;
        while (sqlite3_step(scan) == SQLITE_ROW) {
            auto* text = static_cast<const char16_t*>(sqlite3_column_text16(scan, 2));
            if (text)
                units += std::u16string(text, static_cast<size_t>(sqlite3_column_bytes16(scan, 2)) / 2).size();
            units += static_cast<size_t>(sqlite3_column_int64(scan, 0) + sqlite3_column_int64(scan, 1) + sqlite3_column_int64(scan, 3)) & 1;
        }
        sqlite3_reset(scan);
        benchmark::DoNotOptimize(units);
    }
    sqlite3_finalize(scan);
    sqlite3_close(database);
    state.SetItemsProcessed(state.iterations() * ContactCount);
}
BENCHMARK(BM_PlainSqliteScan)->Unit(benchmark::kMillisecond);

void BM_CacheWriteAndRead(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    for (auto _ : state) {
        ContactCacheWriter writer;
        for (const auto& row : fixture.Rows())
            if (row->confirmed)
                row->WriteCacheRecord(writer);
        writer.Commit();
        ContactCacheReader reader;
        size_t read = 0;
        while (reader.IsCurrentVersion() && reader.HasMore())
            read += ContactListItem::FromCacheRecord(nullptr, reader)->confirmed;
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * ContactCount);
}
BENCHMARK(BM_CacheWriteAndRead)->Unit(benchmark::kMillisecond);

// Baseline: the same bytes written the same safe way and read back whole.
void BM_CacheSameBytesBaseline(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    ContactCacheWriter writer;
    for (const auto& row : fixture.Rows())
        if (row->confirmed)
            row->WriteCacheRecord(writer);
    writer.Commit();
    const std::string bytes = *ReadWholeFile(ProgramFolder() + u"\\contact.cache.txt");
    const std::u16string path = ProgramFolder() + u"\\baseline.txt";
    for (auto _ : state) {
        AtomicFileWriter file(path);
        file.Write(bytes);
        file.Commit();
        benchmark::DoNotOptimize(ReadWholeFile(path));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_CacheSameBytesBaseline)->Unit(benchmark::kMillisecond);

// One look-up of a number no contact has, so every phone is tested.
void BM_MatchNumberAgainstAllPhones(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    size_t phones = 0;
    for (const auto& row : fixture.Rows())
        phones += row->phones.size();
    for (auto _ : state) {
        int matches = 0;
        for (const auto& row : fixture.Rows())
            matches += row->MatchesPhoneNumber(u"+44 20 7946 0000");
        benchmark::DoNotOptimize(matches);
    }
    state.counters["phones"] = static_cast<double>(phones);
}
BENCHMARK(BM_MatchNumberAgainstAllPhones)->Unit(benchmark::kMicrosecond);

// Baseline: a substring search over the same numbers' keys, made beforehand.
void BM_MatchPlainKeyScan(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    std::vector<std::u16string> keys;
    for (const auto& row : fixture.Rows())
        for (const PhoneEntry& phone : row->phones)
            keys.push_back(MakePhoneMatchKey(phone.number));
    const std::u16string query = MakePhoneMatchKey(u"+44 20 7946 0000");
    for (auto _ : state) {
        int matches = 0;
        for (const std::u16string& key : keys)
            matches += key.find(query) != std::u16string::npos || query.find(key) != std::u16string::npos;
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_MatchPlainKeyScan)->Unit(benchmark::kMicrosecond);

}
