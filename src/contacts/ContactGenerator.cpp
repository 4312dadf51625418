/*
 * Makes up contacts from a single 64-bit state that Random advances and Pick and Chance draw from.
 * Next makes its choices in a fixed order, and many draws happen only after an earlier one came
 * out a certain way. Adding, removing or moving a draw therefore changes everything generated
 * after it for a given seed. The serial number is counted apart from the random state and keeps
 * the e-mail addresses of one generator distinct.
 */
#include "contacts/ContactGenerator.h"

#include "core/TextFormat.h"

#include <array>
#include <string_view>

namespace nimbrel {

namespace {

namespace P = ContactProperty;

// The lists only refer to their arrays, which live as long as the static table below. Neither list
// may be empty, as Pick would then divide by zero.
struct NamePool {
    std::u16string_view latinHint; // an ASCII form for e-mail addresses
    std::initializer_list<std::u16string_view> first;
    std::initializer_list<std::u16string_view> last;
};

// First and last names by language, each with a plain form for addresses.
const std::array<NamePool, 12> NamePools = { {
    { u"de", { u"Jürgen", u"Anna", u"Lukas", u"Käthe", u"Jörg", u"Sophie", u"Maximilian" }, { u"Müller", u"Schäfer", u"Weiß", u"Groß", u"Köhler", u"Schmidt" } },
    { u"fr", { u"Émile", u"Zoé", u"François", u"Chloé", u"Hélène", u"Jérôme" }, { u"Lefèvre", u"Dupont", u"Girard", u"Bézier", u"Duchâteau" } },
    { u"es", { u"José", u"Lucía", u"Íñigo", u"Begoña", u"Martín" }, { u"Núñez", u"García", u"Peña", u"Ibáñez", u"López" } },
    { u"pl", { u"Łukasz", u"Małgorzata", u"Wojciech", u"Zofia" }, { u"Wójcik", u"Żurawski", u"Kowalczyk", u"Grzegorczyk" } },
    { u"tr", { u"Çağla", u"Gökhan", u"Şebnem", u"Ömer" }, { u"Yılmaz", u"Öztürk", u"Çelik", u"Şahin" } },
    { u"vi", { u"Nguyễn", u"Thảo", u"Quỳnh", u"Đức" }, { u"Trần", u"Lê", u"Phạm", u"Hoàng" } },
    { u"el", { u"Γιώργος", u"Ελένη", u"Δημήτρης", u"Σοφία" }, { u"Παπαδόπουλος", u"Νικολάου", u"Γεωργίου" } },
    { u"ru", { u"Алексей", u"Мария", u"Дмитрий", u"Ёлка", u"Юлия" }, { u"Иванов", u"Смирнова", u"Кузнецов", u"Пётров" } },
    { u"ar", { u"محمد", u"فاطمة", u"أحمد", u"ليلى" }, { u"الحسن", u"خليل", u"منصور" } },
    { u"zh", { u"伟", u"芳", u"秀英", u"磊" }, { u"王", u"李", u"张", u"刘" } },
    { u"ja", { u"さくら", u"翔太", u"陽菜", u"健" }, { u"佐藤", u"鈴木", u"高橋", u"田中" } },
    { u"en", { u"John", u"Mary", u"O'Neil", u"Anne-Marie", u"Chris" }, { u"Smith", u"O'Brien", u"Johnson", u"Lee", u"Van der Berg" } },
} };

// The size must match the number of names: a larger one would leave empty names at the end for
// Pick to draw.
constexpr std::array<std::u16string_view, 14> Companies = { u"Acme Corp", u"Müller & Söhne GmbH", u"Société Générale",
    u"Telefónica", u"株式会社 東京", u"Иванов и партнёры", u"Nordlicht AG", u"O'Reilly Media", u"Café Zentral",
    u"Łódź Logistics", u"Ελληνική Εταιρεία", u"شركة النور", u"Blue Sky (Europe) Ltd", u"Globex" };

constexpr std::array<std::u16string_view, 14> Cities = { u"Berlin", u"München", u"Paris", u"Besançon", u"Kraków",
    u"İstanbul", u"São Paulo", u"Zürich", u"東京", u"Москва", u"Αθήνα", u"القاهرة", u"New York", u"Reykjavík" };

// Next joins two of these with a comma, so a name should hold none itself.
constexpr std::array<std::u16string_view, 8> Categories = { u"Family", u"Friends", u"Work", u"Business", u"Sport",
    u"Ärzte", u"VIP", u"Holiday" };

constexpr std::array<std::u16string_view, 6> Streets = { u"Hauptstraße 1", u"12 rue de la Paix", u"Calle Mayor 7",
    u"ul. Długa 3", u"221B Baker Street", u"Via Roma 10" };

}

// Any seed will do, 0 included, since the state is stepped by a constant before each use.
ContactGenerator::ContactGenerator(uint64_t seed) : m_state(seed ^ 0x9E3779B97F4A7C15ull) { }

uint64_t ContactGenerator::Random()
{
    // splitmix64: the same sequence on every platform.
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    // The shifts carry high bits down into the low ones, on which the remainder in Pick depends.
    // The products wrap at 64 bits, which is well defined for unsigned numbers.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Draws the digits first and the layout second, so each number costs nine draws whatever its
// layout. The digits 12345678 become "+49 171 2345678", "(030) 123 45 678", "0171-12345678", "+1
// (555) 123-4567" (the last digit unused), "+33 6 12 34 56 78" or "012345678".
std::u16string ContactGenerator::PhoneNumber()
{
    std::u16string digits;
    for (int i = 0; i < 8; ++i)
        digits.push_back(static_cast<char16_t>(u'0' + Pick(10)));
    std::u16string_view d = digits;
    switch (Pick(6)) {
    case 0:
        return u"+49 17" + std::u16string(d.substr(0, 1)) + u" " + std::u16string(d.substr(1));
    case 1:
        return u"(030) " + std::u16string(d.substr(0, 3)) + u" " + std::u16string(d.substr(3, 2)) + u" " + std::u16string(d.substr(5));
    case 2:
        return u"0171-" + std::u16string(d);
    case 3:
        return u"+1 (555) " + std::u16string(d.substr(0, 3)) + u"-" + std::u16string(d.substr(3, 4));
    case 4:
        return u"+33 6 " + std::u16string(d.substr(0, 2)) + u" " + std::u16string(d.substr(2, 2)) + u" " + std::u16string(d.substr(4, 2)) + u" "
            + std::u16string(d.substr(6, 2));
    default:
        return u"0" + std::u16string(d);
    }
}

// Each contact has a last name or, if it is a company only, a company name, so its values are not
// empty.
ImportedContact ContactGenerator::Next()
{
    ++m_serial;
    ImportedContact contact;
    // Appends without looking for an earlier value of the same id; the caller must not set a
    // property twice.
    auto set = [&contact](uint32_t id, std::u16string_view text) { contact.values.push_back(PropertyValue::Text(id, std::u16string(text))); };
    // One pool serves both names, so first and last name come from the same language.
    const NamePool& pool = NamePools[Pick(NamePools.size())];
    auto pick = [this](std::initializer_list<std::u16string_view> names) { return *(names.begin() + Pick(names.size())); };

    bool companyOnly = Chance(5);
    if (!companyOnly) {
        if (!Chance(10))
            set(P::FirstName, pick(pool.first));
        set(P::LastName, pick(pool.last));
    }
    if (companyOnly || Chance(60))
        set(P::CompanyName, Companies[Pick(Companies.size())]);
    if (Chance(30))
        set(P::JobTitle, Chance(50) ? u"Manager" : u"Ingénieur");

    static constexpr std::array<uint32_t, 8> Kinds = { P::MobilePhone, P::HomePhone, P::BusinessPhone, P::Home2Phone,
        P::Business2Phone, P::Pager, P::CarPhone, P::CompanyPhone };
    // The number of attempts, not of phones: an attempt that hits a kind already taken adds
    // nothing.
    size_t phones = Chance(8) ? 0 : 1 + Pick(3);
    for (size_t i = 0; i < phones; ++i) {
        // The first phone is a mobile in 73.75 of 100 cases: 70 directly, and one in eight of the
        // other 30 through Kinds.
        uint32_t kind = i == 0 && Chance(70) ? P::MobilePhone : Kinds[Pick(Kinds.size())];
        bool taken = false;
        for (const PropertyValue& value : contact.values)
            taken |= value.id == kind;
        if (!taken)
            set(kind, PhoneNumber());
    }
    if (Chance(15))
        set(P::BusinessFax, PhoneNumber());
    if (Chance(60))
        set(P::Email1, FormatText(u"%s.%i@example.org", { pool.latinHint, static_cast<int64_t>(m_serial) }));
    if (Chance(10))
        set(P::Email2, FormatText(u"user%i@mail.example.com", { static_cast<int64_t>(m_serial) }));
    if (Chance(50)) {
        // Drawn once, so that city, street and postal code belong to the same address.
        bool business = Chance(40);
        set(business ? P::BusinessCity : P::HomeCity, Cities[Pick(Cities.size())]);
        if (Chance(60))
            set(business ? P::BusinessStreet : P::HomeStreet, Streets[Pick(Streets.size())]);
        // Pick gives 0..89998, so the code runs from 10000 to 99998 and has five digits.
        if (Chance(50))
            set(business ? P::BusinessPostalCode : P::HomePostalCode, FormatText(u"%i", { static_cast<int64_t>(10000 + Pick(89999)) }));
    }
    if (Chance(40)) {
        size_t first = Pick(Categories.size());
        std::u16string categories(Categories[first]);
        // The step from the first category is 1 to 7 out of 8, so the second one differs. From 6
        // (VIP) with a pick of 3, (6 + 1 + 3) % 8 gives 2, Work.
        if (Chance(30))
            categories += u", " + std::u16string(Categories[(first + 1 + Pick(Categories.size() - 1)) % Categories.size()]);
        set(P::Categories, categories);
    }
    // A flag rather than a value, since the favourite property has no id until a store gives one.
    contact.favorite = Chance(5);
    return contact;
}

}
