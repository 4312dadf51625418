#pragma once

#include "platform/contacts/ContactProperties.h"

#include <cstdint>
#include <functional>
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
    // The picture's bytes, when the file carried one (at most
    // MaxContactPictureBytes; whether they decode is the writer's check).
    std::string picture;
    bool favorite { false };
    // Where it stands in its file, as ImportProblem says, and its name for
    // messages about it.
    int record { 0 };
    int line { 0 };
    std::string label;
};

// A card or row that could not be read, or was read with something left out,
// and why; the others are read all the same.
struct ImportProblem {
    // 1-based: the card of a vCard file, the data row of a CSV file; 0 for
    // the file as a whole.
    int record { 0 };
    // The line of the file where it begins.
    int line { 0 };
    std::string reason;
    // Its name as far as it could be read ("Lee, Ann", UTF-8); empty when it has none.
    std::string label;
};

struct ImportResult {
    std::vector<ImportedContact> contacts;
    // Cards and rows left out.
    std::vector<ImportProblem> problems;
    // Contacts read with a value left out or cut to what the store holds.
    std::vector<ImportProblem> warnings;
};

// Takes what a reader finds as soon as it finds it, in the order of the file,
// so that a large file never has all of it held at once.
struct ImportSink {
    std::function<void(ImportedContact&&)> contact;
    // A card or row left out, or the file as a whole (record 0).
    std::function<void(ImportProblem&&)> skipped;
    // A value cut or left out of the contact given next.
    std::function<void(ImportProblem&&)> warning;
};

// The name messages give a contact of these values (UTF-8, shortened): its
// last and first names as the list files them, else its company, e-mail or
// first number; empty when it has none of them.
std::string ImportLabel(const std::vector<PropertyValue>& values);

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
// UTF-8 with or without a byte-order mark, or UTF-16). An unknown field name
// makes the whole file unreadable; a row that does not parse (a quote that
// ends a cell before its comma) or holds a bad value is reported and skipped,
// never filed with its cells shifted. A text longer than the store holds is
// cut, with a warning.
void ReadContactCsv(std::string_view bytes, const ImportSink& sink);
ImportResult ReadContactCsv(std::string_view bytes);

// vCard 2.1, 3.0 and 4.0, several cards a file, in UTF-8 or UTF-16, values in
// the charset each names. A value the store cannot hold as it stands (a text
// too long, a picture over MaxContactPictureBytes, a birthday without a year,
// a number's extension) is cut or left out with a warning; the card is read
// all the same.
void ReadVCards(std::string_view bytes, const ImportSink& sink);
ImportResult ReadVCards(std::string_view bytes);

}
