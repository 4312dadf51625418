#include "contacts/NameCollation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace nimbrel {

namespace {

// The collator every thread clones its own from; replaced only by tests.
struct SharedCollator {
    std::mutex mutex;
    std::shared_ptr<const icu::Collator> collator;
    std::atomic<unsigned> generation { 0 };
};

SharedCollator& Shared()
{
    static SharedCollator* shared = new SharedCollator;
    return *shared;
}

std::shared_ptr<const icu::Collator> MakeCollator(const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !made) {
        status = U_ZERO_ERROR;
        made.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    if (U_FAILURE(status))
        made.reset();
    return std::shared_ptr<const icu::Collator>(std::move(made));
}

// The user's locale; a process without one (the "C" or "POSIX" locale, which
// ICU takes for a locale that orders all capitals before small letters) gets
// the root order, which is what people expect of names.
icu::Locale UserLocale()
{
    const icu::Locale& locale = icu::Locale::getDefault();
    const std::string_view name = locale.getName();
    if (name.empty() || name.starts_with("en_US_POSIX") || name == "c" || name == "C" || name.starts_with("posix"))
        return icu::Locale::getRoot();
    return locale;
}

std::shared_ptr<const icu::Collator> BaseCollator(unsigned& generation)
{
    SharedCollator& shared = Shared();
    std::lock_guard lock(shared.mutex);
    if (!shared.collator)
        shared.collator = MakeCollator(UserLocale());
    generation = shared.generation.load();
    return shared.collator;
}

// A clone per thread: a collator is not to be shared while it compares.
const icu::Collator* ThreadCollator()
{
    thread_local std::unique_ptr<icu::Collator> clone;
    thread_local unsigned generation = ~0u;
    if (!clone || generation != Shared().generation.load(std::memory_order_acquire)) {
        unsigned current = 0;
        std::shared_ptr<const icu::Collator> base = BaseCollator(current);
        clone.reset(base ? base->clone() : nullptr);
        generation = current;
    }
    return clone.get();
}

icu::UnicodeString Alias(std::u16string_view text)
{
    // A read-only alias: no copy of the text.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
}

}

std::string NameCollationKey(std::u16string_view text)
{
    const icu::Collator* collator = ThreadCollator();
    if (!collator) {
        // No collator at all: the code units in their order still sort.
        std::string bytes;
        for (char16_t c : text) {
            bytes.push_back(static_cast<char>(c >> 8));
            bytes.push_back(static_cast<char>(c & 0xFF));
        }
        return bytes;
    }
    const icu::UnicodeString alias = Alias(text);
    uint8_t small[128];
    int32_t length = collator->getSortKey(alias, small, sizeof small);
    if (length <= static_cast<int32_t>(sizeof small))
        return std::string(reinterpret_cast<const char*>(small), static_cast<size_t>(std::max(length - 1, 0)));
    std::vector<uint8_t> large(static_cast<size_t>(length));
    length = collator->getSortKey(alias, large.data(), length);
    // The key ends with a zero byte, which no comparison needs.
    return std::string(reinterpret_cast<const char*>(large.data()), static_cast<size_t>(std::max(length - 1, 0)));
}

int CompareNames(std::u16string_view a, std::u16string_view b)
{
    const icu::Collator* collator = ThreadCollator();
    if (!collator)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
        reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()), status);
    if (U_FAILURE(status))
        return a.compare(b);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

char16_t LowerCaseChar(char16_t c)
{
    if (U16_IS_SURROGATE(c))
        return c;
    const UChar32 lower = u_tolower(c);
    return U_IS_BMP(lower) ? static_cast<char16_t>(lower) : c;
}

std::u16string LowerCaseText(std::u16string_view text)
{
    std::u16string lower;
    lower.reserve(text.size());
    const char16_t* units = text.data();
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U16_NEXT(units, i, length, c);
        const UChar32 mapped = U_IS_SURROGATE(c) ? c : u_tolower(c);
        // A mapping that would change the length is not taken.
        if (U16_LENGTH(mapped) != i - start || U_IS_SURROGATE(c)) {
            lower.append(units + start, static_cast<size_t>(i - start));
        } else if (U_IS_BMP(mapped)) {
            lower.push_back(static_cast<char16_t>(mapped));
        } else {
            lower.push_back(U16_LEAD(mapped));
            lower.push_back(U16_TRAIL(mapped));
        }
    }
    return lower;
}

bool IsPrintableChar(char16_t c)
{
    return !U16_IS_SURROGATE(c) && u_isprint(c);
}

void SetNameCollationLocaleForTests(const char* locale)
{
    SharedCollator& shared = Shared();
    std::lock_guard lock(shared.mutex);
    shared.collator = MakeCollator(locale && *locale ? icu::Locale(locale) : UserLocale());
    shared.generation.fetch_add(1);
}

}
