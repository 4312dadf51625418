#include "contacts/ContactImport.h"

#include "contacts/ContactFields.h"
#include "core/TextRoutines.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"

#include <algorithm>

namespace nimbrel {

namespace {

namespace P = ContactProperty;

constexpr size_t MaxFieldValueBytes = 1 << 20;

std::vector<ContactField> MakeFields()
{
    std::vector<ContactField> fields;
    for (const FieldToken& token : FieldTokens)
        if (token.kind == FieldTokenKind::Property)
            fields.push_back({ token.text.substr(1), token.propertyId });
    fields.push_back({ u"notes", P::Notes });
    fields.push_back({ u"birthday", P::Birthday });
    fields.push_back({ u"anniversary", P::Anniversary });
    fields.push_back({ u"favorite", 0 });
    fields.push_back({ u"picture", 0 });
    return fields;
}

}

const std::vector<ContactField>& ContactFields()
{
    static const std::vector<ContactField> fields = MakeFields();
    return fields;
}

std::optional<uint32_t> FindContactField(std::u16string_view name)
{
    for (const ContactField& field : ContactFields())
        if (field.name == name)
            return field.propertyId;
    return std::nullopt;
}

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
    ImportedContact parsed;
    bool picture = false;
    for (const std::string& assignment : assignments) {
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

// One CSV row's cells; false when a quoted cell never ends.
bool ReadCsvRow(std::string_view bytes, size_t& at, std::vector<std::string>& cells, int& line)
{
    cells.assign(1, std::string());
    bool quoted = false;
    bool wasQuoted = false;
    while (at < bytes.size()) {
        char c = bytes[at++];
        if (quoted) {
            if (c == '"') {
                if (at < bytes.size() && bytes[at] == '"') {
                    cells.back().push_back('"');
                    ++at;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n')
                    ++line;
                cells.back().push_back(c);
            }
        } else if (c == '"' && cells.back().empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            cells.emplace_back();
            wasQuoted = false;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && at < bytes.size() && bytes[at] == '\n')
                ++at;
            ++line;
            return true;
        } else {
            cells.back().push_back(c);
        }
    }
    return !quoted;
}

}

ImportResult ReadContactCsv(std::string_view bytes)
{
    ImportResult result;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    size_t at = 0;
    int line = 1;
    std::vector<std::string> header;
    if (!ReadCsvRow(bytes, at, header, line) || (header.size() == 1 && header[0].empty())) {
        result.problems.push_back({ 0, 1, "no header row" });
        return result;
    }
    for (std::string& name : header) {
        std::u16string field(TrimWhiteSpace(FromEightBit(name)));
        // A file from elsewhere never names files for the store to read.
        if (field == u"picture") {
            result.problems.push_back({ 0, 1, "pictures are not read from CSV files" });
            return result;
        }
        if (!FindContactField(field)) {
            result.problems.push_back({ 0, 1, "unknown field '" + ToUtf8(field) + "' in the header" });
            return result;
        }
        name = ToUtf8(field);
    }
    int record = 0;
    std::vector<std::string> cells;
    while (at < bytes.size()) {
        int rowLine = line;
        bool complete = ReadCsvRow(bytes, at, cells, line);
        if (cells.size() == 1 && cells[0].empty())
            continue;
        ++record;
        if (!complete) {
            result.problems.push_back({ record, rowLine, "a quoted cell does not end" });
            break;
        }
        if (cells.size() > header.size()) {
            result.problems.push_back({ record, rowLine, "more cells than the header names" });
            continue;
        }
        ImportedContact contact;
        bool pictureGiven = false;
        std::string error;
        bool good = true;
        for (size_t i = 0; i < cells.size() && good; ++i)
            if (!cells[i].empty())
                good = SetContactField(FromUtf8(header[i]), FromEightBit(cells[i]), contact, pictureGiven, error);
        if (!good) {
            result.problems.push_back({ record, rowLine, error });
            continue;
        }
        if (contact.values.empty() && contact.picture.empty()) {
            result.problems.push_back({ record, rowLine, "no values" });
            continue;
        }
        result.contacts.push_back(std::move(contact));
    }
    return result;
}

}
