/*
 * Carries out one command of the contacts command line: it adds, changes, prints, deletes, imports
 * and generates contacts in the store, and writes or prints the contact cache file. Run picks a
 * handler from a table, checks the number of words and opens the store before the call; fields and
 * cache-read work without the store. Add, Set, Import and Generate save through Write, while
 * Match, Row and WriteCache work on the rows of StartUpRows. The result of a handler is the exit
 * code; errors go to stderr, but the import's reports on single records go to standard output.
 */
#include "ContactsTool.h"
#include "ToolExit.h"

#include "app/DefaultSettingProvider.h"
#include "contacts/ContactCache.h"
#include "contacts/ContactFields.h"
#include "contacts/ContactGenerator.h"
#include "contacts/ContactImport.h"
#include "contacts/ContactListItem.h"
#include "contacts/ContactLoader.h"
#include "contacts/ContactPicture.h"
#include "contacts/FieldFormat.h"
#include "contacts/PhoneRules.h"
#include "core/TextFormat.h"
#include "core/TextRoutines.h"
#include "platform/contacts/ContactStore.h"
#include "platform/files/FileSystem.h"
#include "platform/files/FileTime.h"
#include "platform/imaging/Imaging.h"
#include "platform/files/TextEncoding.h"
#include "platform/storage/SqliteConnection.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace nimbrel::tool {

namespace {

namespace P = ContactProperty;

// 64 MiB, or 67108864 bytes. The import holds the whole file in memory, so this also bounds that
// buffer; the message in Import repeats the figure.
constexpr size_t MaxImportFileBytes = 64u << 20;

// Repeats facts kept elsewhere: the command words and argument lists of the table in Run, the
// picture limit and the import's exit codes. A change there has to be made here too.
const char* const Usage =
    "usage: contacts [--home DIR] COMMAND\n"
    "  add FIELD=VALUE ...        adds a contact, prints its id\n"
    "  set ID FIELD=VALUE ...     changes a contact (an empty value removes the field;\n"
    "                             picture=FILE must be a picture of at most 8 MiB)\n"
    "  get ID FIELD ...           prints FIELD=VALUE for each field (control characters and \\ escaped)\n"
    "  delete ID                  deletes a contact\n"
    "  list                       id, file-as and TYPEKEY:NUMBER of every contact\n"
    "  import FILE                reads a vCard (.vcf) or CSV file (header row of field names);\n"
    "                             exits 1 when nothing was imported, 2 when some cards\n"
    "                             or rows were skipped\n"
    "  generate N [--seed S]      adds N sample contacts\n"
    "  format ID 'FORMAT'         expands a field format for a contact\n"
    "  match NUMBER               the ids of the contacts that own a number\n"
    "  row ID                     the contact's list record\n"
    "  cache                      writes the contact cache file\n"
    "  cache-read                 prints the records of the contact cache file\n"
    "  fields                     lists the field names\n"
    "The store is \"contacts.db\" in the program folder (--home, else NIMBREL_HOME).\n";

// Written by length rather than as a C string, so a zero character inside a value does not cut the
// output short.
void Print(std::u16string_view text)
{
    std::string bytes = ToUtf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void PrintLine(std::u16string_view text)
{
    Print(text);
    std::fputc('\n', stdout);
}

// Returns the exit code so that a handler can print and leave in one statement. ContactOf and
// StorePictures ignore it and report the failure through their own results.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "contacts: %s\n", message.c_str());
    return ExitFailed;
}

// A command line that does not fit the usage: says what is wrong.
int UsageFail(const std::string& message)
{
    std::fprintf(stderr, "contacts: %s\n", message.c_str());
    return ExitUsage;
}

// A message quoting a file on one line of the terminal: control characters
// (also the 8-bit ones, which some terminals obey) are written as \xNN.
std::string Printable(std::string_view text)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // 0x100 lies outside the range of a byte and stands for "nothing to escape"; 0 could not,
        // because a zero byte is itself a control character.
        unsigned control = 0x100;
        if (c < 0x20 || c == 0x7F)
            control = c;
        else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            control = static_cast<unsigned char>(text[++i]);
        // An 8-bit control takes two bytes in UTF-8 and gives one escape: C2 9B becomes \x9B, its
        // second byte already consumed above. Other multi-byte characters are copied unchanged,
        // byte by byte.
        if (control == 0x100) {
            shown.push_back(text[i]);
            continue;
        }
        // An escape is four characters and the terminator, so eight bytes are enough.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", control);
        shown += escaped;
    }
    return shown;
}

// Takes the "picture=FILE" assignments out (their files go to `files`); a
// "picture=" without a file stays, and removes the picture.
std::vector<std::string> TakePictureFiles(const std::vector<std::string>& assignments, std::vector<std::string>& files)
{
    std::vector<std::string> rest;
    for (const std::string& assignment : assignments) {
        // The prefix is 8 characters long: "picture=a.png" yields the file "a.png", while a bare
        // "picture=" is exactly 8 long and goes to the rest.
        if (assignment.starts_with("picture=") && assignment.size() > 8)
            files.push_back(assignment.substr(8));
        else
            rest.push_back(assignment);
    }
    return rest;
}

std::optional<ContactOid> ParseOid(const std::string& text)
{
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number: "12x" stops early, and an empty text or "-1" is an error.
    // The range is checked on the 64-bit value before the cast, so a huge number cannot be
    // narrowed into the id of another contact.
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value >= NoContactOid)
        return std::nullopt;
    return static_cast<ContactOid>(value);
}

// Serves one command line. Handlers other than Fields and ReadCache use m_store without checking
// it, so OpenStore has to succeed before they are called.
class Tool {
public:
    int Run(const std::vector<std::string>& arguments);

private:
    bool OpenStore();
    // Built on first use and kept, so commands that need no display formats do not load the
    // settings. The reference stays good as long as the Tool does.
    const ContactLoader& Loader();
    // The contact of an id argument, or a printed error.
    std::unique_ptr<ContactItem> ContactOf(const std::string& argument);
    // The two flags tell a value that was not given from one given as empty or false; what was not
    // given is left as the contact has it.
    bool Write(ContactItem& item, const ImportedContact& contact, bool pictureGiven, bool favoriteGiven);
    // Every contact as the start-up read builds it, by ascending id.
    std::vector<std::unique_ptr<ContactListItem>> StartUpRows();
    void PrintRecord(const ContactListItem& row);

    int Add(const std::vector<std::string>& assignments);
    int Set(const std::string& id, const std::vector<std::string>& assignments);
    int Get(const std::string& id, const std::vector<std::string>& fields);
    // Stores the picture files named by "picture=FILE" with the program's
    // checks; "picture=" (no file) stays with the other assignments.
    bool StorePictures(ContactItem& item, const std::vector<std::string>& pictureFiles);
    int Delete(const std::string& id);
    int List();
    int Import(const std::string& path);
    int Generate(const std::vector<std::string>& arguments);
    int Format(const std::string& id, const std::string& format);
    int Match(const std::string& number);
    int Row(const std::string& id);
    int WriteCache();
    int ReadCache();
    int Fields();

    // Empty until OpenStore has succeeded; the loader is handed the same store.
    std::shared_ptr<ContactStore> m_store;
    std::unique_ptr<ContactLoader> m_loader;
    // The settings store gets the address of this object in Loader, so it is a member rather than
    // a local variable there.
    DefaultSettingProvider m_defaults;
};

bool Tool::OpenStore()
{
    m_store = ProgramContactStore();
    if (!m_store) {
        std::fprintf(stderr, "contacts: %s\n", storage::CannotOpenStore({}, MapPath(ProgramFolder() + u"\\contacts.db")).c_str());
        return false;
    }
    return true;
}

const ContactLoader& Tool::Loader()
{
    if (!m_loader) {
        SettingsStore& settings = GetSettingsStore();
        // The settings have to be loaded before the formats are taken from them on the next line.
        settings.Load(&m_defaults, DefaultThemeFile);
        m_loader = std::make_unique<ContactLoader>(m_store, ContactFormats::FromSettings(settings, GetUserSettings()));
    }
    return *m_loader;
}

std::unique_ptr<ContactItem> Tool::ContactOf(const std::string& argument)
{
    std::optional<ContactOid> oid = ParseOid(argument);
    // A text that is no id and an id without a contact end in the same message. A null result
    // means that the message is already printed, so callers only return 1.
    std::unique_ptr<ContactItem> item = oid ? m_store->GetItem(*oid) : nullptr;
    if (!item)
        Fail("no contact with the id '" + argument + "'");
    return item;
}

// Applies the properties first, then the picture, and saves last; a failure on the way returns
// false before Save is reached.
bool Tool::Write(ContactItem& item, const ImportedContact& contact, bool pictureGiven, bool favoriteGiven)
{
    std::vector<PropertyValue> values = contact.values;
    if (favoriteGiven) {
        // The favourite flag has no fixed property id: the store is asked for it, and 0 means
        // there is none, which fails the whole write.
        uint32_t favorite = ResolveFavoritePropertyId(*m_store);
        if (!favorite)
            return false;
        values.push_back(PropertyValue::Flag(favorite, contact.favorite));
    }
    if (!item.SetProps(values))
        return false;
    if (pictureGiven) {
        auto stream = item.OpenProperty(P::Picture, ContactItem::StreamAccess::ReadWrite);
        // Cutting the stream to 0 first keeps the tail of a longer old picture from surviving
        // behind a shorter new one. With no bytes to write the stream stays empty, which Get
        // prints as "none".
        if (!stream || !stream->SetSize(0) || !stream->Write(contact.picture.data(), contact.picture.size()) || !stream->Commit())
            return false;
    }
    return item.Save();
}

int Tool::Add(const std::vector<std::string>& allAssignments)
{
    std::vector<std::string> pictureFiles;
    const std::vector<std::string> assignments = TakePictureFiles(allAssignments, pictureFiles);
    ImportedContact contact;
    bool pictureGiven = false;
    std::string error;
    if (!ParseContactAssignments(assignments, contact, pictureGiven, error))
        return UsageFail(error);
    // A favourite flag counts here only when it is true, and a picture counts whether it was
    // parsed or named as a file.
    if (contact.values.empty() && !pictureGiven && !contact.favorite && pictureFiles.empty())
        return UsageFail("add needs at least one FIELD=VALUE");
    auto item = m_store->CreateItem();
    // The favourite value is also passed as "given", so a new contact gets the property only when
    // the flag is true.
    if (!Write(*item, contact, pictureGiven, contact.favorite))
        return Fail("the store refused the contact");
    if (!StorePictures(*item, pictureFiles))
        return 1;
    // Printed last, so a script that reads an id knows the contact and its pictures were stored.
    std::printf("%u\n", item->Oid());
    return 0;
}

int Tool::Set(const std::string& id, const std::vector<std::string>& allAssignments)
{
    std::vector<std::string> pictureFiles;
    const std::vector<std::string> assignments = TakePictureFiles(allAssignments, pictureFiles);
    ImportedContact contact;
    bool pictureGiven = false;
    std::string error;
    // Parsed before the contact is looked up, so a malformed assignment gives the usage code even
    // when the id does not exist.
    if (!ParseContactAssignments(assignments, contact, pictureGiven, error))
        return UsageFail(error);
    auto item = ContactOf(id);
    if (!item)
        return 1;
    // The parsed flag is false both for "favorite=0" and for no mention at all, so the words
    // themselves are searched. Without this, clearing the flag could not be told from leaving it
    // alone.
    bool favoriteGiven = std::any_of(assignments.begin(), assignments.end(), [](const std::string& a) { return a.starts_with("favorite="); });
    // With picture files alone, as in "set 5 picture=a.png", there is nothing for Write to do and
    // StorePictures handles the change.
    if (!(assignments.empty() && !pictureFiles.empty()) && !Write(*item, contact, pictureGiven, favoriteGiven))
        return Fail("the store refused the change");
    if (!StorePictures(*item, pictureFiles))
        return 1;
    return 0;
}

// Stops at the first file that fails and prints the reason itself, so the callers only turn false
// into exit code 1. Files handled before it are not undone.
bool Tool::StorePictures(ContactItem& item, const std::vector<std::string>& pictureFiles)
{
    for (const std::string& file : pictureFiles) {
        std::error_code failure;
        // A relative name is completed from the current folder before it is converted to the
        // program's path form. The error code variant avoids an exception, and its failure is
        // reported as an unreadable file.
        const std::filesystem::path path = std::filesystem::absolute(file, failure);
        const PictureStoreResult result = failure ? PictureStoreResult::Unreadable
                                                  : StoreContactPicture(item, FromLinuxPath(path.string()));
        switch (result) {
        case PictureStoreResult::Stored:
            break;
        case PictureStoreResult::TooLarge:
            Fail("the picture '" + file + "' is larger than 8 MiB");
            return false;
        case PictureStoreResult::NotAPicture:
            Fail("'" + file + "' is not a picture");
            return false;
        case PictureStoreResult::Unreadable:
            Fail("cannot read the picture '" + file + "' (it must be a regular file)");
            return false;
        // Covers the results not listed above, so a value added to the enumeration is treated as a
        // refusal and not as success.
        default:
            Fail("the store refused the picture '" + file + "'");
            return false;
        }
    }
    return true;
}

// Prints each field as soon as it is read, so an unknown name later in the list ends with the
// usage code after the earlier lines have been printed.
int Tool::Get(const std::string& id, const std::vector<std::string>& fields)
{
    auto item = ContactOf(id);
    if (!item)
        return 1;
    for (const std::string& field : fields) {
        const std::u16string name = FromUtf8(field);
        std::u16string value;
        if (name == u"favorite") {
            const uint32_t favorite = ResolveFavoritePropertyId(*m_store);
            std::vector<PropertyValue> values;
            // Gives "1" only when the store knows the property, the read succeeds and the number
            // is not zero; every other case prints "0".
            value = favorite && item->GetProps({ &favorite, 1 }, values) && values.front().NumberOrZero() ? u"1" : u"0";
        } else if (name == u"picture") {
            auto stream = item->OpenProperty(P::Picture, ContactItem::StreamAccess::Read);
            value = u"none";
            if (stream && stream->Size() > 0) {
                // Bytes that cannot be decoded still show their size, with zero dimensions: 51200
                // such bytes print as "51200 0x0".
                std::unique_ptr<Picture> picture = Picture::FromBuffer(stream->Bytes());
                const int width = picture ? picture->Info().width : 0;
                const int height = picture ? picture->Info().height : 0;
                value = FormatText(u"%i %ix%i", { static_cast<int64_t>(stream->Size()), static_cast<int64_t>(width), static_cast<int64_t>(height) });
            }
        } else if (std::optional<uint32_t> property = FindContactField(name); property && *property) {
            std::vector<PropertyValue> values;
            // A failed read is an error, unlike a field the contact does not have, which prints as
            // an empty value.
            if (!item->GetProps({ &*property, 1 }, values) || values.empty())
                return Fail("cannot read contact " + id);
            const PropertyValue& found = values.front();
            // Dates are printed as year-month-day without the time, for example 1980-05-09; a
            // missing or unconvertible date leaves the value empty.
            if (TypeOfProperty(*property) == PropertyType::FileTime) {
                if (found.IsFound() && std::holds_alternative<FileTime>(found.value)) {
                    if (std::optional<SystemTime> date = FileTimeToSystemTime(std::get<FileTime>(found.value))) {
                        char text[16];
                        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year, date->month, date->day);
                        value = FromUtf8(text);
                    }
                }
            } else {
                value = found.TextOrEmpty();
            }
        } else {
            return UsageFail("unknown field '" + field + "' (see: contacts fields)");
        }
        PrintLine(FromUtf8(field) + u"=" + EscapeControlCharacters(value));
    }
    return 0;
}

int Tool::Delete(const std::string& id)
{
    auto item = ContactOf(id);
    if (!item)
        return 1;
    if (!item->Delete())
        return Fail("the store refused to delete " + id);
    return 0;
}

int Tool::List()
{
    auto contacts = m_store->GetContacts();
    if (!contacts)
        return Fail("cannot read the contacts");
    // The order of the ids fixes the positions used below: 0 is the id, 1 the file-as name, and 2
    // + k the phone number of PhoneKinds[k]. New ids belong at the end, or those indexes must
    // move.
    std::vector<uint32_t> ids = { P::ObjectId, P::FileAs };
    for (const PhoneKind& kind : PhoneKinds)
        ids.push_back(kind.propertyId);
    std::vector<PropertyValue> values;
    // The collection counts from 1, so the last index is Count() itself. A contact whose
    // properties cannot be read is left out of the list.
    for (int i = 1; i <= contacts->Count(); ++i) {
        if (!contacts->GetProps(i, ids, values))
            continue;
        std::u16string line = FormatText(u"%i\t%s", { static_cast<int64_t>(values[0].NumberOrZero()), EscapeControlCharacters(values[1].TextOrEmpty()) });
        for (size_t k = 0; k < PhoneKinds.size(); ++k)
            if (values[2 + k].IsPresentText())
                line += FormatText(u"\t%s:%s", { PhoneKinds[k].typeKey, EscapeControlCharacters(values[2 + k].TextOrEmpty()) });
        PrintLine(line);
    }
    return 0;
}

int Tool::Import(const std::string& path)
{
    std::optional<std::string> bytes = ReadWholeFile(FromLinuxPath(path), MaxImportFileBytes);
    if (!bytes)
        return Fail("cannot read '" + path + "' (or it is larger than 64 MiB)");
    std::string lower = path;
    // The character is taken as unsigned because std::tolower is undefined for negative values
    // other than EOF. "LIST.CSV" is thus read as CSV, and a file with any other ending as vCard.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    bool isCsv = lower.ends_with(".csv");
    size_t imported = 0;
    size_t skipped = 0;
    // Each line as soon as the reader or the store has the answer, so a file of
    // a million bad cards never holds a million messages.
    auto report = [isCsv](const ImportProblem& problem, bool skip) {
        std::string line;
        if (problem.record == 0)
            line = "line " + std::to_string(problem.line) + ": " + problem.reason;
        else
            line = (isCsv ? "row " : "card ") + std::to_string(problem.record) + " (line " + std::to_string(problem.line)
                + (problem.label.empty() ? "" : ", \"" + problem.label + "\"") + ")" + (skip ? " skipped: " : ": ") + problem.reason;
        // The label and reason may quote the file, so the line is escaped before it reaches the
        // terminal.
        std::printf("%s\n", Printable(line).c_str());
    };
    ImportSink sink;
    // Each contact goes to the store as soon as it is read.
    sink.contact = [&](ImportedContact&& contact) {
        bool withPicture = false;
        if (!contact.picture.empty()) {
            // The picture is checked before the contact is written. One that is too large or
            // unreadable is reported and dropped, and the contact itself is still imported and
            // counted as such.
            PictureStoreResult picture = CheckContactPicture(contact.picture);
            withPicture = picture == PictureStoreResult::Stored;
            if (!withPicture)
                report({ contact.record, contact.line,
                           picture == PictureStoreResult::TooLarge ? "PHOTO left out: larger than 8 MiB, the most the store holds"
                                                                   : "PHOTO left out: not a picture the program can show",
                           contact.label },
                    false);
        }
        auto item = m_store->CreateItem();
        if (Write(*item, contact, withPicture, contact.favorite)) {
            ++imported;
        } else {
            ++skipped;
            report({ contact.record, contact.line, "the store could not write it", contact.label }, true);
        }
    };
    sink.skipped = [&](ImportProblem&& problem) {
        // Adds 1 for a card or row and 0 for a problem with record 0, which is reported without
        // counting as a skipped record.
        skipped += problem.record != 0;
        report(problem, true);
    };
    // Warnings are printed but leave both counters alone, so they do not affect the exit code.
    sink.warning = [&](ImportProblem&& warning) { report(warning, false); };
    if (isCsv)
        ReadContactCsv(*bytes, sink);
    else
        ReadVCards(*bytes, sink);
    std::printf("%zu imported, %zu skipped\n", imported, skipped);
    // Nothing in is a failure; some in and some left out is told apart from both.
    if (imported == 0)
        return 1;
    // Five imported and one skipped gives 2, five and none gives 0. Here 2 means a partial import,
    // although ExitUsage has the same value.
    return skipped ? 2 : 0;
}

int Tool::Generate(const std::vector<std::string>& arguments)
{
    auto parse = [](const std::string& text, uint64_t& value) {
        // The number must use up the whole text, so "10x" is refused. The test for an empty text
        // is needed because there the end pointer equals the start and would look like a full
        // match.
        return std::from_chars(text.data(), text.data() + text.size(), value).ptr == text.data() + text.size() && !text.empty();
    };
    uint64_t count = 0;
    // Without --seed the generator starts from 1 on every run.
    uint64_t seed = 1;
    // The word count is tested first, so arguments[2] is read only when there are three words;
    // "generate 5 --seed" has two and is refused.
    bool good = (arguments.size() == 1 || (arguments.size() == 3 && arguments[1] == "--seed")) && parse(arguments[0], count)
        && (arguments.size() == 1 || parse(arguments[2], seed));
    if (!good || count > 1000000)
        return UsageFail("generate N [--seed S], N up to 1000000");
    ContactGenerator generator(seed);
    for (uint64_t i = 0; i < count; ++i) {
        auto item = m_store->CreateItem();
        // Favourite is passed as given for every sample, so the flag is stored when false as well
        // as when true. A refusal ends the loop, and the contacts saved before it remain.
        if (!Write(*item, generator.Next(), false, true))
            return Fail("the store refused a contact");
    }
    std::printf("generated %llu\n", static_cast<unsigned long long>(count));
    return 0;
}

int Tool::Format(const std::string& id, const std::string& format)
{
    auto item = ContactOf(id);
    if (!item)
        return 1;
    const ContactLoader& loader = Loader();
    std::vector<PropertyValue> values;
    // The values are read in the order of FullReadIds, and the same loader is then passed to
    // LoadFullValues to interpret them. The row is built only for its phones, which the expansion
    // needs beside the raw values.
    if (!item->GetProps(loader.FullReadIds(), values))
        return Fail("cannot read contact " + id);
    auto row = std::make_unique<ContactListItem>(nullptr);
    row->LoadFullValues(values, loader);
    PrintLine(ExpandFieldFormat(FromUtf8(format), row->phones, values));
    return 0;
}

std::vector<std::unique_ptr<ContactListItem>> Tool::StartUpRows()
{
    std::vector<std::unique_ptr<ContactListItem>> rows;
    const ContactLoader& loader = Loader();
    auto contacts = m_store->GetContacts();
    // The pointer is tested in the loop condition, so a null collection yields an empty list;
    // indexes start at 1 as in List.
    for (int i = 1; contacts && i <= contacts->Count(); ++i)
        rows.push_back(ContactListItem::FromCollection(nullptr, *contacts, i, loader));
    return rows;
}

int Tool::Match(const std::string& number)
{
    // Built once, outside the loop, because the same query is compared with every contact.
    const PhoneQuery query(FromUtf8(number));
    std::vector<ContactOid> exact;
    std::vector<ContactOid> matched;
    // Exact and looser ties are collected apart, as it is not known until the last contact whether
    // an exact owner exists. With exact {7} and matched {4, 9} only 7 is printed; with no exact
    // one, 4 and 9 are. No owner at all prints nothing and still returns 0.
    for (const auto& row : StartUpRows()) {
        const PhoneTie tie = row->TiePhoneNumber(query);
        if (tie == PhoneTie::Exact)
            exact.push_back(row->oid);
        else if (tie == PhoneTie::Matched)
            matched.push_back(row->oid);
    }
    // Contacts that hold the number exactly own it; the others tie to it only while none does.
    for (ContactOid oid : exact.empty() ? matched : exact)
        std::printf("%u\n", oid);
    return 0;
}

// Row and ReadCache both print through here, so a contact read from the store and its cached
// record can be compared line by line.
void Tool::PrintRecord(const ContactListItem& row)
{
    PrintLine(FormatText(u"id: %i", { static_cast<int64_t>(row.oid) }));
    PrintLine(FormatText(u"confirmed: %s", { row.confirmed ? u"yes" : u"no" }));
    PrintLine(FormatText(u"favorite: %s", { row.favorite ? u"yes" : u"no" }));
    // Holds pointers to the row's own strings to avoid copying them; they are used only while the
    // row is alive.
    const std::pair<const char16_t*, const std::u16string*> fields[] = {
        { u"sort key", &row.SortKey() }, { u"first line", &row.firstLine }, { u"second line", &row.secondLine },
        { u"header", &row.detailHeader }, { u"detail lines", &row.detailLines }, { u"email", &row.email1 },
        { u"email2", &row.email2 }, { u"email3", &row.email3 }, { u"company", &row.company }, { u"city", &row.city },
        { u"categories", &row.categories },
    };
    for (const auto& [name, value] : fields)
        PrintLine(FormatText(u"%s: %s", { name, EscapeControlCharacters(*value) }));
    for (const PhoneEntry& phone : row.phones)
        PrintLine(FormatText(u"phone: %s:%s", { GetPhoneTypeKey(phone), EscapeControlCharacters(phone.number) }));
}

int Tool::Row(const std::string& id)
{
    // Finds a wrong id before all the contacts are read. The item supplies just the id: the record
    // printed comes from the start-up read, so it shows what that read makes of the contact.
    auto item = ContactOf(id);
    if (!item)
        return 1;
    for (const auto& row : StartUpRows()) {
        if (row->oid == item->Oid()) {
            PrintRecord(*row);
            return 0;
        }
    }
    // Reached when the contact exists but the start-up read did not deliver a row for it.
    return Fail("cannot read contact " + id);
}

int Tool::WriteCache()
{
    std::vector<std::unique_ptr<ContactListItem>> rows = StartUpRows();
    // Rows that are not confirmed stay out of the file; ReadCache passes over such records as
    // well.
    std::erase_if(rows, [](const auto& row) { return !row->confirmed; });
    // The list's order: the sort keys under the user's collation.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    // Without a collator the rows keep the ascending id order of StartUpRows and the cache is
    // still written.
    if (U_SUCCESS(status) && collator) {
        auto key = [](const ContactListItem& row) {
            return icu::UnicodeString(row.SortKey().data(), static_cast<int32_t>(row.SortKey().size()));
        };
        // The sort is stable, so contacts with equal keys stay in id order and repeated runs over
        // the same data give the same order.
        std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
            // A fresh status for each comparison, because ICU calls do nothing when they are
            // handed a status that already holds an error.
            UErrorCode compareStatus = U_ZERO_ERROR;
            return collator->compare(key(*a), key(*b), compareStatus) == UCOL_LESS;
        });
    }
    ContactCacheWriter writer;
    size_t skipped = 0;
    for (const auto& row : rows)
        skipped += !row->WriteCacheRecord(writer);
    // The records are all handed over before this call, and its failure fails the command.
    if (!writer.Commit())
        return Fail("cannot write " + MapPath(ProgramFolder() + u"\\" + std::u16string(ContactCacheFileName)));
    std::printf("cached %zu\n", writer.RecordCount());
    if (skipped)
        std::printf("left out %zu with a value too long for the cache\n", skipped);
    return 0;
}

int Tool::ReadCache()
{
    ContactCacheReader reader;
    // Checked before the first record is read, since records of another version could not be
    // interpreted.
    if (!reader.IsCurrentVersion())
        return Fail("no contact cache of version v0.15 in the program folder");
    bool first = true;
    while (reader.HasMore()) {
        auto row = ContactListItem::FromCacheRecord(nullptr, reader);
        // Tested before the blank line is printed, so a record that is passed over leaves no gap
        // in the output.
        if (!row->confirmed)
            continue;
        if (!first)
            std::fputc('\n', stdout);
        first = false;
        PrintRecord(*row);
    }
    // Damage is asked about after the loop, so the records read before it are already printed when
    // the command fails.
    if (reader.IsDamaged())
        return Fail("the cache file is damaged (a line longer than 64 KiB); records after it were not read");
    return 0;
}

int Tool::Fields()
{
    for (const ContactField& field : ContactFields())
        PrintLine(field.name);
    return 0;
}

int Tool::Run(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        std::fputs(Usage, stderr);
        return ExitUsage;
    }
    // The first word has to be the command itself; the --home option from the usage is not read
    // here.
    const std::string& command = arguments[0];
    if (AsksForHelp(command)) {
        std::fputs(Usage, stdout);
        return ExitDone;
    }
    // The handlers below capture this list by reference, so it has to live until the chosen one
    // has returned.
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    // Handled before the table because it needs neither a store nor arguments.
    if (command == "fields")
        return Fields();
    using Handler = std::function<int()>;
    struct Command {
        // The least number of arguments after the command, as the usage writes them.
        size_t least;
        // Completes the error message, as in "set takes ID FIELD=VALUE ...".
        const char* words;
        Handler run;
    };
    const std::map<std::string, Command> commands = {
        { "add", { 1, "FIELD=VALUE ...", [&] { return Add(rest); } } },
        { "set", { 2, "ID FIELD=VALUE ...", [&] { return Set(rest[0], { rest.begin() + 1, rest.end() }); } } },
        { "get", { 2, "ID FIELD ...", [&] { return Get(rest[0], { rest.begin() + 1, rest.end() }); } } },
        { "delete", { 1, "ID", [&] { return Delete(rest[0]); } } },
        { "list", { 0, "", [&] { return List(); } } },
        { "import", { 1, "FILE", [&] { return Import(rest[0]); } } },
        { "generate", { 1, "N [--seed S]", [&] { return Generate(rest); } } },
        { "format", { 2, "ID 'FORMAT'", [&] { return Format(rest[0], rest[1]); } } },
        { "match", { 1, "NUMBER", [&] { return Match(rest[0]); } } },
        { "row", { 1, "ID", [&] { return Row(rest[0]); } } },
        { "cache", { 0, "", [&] { return WriteCache(); } } },
        { "cache-read", { 0, "", [&] { return ReadCache(); } } },
    };
    auto found = commands.find(command);
    if (found == commands.end())
        return UsageFail("unknown command '" + command + "' (contacts --help lists the commands)");
    // Unknown commands and missing words are refused before the store is opened, so a mistyped
    // line does not touch it.
    if (rest.size() < found->second.least)
        return UsageFail(command + " takes " + found->second.words);
    // Reading the cache file needs no store.
    if (command != "cache-read" && !OpenStore())
        return ExitFailed;
    int result = found->second.run();
    // Pushes buffered output out before the exit code goes back to the caller.
    std::fflush(stdout);
    return result;
}

}

int RunContactsCommand(const std::vector<std::string>& arguments)
{
    // A new Tool for each call, so the store pointer and the loader are not carried from one
    // command to the next.
    Tool tool;
    return tool.Run(arguments);
}

}
