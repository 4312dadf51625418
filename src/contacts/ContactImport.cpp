/*
 * Turns field names and text values into contacts ready for the store. SetContactField checks and
 * stores one value, and both command-line assignments and CSV cells pass through it. The CSV
 * reader checks the whole header first, then reports each row that isn't blank to a sink, either
 * as a contact or as a skipped record with a reason, so one bad row doesn't stop the rest.
 * Assignments, by contrast, are taken all together or not at all. The overloads that return an
 * ImportResult run the same readers with a sink that collects.
 */
#include "contacts/ContactImport.h"

#include "contacts/ContactFields.h"
#include "contacts/PhoneRules.h"
#include "contacts/TextCharsets.h"
#include "core/TextRoutines.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"

#include <algorithm>

namespace nimbrel {

namespace {

namespace P = ContactProperty;

// Compared with the sizes of UTF-16 strings, so it counts UTF-16 units.
constexpr size_t MaxFieldValueBytes = MaxContactTextLength;
// The most UTF-16 units of a name in messages.
constexpr size_t MaxLabelLength = 40;

// Field names are the property tokens without their "%", so "%firstname" gives "firstname".
// Generic addresses and the preferred phone are left out because they stand for no single
// property. "name" and "lastname" lead to the same id, so one replaces the other in
// SetContactField.
std::vector<ContactField> MakeFields()
{
    std::vector<ContactField> fields;
    for (const FieldToken& token : FieldTokens)
        if (token.kind == FieldTokenKind::Property)
            fields.push_back({ token.text.substr(1), token.propertyId });
    fields.push_back({ u"notes", P::Notes });
    fields.push_back({ u"birthday", P::Birthday });
    fields.push_back({ u"anniversary", P::Anniversary });
    // This field and the picture have no property id here; SetContactField handles both by name
    // before it uses the id.
    fields.push_back({ u"favorite", 0 });
    fields.push_back({ u"picture", 0 });
    return fields;
}

}

// Names a contact in messages as "Last, First", or by whichever of the two it has. Without either,
// the first company, e-mail address or phone number with text is used; the result is empty when
// none has any.
std::string ImportLabel(const std::vector<PropertyValue>& values)
{
    // The result points into the values, so it holds only while they are unchanged. A blank first
    // match ends the search with an empty text.
    auto text = [&values](uint32_t id) -> std::u16string_view {
        for (const PropertyValue& value : values)
            if (value.id == id && value.IsPresentText())
                return TrimWhiteSpace(value.TextOrEmpty());
        return {};
    };
    std::u16string label(text(P::LastName));
    if (std::u16string_view first = text(P::FirstName); !first.empty())
        label += (label.empty() ? u"" : u", ") + std::u16string(first);
    std::vector<uint32_t> others = { P::CompanyName, P::Email1, P::Email2, P::Email3 };
    for (const PhoneKind& kind : PhoneKinds)
        others.push_back(kind.propertyId);
    for (size_t i = 0; i < others.size() && label.empty(); ++i)
        label = text(others[i]);
    if (label.size() > MaxLabelLength) {
        size_t length = MaxLabelLength;
        // A cut after the first half of a surrogate pair would leave half a character, so that
        // half goes too: 39 units stay instead of 40. The dots are added on top of the limit.
        if (label[length - 1] >= 0xD800 && label[length - 1] <= 0xDBFF)
            --length;
        label.resize(length);
        label += u"...";
    }
    // One line, whatever the name holds.
    std::replace_if(label.begin(), label.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
    return ToUtf8(label);
}

const std::vector<ContactField>& ContactFields()
{
    // Built on the first call and kept until the program ends, so references to it stay good.
    static const std::vector<ContactField> fields = MakeFields();
    return fields;
}

// The match is exact, case included. An empty result means an unknown name, while 0 is a known
// field without a property id.
std::optional<uint32_t> FindContactField(std::u16string_view name)
{
    for (const ContactField& field : ContactFields())
        if (field.name == name)
            return field.propertyId;
    return std::nullopt;
}

// On false the contact may already have changed, for example have lost the field's earlier value.
// Callers therefore fill a contact they can drop.
bool SetContactField(std::u16string_view name, std::u16string_view value, ImportedContact& contact, bool& pictureGiven,
    std::string& error)
{
    std::optional<uint32_t> id = FindContactField(name);
    if (!id) {
        error = "unknown field '" + ToUtf8(name) + "'";
        return false;
    }
    if (name == u"favorite") {
        if (value != u"0" && value != u"1" && !value.empty()) {
            error = "favorite is 1 or 0";
            return false;
        }
        contact.favorite = value == u"1";
        return true;
    }
    if (name == u"picture") {
        // Given but left empty, the picture differs from one that was not mentioned, and this flag
        // is how the caller can tell.
        pictureGiven = true;
        contact.picture.clear();
        if (value.empty())
            return true;
        std::optional<std::string> bytes = ReadWholeFile(FromLinuxPath(ToUtf8(value)), MaxContactPictureBytes);
        if (!bytes) {
            error = "cannot read the picture '" + ToUtf8(value) + "' (or it is larger than 8 MiB)";
            return false;
        }
        contact.picture = std::move(*bytes);
        return true;
    }
    // A later assignment of the same field replaces an earlier one.
    std::erase_if(contact.values, [&](const PropertyValue& v) { return v.id == *id; });
    if (TypeOfProperty(*id) == PropertyType::FileTime) {
        FileTime date;
        // An empty date asks for the property's deletion, whereas an empty text is stored below as
        // a text value.
        if (value.empty()) {
            contact.values.push_back(PropertyValue::Deletion(*id));
        } else if (ParseDate(value, date)) {
            contact.values.push_back(PropertyValue::Time(*id, date));
        } else {
            error = "'" + ToUtf8(value) + "' is no date for " + ToUtf8(name) + " (YYYY-MM-DD or M/D/YYYY)";
            return false;
        }
        return true;
    }
    // Too long a text is an error here; the CSV reader cuts its cells first and so only warns.
    if (value.size() > MaxFieldValueBytes) {
        error = ToUtf8(name) + " is too long";
        return false;
    }
    contact.values.push_back(PropertyValue::Text(*id, std::u16string(value)));
    return true;
}

bool ParseContactAssignments(const std::vector<std::string>& assignments, ImportedContact& contact, bool& pictureGiven,
    std::string& error)
{
    // Everything goes into a local contact, so the caller's contact and flag stay untouched when
    // an assignment fails.
    ImportedContact parsed;
    bool picture = false;
    for (const std::string& assignment : assignments) {
        // The first "=" divides, so a value may contain more: "notes=a=b" sets notes to "a=b".
        size_t equals = assignment.find('=');
        if (equals == std::string::npos) {
            error = "'" + assignment + "' is not FIELD=VALUE";
            return false;
        }
        if (!SetContactField(FromUtf8(assignment.substr(0, equals)), FromUtf8(assignment.substr(equals + 1)), parsed, picture, error))
            return false;
    }
    contact = std::move(parsed);
    pictureGiven = picture;
    return true;
}

namespace {

// After Complete and StrayQuote the position is at the next row and reading can go on; after
// Unterminated nothing is left.
enum class CsvRow {
    Complete,
    // A quoted cell runs to the end of the file.
    Unterminated,
    // A cell goes on after its closing quote: where its cells end is anybody's guess.
    StrayQuote,
};

// A header names each field at most a few times.
constexpr size_t MaxHeaderCells = 1000;

// Where a row read went wrong: the cell (0-based) a stray quote was in, and
// where the last quote opened (the byte and its line).
struct CsvFault {
    // Set only by a StrayQuote result. The struct is reused from row to row without being reset,
    // so it is to be read only after the result it belongs to.
    size_t cell { 0 };
    size_t quoteAt { 0 };
    int quoteLine { 0 };
};

// One CSV row's cells, of which at most `most` are kept (a row of a million
// commas holds no million cells). After a stray quote the rest of its line is
// passed over.
CsvRow ReadCsvRow(std::string_view bytes, size_t& at, std::vector<std::string>& cells, int& line, CsvFault& fault, size_t most)
{
    // A row starts with one empty cell, so a blank line comes back as exactly that, which is how
    // callers recognise it.
    cells.assign(1, std::string());
    bool quoted = false;
    // Stays set from the opening quote to the next comma, so that text after the closing quote can
    // be told from plain text.
    bool wasQuoted = false;
    while (at < bytes.size()) {
        char c = bytes[at++];
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one: "a""b" in the file reads as a"b.
                if (at < bytes.size() && bytes[at] == '"') {
                    cells.back().push_back('"');
                    ++at;
                } else {
                    quoted = false;
                }
            } else {
                // Only line feeds count here, so a CR LF pair inside a cell is one line.
                if (c == '\n')
                    ++line;
                cells.back().push_back(c);
            }
        } else if (c == '"' && cells.back().empty() && !wasQuoted) {
            // A quote opens a cell only when nothing precedes it; in an unquoted cell such as 5"
            // it is kept as text.
            quoted = wasQuoted = true;
            fault.quoteAt = at - 1;
            fault.quoteLine = line;
        } else if (c == ',') {
            // Once the limit is reached, the last cell is emptied and reused. With a limit of 4, a
            // row of ten cells keeps four, still enough to show that it is longer than a header of
            // three.
            if (cells.size() < most)
                cells.emplace_back();
            else
                cells.back().clear();
            wasQuoted = false;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && at < bytes.size() && bytes[at] == '\n')
                ++at;
            ++line;
            return CsvRow::Complete;
        } else if (wasQuoted && (c == ' ' || c == '\t')) {
            // Blanks after a closing quote are a writer's padding.
        } else if (wasQuoted) {
            fault.cell = cells.size() - 1;
            // The next line break is taken as the end of the row, whatever quotes come before it,
            // so that the following row starts afresh.
            size_t end = bytes.find_first_of("\r\n", at);
            at = end == std::string_view::npos ? bytes.size() : end;
            if (at < bytes.size() && bytes[at] == '\r')
                ++at;
            if (at < bytes.size() && bytes[at] == '\n')
                ++at;
            if (end != std::string_view::npos)
                ++line;
            return CsvRow::StrayQuote;
        } else {
            cells.back().push_back(c);
        }
    }
    // A last row without a line break is complete as well.
    return quoted ? CsvRow::Unterminated : CsvRow::Complete;
}

// Skips, one by one, the rows of the lines after the one where a quote opened
// that never closed: they were read as its cell, yet each is a row of the file.
void SkipRowsInsideQuote(std::string_view bytes, const CsvFault& fault, int quotedRecord, int& record, const ImportSink& sink)
{
    const std::string reason = "inside the quoted cell of row " + std::to_string(quotedRecord) + " that never ends";
    int line = fault.quoteLine;
    // Starts at the end of the line with the opening quote, since that row has already been
    // reported. With no break after it, the loop does not run.
    size_t at = bytes.find_first_of("\r\n", fault.quoteAt);
    while (at < bytes.size()) {
        at += bytes.compare(at, 2, "\r\n") == 0 ? 2 : 1;
        ++line;
        const size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
        if (end > at)
            sink.skipped({ ++record, line, reason, {} });
        at = end;
    }
}

// A sink that keeps everything in a result.
ImportSink Collector(ImportResult& result)
{
    // The functions hold a reference to the result, which must outlive the sink.
    return { [&result](ImportedContact&& contact) { result.contacts.push_back(std::move(contact)); },
        [&result](ImportProblem&& problem) { result.problems.push_back(std::move(problem)); },
        [&result](ImportProblem&& warning) { result.warnings.push_back(std::move(warning)); } };
}

}

void ReadContactCsv(std::string_view bytes, const ImportSink& sink)
{
    // Must live to the end of the function, because the view is pointed at this text when there
    // was a conversion.
    const std::optional<std::string> utf8 = Utf16FileAsUtf8(bytes);
    if (utf8)
        bytes = *utf8;
    // Left in place, the byte order mark would become part of the first field name and make it
    // unknown.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    size_t at = 0;
    int line = 1;
    CsvFault fault;
    std::vector<std::string> header;
    if (ReadCsvRow(bytes, at, header, line, fault, MaxHeaderCells) != CsvRow::Complete || (header.size() == 1 && header[0].empty())) {
        sink.skipped({ 0, 1, bytes.empty() ? "the file is empty" : "no header row", {} });
        return;
    }
    for (std::string& name : header) {
        std::u16string field(TrimWhiteSpace(FromEightBit(name)));
        // A file from elsewhere never names files for the store to read.
        if (field == u"picture") {
            sink.skipped({ 0, 1, "pictures are not read from CSV files", {} });
            return;
        }
        // One unknown name refuses the whole file before a row is read. An empty name counts as
        // unknown, so a header ending in a comma is refused too.
        if (!FindContactField(field)) {
            sink.skipped({ 0, 1, "unknown field '" + ToUtf8(field) + "' in the header", {} });
            return;
        }
        // The trimmed name is stored back, because the rows look their fields up with it.
        name = ToUtf8(field);
    }
    // The name of a row's first `count` cells, ignoring any that do not read.
    auto labelOf = [&header](const std::vector<std::string>& cells, size_t count) {
        ImportedContact named;
        bool pictureGiven = false;
        std::string error;
        // Errors are ignored, as this only gathers a name for a row that is being skipped.
        for (size_t i = 0; i < std::min({ count, cells.size(), header.size() }); ++i)
            SetContactField(FromUtf8(header[i]), FromEightBit(cells[i]).substr(0, MaxFieldValueBytes), named, pictureGiven, error);
        return ImportLabel(named.values);
    };
    int record = 0;
    std::vector<std::string> cells;
    while (at < bytes.size()) {
        int rowLine = line;
        // Room for one cell more than the header has, so that too long a row can be noticed.
        CsvRow read = ReadCsvRow(bytes, at, cells, line, fault, header.size() + 1);
        if (read == CsvRow::Complete && cells.size() == 1 && cells[0].empty())
            continue;
        ++record;
        if (read == CsvRow::Unterminated) {
            // The last cell is left out of the label, as it has swallowed the rest of the file.
            sink.skipped({ record, rowLine, "a quoted cell never ends; nothing after it was read", labelOf(cells, cells.size() - 1) });
            // The record goes in twice: by value as the row that opened the quote, and by
            // reference as the count to carry on.
            SkipRowsInsideQuote(bytes, fault, record, record, sink);
            break;
        }
        if (read == CsvRow::StrayQuote) {
            sink.skipped({ record, rowLine, "cell " + std::to_string(fault.cell + 1) + " goes on after its closing quote",
                labelOf(cells, fault.cell) });
            continue;
        }
        // A shorter row is accepted, and the fields it lacks stay unset.
        if (cells.size() > header.size()) {
            sink.skipped({ record, rowLine, "more cells than the header names", labelOf(cells, header.size()) });
            continue;
        }
        ImportedContact contact;
        bool pictureGiven = false;
        std::string error;
        std::vector<std::string> warnings;
        bool good = true;
        for (size_t i = 0; i < cells.size() && good; ++i) {
            // An empty cell counts as not given, so it neither asks for a date's deletion nor
            // replaces a value from an earlier column of the same field.
            if (cells[i].empty())
                continue;
            std::u16string value = FromEightBit(cells[i]);
            if (value.size() > MaxFieldValueBytes) {
                value.resize(MaxFieldValueBytes);
                if (value.back() >= 0xD800 && value.back() <= 0xDBFF)
                    value.pop_back();
                warnings.push_back(header[i] + " cut to " + std::to_string(MaxFieldValueBytes) + " characters, the most the store holds");
            }
            good = SetContactField(FromUtf8(header[i]), value, contact, pictureGiven, error);
        }
        if (!good) {
            // The label is made from all the cells, since the contact was filled only up to the
            // one that failed and the name may come later.
            sink.skipped({ record, rowLine, error, labelOf(cells, cells.size()) });
            continue;
        }
        std::string label = ImportLabel(contact.values);
        // A row with nothing but a favorite cell ends here, because that flag is not among the
        // values.
        if (contact.values.empty() && contact.picture.empty()) {
            sink.skipped({ record, rowLine, "no values", label });
            continue;
        }
        // Held back until the row is accepted, so a skipped row gives its reason alone and
        // warnings reach the sink ahead of their contact.
        for (std::string& warning : warnings)
            sink.warning({ record, rowLine, std::move(warning), label });
        contact.record = record;
        contact.line = rowLine;
        contact.label = std::move(label);
        sink.contact(std::move(contact));
    }
}

ImportResult ReadContactCsv(std::string_view bytes)
{
    ImportResult result;
    ReadContactCsv(bytes, Collector(result));
    return result;
}

ImportResult ReadVCards(std::string_view bytes)
{
    ImportResult result;
    ReadVCards(bytes, Collector(result));
    return result;
}

}
