/*
 * Finds font files for requests and shares the opened faces. OpenFontFace tries a list of
 * candidates in order: registered application fonts, installed fonts matched by fontconfig, then
 * substitutes; the first file that opens wins. OpenFallbackFace starts from a character instead
 * and remembers which fonts had glyphs for its block and style. Both end in OpenResolved, which
 * reuses a living face where it can. All caches sit in one registry behind one mutex, which the
 * public functions take and the helpers given the registry expect to be held already.
 */
#include "platform/files/FileSystem.h"
#include "platform/text/FontFile.h"
#include "platform/files/TextEncoding.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nimbrel {

namespace {

// One name under which a registered face can be found. The same file and index may appear twice,
// once by family and once by file name.
struct ApplicationFont {
    std::string family; // lower case
    std::string path;
    int index { 0 };
    int weight { 400 };
    bool italic { false };
};

// The mutex guards all the other members. It is not recursive, so nothing called while it is held
// may come back through a public function that locks it.
struct Registry {
    std::mutex mutex;
    std::vector<ApplicationFont> applicationFonts;
    // Installed fonts found by fontconfig, by "family|weight|italic".
    std::unordered_map<std::string, std::optional<TextFace::Resolved>> installed;
    // Shared faces by file, size and synthesis; a face lives while a font uses it.
    std::map<std::string, std::weak_ptr<TextFace>> faces;
    // Installed fonts that drew characters of a block, by block and style, and every such
    // font of a style, so that a script spread over many blocks asks fontconfig once.
    std::unordered_map<uint64_t, std::vector<TextFace::Resolved>> blockFonts;
    std::unordered_map<uint64_t, std::vector<TextFace::Resolved>> styleFonts;
    // Characters (with their style) that no installed font has.
    std::unordered_set<uint64_t> uncovered;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

// Changes ASCII letters only and leaves other UTF-8 bytes alone, so the result does not depend on
// the locale. Names compared with it must have gone through it as well.
std::string Lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// The one border between regular and bold: 599 is regular, 600 is bold. Synthesis and the fallback
// caches both follow it.
bool IsBold(int weight) { return weight >= 600; }

// Faces a theme may name that are not installed here, and the installed
// family drawn with the same metrics. Any other unknown face takes Liberation Sans.
const char* MetricCompatibleFamily(const std::string& lowerFamily)
{
    static const std::pair<const char*, const char*> table[] = {
        { "arial", "Liberation Sans" },
        { "helvetica", "Liberation Sans" },
        { "tahoma", "Liberation Sans" },
        { "segoe ui", "Liberation Sans" },
        { "microsoft sans serif", "Liberation Sans" },
        { "ms sans serif", "Liberation Sans" },
        { "sans-serif", "Liberation Sans" },
        { "times new roman", "Liberation Serif" },
        { "times", "Liberation Serif" },
        { "georgia", "Liberation Serif" },
        { "serif", "Liberation Serif" },
        { "courier new", "Liberation Mono" },
        { "courier", "Liberation Mono" },
        { "consolas", "Liberation Mono" },
        { "lucida console", "Liberation Mono" },
        { "monospace", "Liberation Mono" },
        // DejaVu Sans descends from the face Verdana's metrics were drawn after.
        { "verdana", "DejaVu Sans" },
    };
    for (const auto& [name, substitute] : table) {
        if (lowerFamily == name)
            return substitute;
    }
    return "Liberation Sans";
}

// Runs the initialisation once, even with several threads asking, and remembers a failure too:
// after one, every later lookup through fontconfig finds nothing.
bool FontconfigReady()
{
    static const bool ready = [] {
        if (FcInit() != FcTrue)
            return false;
        // Fontconfig keeps its configuration until told to let go; letting go at exit
        // keeps leak checkers quiet about memory that was never lost.
        std::atexit([] { FcFini(); });
        return true;
    }();
    return ready;
}

// The installed font of a family, through fontconfig. With requireFamily the
// match must really be of that family (fontconfig otherwise answers with its
// best substitute, which would hide the metric-compatible choice).
// With a character (covering not 0), the match must have that character; fontconfig
// ranks coverage ahead of the family.
std::optional<TextFace::Resolved> MatchInstalled(const std::string& family, int weight, bool italic, bool requireFamily, char32_t covering = 0)
{
    if (!FontconfigReady())
        return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return std::nullopt;
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The pattern keeps its own reference to the character set, so ours can be released straight
    // away.
    if (covering != 0) {
        FcCharSet* characters = FcCharSetCreate();
        FcCharSetAddChar(characters, covering);
        FcPatternAddCharSet(pattern, FC_CHARSET, characters);
        FcCharSetDestroy(characters);
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have been made on the pattern: the first applies
    // the configured rules, the second fills in what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return std::nullopt;

    std::optional<TextFace::Resolved> found;
    FcChar8* file = nullptr;
    FcCharSet* matchedCharacters = nullptr;
    // The match is only the closest font, so its character set is checked again here; a font
    // without the character counts as no match.
    const bool covers = covering == 0
        || (FcPatternGetCharSet(match, FC_CHARSET, 0, &matchedCharacters) == FcResultMatch && FcCharSetHasChar(matchedCharacters, covering));
    if (covers && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        std::string wanted = Lower(family);
        std::string matchedFamily;
        bool familyMatches = false;
        FcChar8* name = nullptr;
        // A font can carry several family names, for instance in several languages. Any of them
        // may satisfy the request, but the first is the one reported.
        for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
            if (n == 0)
                matchedFamily = reinterpret_cast<const char*>(name);
            if (Lower(reinterpret_cast<const char*>(name)) == wanted)
                familyMatches = true;
        }
        if (familyMatches || !requireFamily) {
            TextFace::Resolved resolved;
            resolved.path = reinterpret_cast<const char*>(file);
            int index = 0;
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
                resolved.index = index;
            resolved.family = matchedFamily;
            int matchedWeight = FC_WEIGHT_REGULAR;
            FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
            int slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(match, FC_SLANT, 0, &slant);
            // Compared on fontconfig's own weight scale, not the 1 to 1000 scale of `weight`. A
            // request for 700 answered by a regular file is emboldened; one answered by a demibold
            // or heavier file is left as it is.
            resolved.embolden = IsBold(weight) && matchedWeight < FC_WEIGHT_DEMIBOLD;
            // Only an upright match is slanted; an italic or oblique file already leans.
            resolved.oblique = italic && slant == FC_SLANT_ROMAN;
            found = resolved;
        }
    }
    // `file` and the family names point into the match, so they had to be copied into `found`
    // before this.
    FcPatternDestroy(match);
    return found;
}

// MatchInstalled with its answers remembered, including "no such font", so a missing family is not
// asked for again on each request. "Arial" at 700 italic with the family required has the key
// "arial|700|if"; the trailing "f" keeps strict and loose answers apart.
std::optional<TextFace::Resolved> CachedInstalled(Registry& registry, const std::string& family, int weight, bool italic, bool requireFamily)
{
    std::string key = Lower(family) + "|" + std::to_string(weight) + "|" + (italic ? "i" : "r") + (requireFamily ? "f" : "");
    auto it = registry.installed.find(key);
    if (it != registry.installed.end())
        return it->second;
    // Fuzzed or odd themes could ask for endless names; the lookup is cheap enough to redo.
    if (registry.installed.size() > 512)
        registry.installed.clear();
    auto found = MatchInstalled(family, weight, italic, requireFamily);
    registry.installed.emplace(key, found);
    return found;
}

// The registered font of that family nearest in weight and slant; on a tie the one registered
// first wins.
std::optional<TextFace::Resolved> MatchApplicationFont(const Registry& registry, const std::string& lowerFamily, int weight, bool italic)
{
    const ApplicationFont* best = nullptr;
    int bestScore = 0;
    for (const auto& font : registry.applicationFonts) {
        if (font.family != lowerFamily)
            continue;
        // Registered weights are 400 or 700, so for requested weights of 1 to 1000 the difference
        // stays below 1000 and slant decides first. For 700 italic, an upright bold scores 0 +
        // 1000 and an italic regular 300 + 0, so the italic is taken and emboldened.
        int score = std::abs(font.weight - weight) + (font.italic != italic ? 1000 : 0);
        if (!best || score < bestScore) {
            best = &font;
            bestScore = score;
        }
    }
    if (!best)
        return std::nullopt;
    TextFace::Resolved resolved;
    resolved.path = best->path;
    resolved.index = best->index;
    resolved.family = best->family;
    resolved.embolden = IsBold(weight) && !IsBold(best->weight);
    resolved.oblique = italic && !best->italic;
    return resolved;
}

// Every file the request could use, best first.
std::vector<TextFace::Resolved> Candidates(Registry& registry, const FontRequest& request)
{
    std::vector<TextFace::Resolved> candidates;
    std::string family = ToUtf8(request.face);
    std::string lower = Lower(family);
    // Asked afresh each time, not cached, so a font registered later is found by the next request
    // without clearing anything.
    if (auto font = MatchApplicationFont(registry, lower, request.weight, request.italic))
        candidates.push_back(*font);
    if (!family.empty()) {
        if (auto font = CachedInstalled(registry, family, request.weight, request.italic, true))
            candidates.push_back(*font);
    }
    // The family is required here too, so a substitute that is not installed drops out instead of
    // bringing in some other font. The list may name the same file twice, which only costs a
    // second try when the first did not open.
    for (const char* fallback : { MetricCompatibleFamily(lower), "Liberation Sans", "DejaVu Sans" }) {
        if (auto font = CachedInstalled(registry, fallback, request.weight, request.italic, true))
            candidates.push_back(*font);
    }
    // The last resort takes whatever fontconfig offers for this name.
    if (auto font = CachedInstalled(registry, "sans-serif", request.weight, request.italic, false))
        candidates.push_back(*font);
    return candidates;
}

// Keeps the name inside the program folder once it is joined into a path: no separators, drive
// colon, embedded null or "..". Single dots are allowed, so "My.Font" passes and "a..b" does not.
bool IsPlainFileName(std::u16string_view name)
{
    if (name.empty() || name.size() > 255)
        return false;
    if (name.find(u"..") != std::u16string_view::npos)
        return false;
    for (char16_t c : name) {
        if (c == u'\\' || c == u'/' || c == 0 || c == u':')
            return false;
    }
    return true;
}

// Reads only the bold flag, so in-between weights are lost: a light face counts as 400 and a black
// one without the flag does too.
int OpenTypeWeight(FT_Face face)
{
    return (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
}

}

// Created on first use and never released. A failed start is remembered as null, so callers must
// check for it.
FT_Library SharedFreeType()
{
    static FT_Library library = [] {
        FT_Library created = nullptr;
        if (FT_Init_FreeType(&created) != 0)
            return static_cast<FT_Library>(nullptr);
        return created;
    }();
    return library;
}

std::mutex& FreeTypeLock()
{
    static std::mutex lock;
    return lock;
}

// Works in two stages: reads the faces of the file under FreeTypeLock(), then adds them to the
// registry under its own mutex. The first lock is released before the second is taken, so the two
// are never held together here.
bool RegisterApplicationFont(std::u16string_view name)
{
    if (!IsPlainFileName(name))
        return false;
    std::u16string systemPath = ProgramFolder() + u"\\" + std::u16string(name) + u".ttf";
    if (!FileExists(systemPath))
        return false;
    std::string path = MapPath(systemPath);

    std::vector<ApplicationFont> found;
    {
        std::lock_guard libraryLock(FreeTypeLock());
        FT_Library library = SharedFreeType();
        if (!library)
            return false;
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
            return false;
        // A collection holds several faces in one file; at most the first 16 are looked at, so one
        // with 20 gives indexes 0 to 15.
        long count = std::clamp<long>(face->num_faces, 1, 16);
        for (long index = 0; index < count; ++index) {
            // Index 0 is the face already open; later ones are opened in turn and closed at the
            // end of their round. The first is closed once, after the loop.
            FT_Face current = face;
            if (index > 0 && FT_New_Face(library, path.c_str(), index, &current) != 0)
                break;
            // Bitmap-only faces and faces without a family name are passed over; a file with
            // nothing else is refused below.
            if (current->family_name && FT_IS_SCALABLE(current)) {
                ApplicationFont font;
                font.family = Lower(current->family_name);
                font.path = path;
                font.index = static_cast<int>(index);
                font.weight = OpenTypeWeight(current);
                font.italic = (current->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
                found.push_back(font);
            }
            if (index > 0)
                FT_Done_Face(current);
        }
        FT_Done_Face(face);
    }
    if (found.empty())
        return false;

    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // The file's own name also finds it, for themes that name the file rather than the family.
    std::string stem = Lower(ToUtf8(name));
    // Only for a file with one usable face, since a file name could not say which of several is
    // meant. Nothing is added when the family already equals the file name.
    if (found.size() == 1 && found.front().family != stem) {
        ApplicationFont byName = found.front();
        byName.family = stem;
        found.push_back(byName);
    }
    for (const auto& font : found) {
        // Registering the same file again adds no duplicates and still returns true.
        bool known = std::any_of(registry.applicationFonts.begin(), registry.applicationFonts.end(), [&](const ApplicationFont& other) {
            return other.family == font.family && other.path == font.path && other.index == font.index;
        });
        if (!known)
            registry.applicationFonts.push_back(font);
    }
    return true;
}

namespace {

// The shared face for a resolved file at a size; null when the file cannot be opened.
std::shared_ptr<TextFace> OpenResolved(Registry& registry, TextFace::Resolved resolved, int size, int weight, bool italic)
{
    resolved.pixelSize = size;
    resolved.weight = weight;
    resolved.italic = italic;
    // Holds everything that sets one shared face apart from another. Index 0 of a file at 12
    // pixels, weight 400, upright and without synthesis ends in "|0|12||400". Weight and slant are
    // part of it even when they change no outline, because a face reports them.
    std::string key = resolved.path + "|" + std::to_string(resolved.index) + "|" + std::to_string(size) + "|" + (resolved.embolden ? "b" : "")
        + (resolved.oblique ? "o" : "") + "|" + std::to_string(weight) + (italic ? "i" : "") + (resolved.fallback ? "|fallback" : "");
    auto it = registry.faces.find(key);
    if (it != registry.faces.end()) {
        // The map holds weak pointers, so an entry may outlive its face; then the face is opened
        // again and the entry replaced.
        if (auto face = it->second.lock())
            return face;
    }
    auto face = std::make_shared<TextFace>(resolved);
    if (!face->IsValid())
        return nullptr;
    // Forget the faces no font uses any more.
    std::erase_if(registry.faces, [](const auto& entry) { return entry.second.expired(); });
    registry.faces[key] = face;
    return face;
}

}

std::shared_ptr<TextFace> OpenFontFace(const FontRequest& request)
{
    Registry& registry = TheRegistry();
    // Held through the whole search, so two threads with the same request get one face rather than
    // opening it twice.
    std::lock_guard lock(registry.mutex);
    int size = std::clamp(request.pixelSize, MinFontPixelSize, MaxFontPixelSize);
    int weight = std::clamp(request.weight, 1, 1000);

    // The clamped values go into the matching as well, so the caches never see a size or weight
    // out of range.
    for (const auto& resolved : Candidates(registry, { request.face, size, weight, request.italic })) {
        if (auto face = OpenResolved(registry, resolved, size, weight, request.italic))
            return face;
    }
    return nullptr;
}

// Looks in four steps, cheapest first: fonts that served this block, characters known to be
// missing, fonts that served other blocks in this style, and last a fontconfig query. A success in
// the later steps is added to the block's list.
std::shared_ptr<TextFace> OpenFallbackFace(char32_t c, int pixelSize, int weight, bool italic)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const uint64_t style = (IsBold(weight) ? 2u : 0u) | (italic ? 1u : 0u);
    // A block is 256 characters, and the two low bits hold the style. U+4E2D in bold upright is
    // block 0x4E with style 2, so the key is 0x13A. An entry keeps the file and its synthesis, not
    // a size, and serves every weight on the same side of the bold border.
    auto& known = registry.blockFonts[(static_cast<uint64_t>(c >> 8) << 2) | style];
    for (const auto& resolved : known) {
        auto face = OpenResolved(registry, resolved, pixelSize, weight, italic);
        if (face && face->HasGlyph(c))
            return face;
    }
    // The same packing with the whole character: U+4E2D in bold upright gives 0x138B6.
    const uint64_t character = (static_cast<uint64_t>(c) << 2) | style;
    if (registry.uncovered.count(character))
        return nullptr;
    auto sameFile = [](const TextFace::Resolved& a) {
        return [&a](const TextFace::Resolved& b) { return a.path == b.path && a.index == b.index; };
    };
    auto& styleKnown = registry.styleFonts[style];
    for (const auto& resolved : styleKnown) {
        // Fonts in the block's list have just been tried for this character and lacked it.
        if (std::any_of(known.begin(), known.end(), sameFile(resolved)))
            continue;
        auto face = OpenResolved(registry, resolved, pixelSize, weight, italic);
        if (face && face->HasGlyph(c)) {
            known.push_back(resolved);
            return face;
        }
    }
    // No family is named, so the character, weight and slant steer the match.
    auto found = MatchInstalled("", weight, italic, false, c);
    // A match already in the block's list was tried above without success, so the search ends
    // there.
    if (found && std::none_of(known.begin(), known.end(), sameFile(*found))) {
        // Set before the copies go into both lists, so later uses carry it too. HasGlyph is called
        // here with the registry locked, and a face that searched for fallbacks of its own would
        // need that same lock.
        found->fallback = true;
        known.push_back(*found);
        if (std::none_of(styleKnown.begin(), styleKnown.end(), sameFile(*found)))
            styleKnown.push_back(*found);
        auto face = OpenResolved(registry, *found, pixelSize, weight, italic);
        if (face && face->HasGlyph(c))
            return face;
    }
    // Texts of unusual characters could ask endlessly; asking again later is only slower.
    if (registry.uncovered.size() > 4096)
        registry.uncovered.clear();
    // Also reached when the matched font could not be opened or lacked the glyph after all, so
    // that search is not repeated until the set is cleared.
    registry.uncovered.insert(character);
    return nullptr;
}

// Asks fontconfig for a list of all fonts with the character rather than for a best match. Neither
// reads nor fills the caches, and application fonts do not count.
bool InstalledFontsCover(char32_t c)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (!FontconfigReady())
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* characters = FcCharSetCreate();
    FcCharSetAddChar(characters, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, characters);
    FcCharSetDestroy(characters);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    bool covered = fonts && fonts->nfont > 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return covered;
}

// Faces still held by callers stay usable, since the registry owns none of them; a new request
// just opens its own.
void ResetFontsForTests()
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.applicationFonts.clear();
    registry.installed.clear();
    registry.faces.clear();
    registry.blockFonts.clear();
    registry.styleFonts.clear();
    registry.uncovered.clear();
}

}
