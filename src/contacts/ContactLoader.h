#pragma once

#include "contacts/ContactFields.h"
#include "contacts/FieldFormat.h"
#include "contacts/PropertyFetchList.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace nimbrel {

class ContactStore;
class LightControl;
class SettingsStore;
class UserSettings;

// The formats and switches that decide how a contact becomes a row. They are
// settings, read on the user interface thread and handed to the loaders, so
// a loader thread never reads the settings store or a list's caches.
struct ContactFormats {
    std::u16string firstLine;    // the list's "item.firstline.format"
    std::u16string secondLine;   // the list's "item.secondline.format"
    std::u16string sortOrder;    // the list's "item.sortorder.format"
    std::u16string detailHeader; // "header.contactdetail.format"
    std::u16string detailLines;  // "label.contactdetail.detaillines.format"
    // The list's "item.phone.required": a contact read on its own needs a phone number.
    bool phoneRequired { true };
    // The user setting "show_all_contact": the start-up read keeps contacts without numbers.
    bool showAllContacts { false };

    // From a contact list's settings (through its caches) and the user settings.
    static ContactFormats FromList(const LightControl& list, const SettingsStore& store, UserSettings& userSettings);
    // From the settings of a list named by context, type and name, for tools.
    static ContactFormats FromSettings(const SettingsStore& store, UserSettings& userSettings, std::u16string_view context = {},
        std::u16string_view type = u"contactlist", std::u16string_view name = u"contactlist");
};

// Everything a loader needs, prepared once: the formats compiled, the
// favourite property resolved and the reduced property list built from the
// formats. Immutable afterwards, so loader threads share it freely.
class ContactLoader {
public:
    ContactLoader(const std::shared_ptr<ContactStore>& store, const ContactFormats& formats);

    const ContactFormats& Formats() const { return m_formats; }
    // The ids of a start-up read (one contact of a collection).
    const PropertyFetchList& FetchList() const { return m_fetchList; }
    // The ids of a full read of one contact.
    const std::array<uint32_t, ContactPropertyCount>& FullReadIds() const { return m_fullReadIds; }

    // The compiled formats of the record's texts.
    const FieldFormat firstLine;
    const FieldFormat secondLine;
    const FieldFormat sortOrder;
    const FieldFormat detailHeader;
    const FieldFormat detailLines;
    const FieldFormat email1 { u"%email" };
    const FieldFormat email2 { u"%email2" };
    const FieldFormat email3 { u"%email3" };
    const FieldFormat company { u"%company" };
    const FieldFormat city { u"%addresscity" };
    const FieldFormat categories { u"%categories" };

private:
    ContactFormats m_formats;
    PropertyFetchList m_fetchList;
    std::array<uint32_t, ContactPropertyCount> m_fullReadIds {};
};

}
