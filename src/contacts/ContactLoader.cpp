/*
 * Gathers the format texts and phone rules that decide how contacts become rows, then derives from
 * them which properties a read must fetch. The formats come from a live list or from named
 * settings, and the constructor turns them into parsed formats and two id lists, one reduced and
 * one full.
 */
#include "contacts/ContactLoader.h"

#include "platform/contacts/ContactStore.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/LightControl.h"
#include "toolkit/list/ListSlots.h"

namespace nimbrel {

namespace {

// Both factories share these lookups, so the detail card's formats do not vary with the list the
// contacts are loaded for.
void ReadCardFormats(ContactFormats& formats, const SettingsStore& store)
{
    formats.detailHeader = store.GetText({}, u"header", u"contactdetail", u"format");
    formats.detailLines = store.GetText({}, u"label", u"contactdetail", u"detaillines.format");
}

}

ContactFormats ContactFormats::FromList(const LightControl& list, const SettingsStore& store, UserSettings& userSettings)
{
    ContactFormats formats;
    formats.firstLine = GetListText(list, ListTextSlot::FirstLineFormat);
    formats.secondLine = GetListText(list, ListTextSlot::SecondLineFormat);
    formats.sortOrder = GetListText(list, ListTextSlot::SortOrderFormat);
    ReadCardFormats(formats, store);
    formats.phoneRequired = list.GetBool(u"item.phone.required");
    // False unless the user chose otherwise, and then the start-up read leaves contacts without a
    // phone number unconfirmed.
    formats.showAllContacts = userSettings.GetBool(u"show_all_contact", false);
    return formats;
}

// Yields the same set as FromList when there is no control to ask; the context, type and name
// select the settings instead.
ContactFormats ContactFormats::FromSettings(const SettingsStore& store, UserSettings& userSettings, std::u16string_view context,
    std::u16string_view type, std::u16string_view name)
{
    ContactFormats formats;
    formats.firstLine = store.GetText(context, type, name, u"item.firstline.format");
    formats.secondLine = store.GetText(context, type, name, u"item.secondline.format");
    formats.sortOrder = store.GetText(context, type, name, u"item.sortorder.format");
    ReadCardFormats(formats, store);
    formats.phoneRequired = store.GetBool(context, type, name, u"item.phone.required");
    formats.showAllContacts = userSettings.GetBool(u"show_all_contact", false);
    return formats;
}

ContactLoader::ContactLoader(const std::shared_ptr<ContactStore>& store, const ContactFormats& formats)
    : firstLine(formats.firstLine)
    , secondLine(formats.secondLine)
    , sortOrder(formats.sortOrder)
    , detailHeader(formats.detailHeader)
    , detailLines(formats.detailLines)
    , m_formats(formats)
{
    // The favourite flag's id is resolved with the store when there is one; without it, the id
    // comes from FavoritePropertyId.
    uint32_t favorite = store ? ResolveFavoritePropertyId(*store) : FavoritePropertyId();
    // A property named by a format has to be fetched, or its token would have no value to expand.
    // The three literal tokens are added because rows keep company, city and categories even when
    // no format shows them.
    std::u16string_view fetched[] = { formats.firstLine, formats.secondLine, formats.sortOrder, formats.detailHeader,
        formats.detailLines, u"%company", u"%addresscity", u"%categories" };
    m_fetchList.Build(favorite, fetched);
    // Uses the same favourite id as the reduced list, so both kinds of read ask for the same flag.
    m_fullReadIds = ContactPropertyIds(favorite);
}

}
