#pragma once

#include "platform/contacts/ContactProperties.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// Contacts read from files that phones and address books export, ready to be
// written to the store.

// A contact read from a file: its values, and whether it is a favourite (a
// named property, which the writer resolves with its store).
struct ImportedContact {
    std::vector<PropertyValue> values;
    // The picture's bytes, when the file carried one.
    std::string picture;
    bool favorite { false };
};

// A card or row that could not be read, and why; the others are read all the same.
struct ImportProblem {
    // 1-based: the card of a vCard file, the data row of a CSV file.
    int record { 0 };
    // The line of the file where it begins.
    int line { 0 };
    std::string reason;
};

struct ImportResult {
    std::vector<ImportedContact> contacts;
    std::vector<ImportProblem> problems;
};

// The field names of the tools and of CSV headers: the field-format tokens
// that name a property, without "%" ("firstname", "mobilephone",
// "business_address_city", ...), and "notes", "birthday", "anniversary",
// "favorite" and "picture" (a file).
struct ContactField {
    std::u16string_view name;
    uint32_t propertyId;
};
const std::vector<ContactField>& ContactFields();
// The property of a field name; nothing for an unknown name. "favorite" and
// "picture" have no property id of their own and answer 0.
std::optional<uint32_t> FindContactField(std::u16string_view name);

// Turns "FIELD=VALUE" texts into values: a text field takes the text (empty:
// the property goes), a date field a date ("YYYY-MM-DD" or "M/D/YYYY"),
// "favorite" 1 or 0, "picture" a file's bytes. False with a message naming
// the first bad field; nothing is half taken.
bool ParseContactAssignments(const std::vector<std::string>& assignments, ImportedContact& contact, bool& pictureGiven,
    std::string& error);
bool SetContactField(std::u16string_view name, std::u16string_view value, ImportedContact& contact, bool& pictureGiven,
    std::string& error);

// A CSV file whose first row names the fields (as above; quoting as RFC 4180,
// UTF-8 with or without a byte-order mark). An unknown field name makes the
// whole file unreadable; a bad row is reported and skipped.
ImportResult ReadContactCsv(std::string_view bytes);

// vCard 2.1, 3.0 and 4.0, several cards a file.
ImportResult ReadVCards(std::string_view bytes);

}
