/*
 * Turns the JSON, PNG and WAV files under a content root into shared assets, template trees and
 * scene trees, each read once and then kept under its normalized path. A request goes from the
 * store to its State, which normalizes the path, looks in the cache, refuses a file that is
 * already being read, parses it and hands the document to a reader. The readers call back into
 * State for the files that fields name, so loading recurses, and the loading stack is what reveals
 * a cycle. Object references wait until a tree is complete, and a file enters the cache only after
 * its checks pass. Problems are thrown as errors that name a file and a field path, blaming the
 * referring field where there is one.
 */
#include "engine/content/Content.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Valid layers are 0..31. The constructor holds the layer names to this range, and ReadLayer holds
// the numbers in files to it.
constexpr int kLayerCount = 32;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string WithArticle(const std::string& kind) { return (kind == "asset" ? "an " : "a ") + kind; }

// The result keeps its dot and is lower-cased, so "art/Hero.PNG" gives ".png" and callers can
// compare against one spelling. A dot before the last slash belongs to a folder: "v1.2/readme" has
// no extension and gives an empty string.
std::string Extension(const std::string& contentPath) {
    const auto slash = contentPath.rfind('/');
    const auto dot = contentPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = contentPath.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Only the last extension goes: "scenes/town.v2.json" gives "town.v2". A name whose only dot is
// its first character is kept whole, so that the result is not empty.
std::string Stem(const std::string& contentPath) {
    const auto slash = contentPath.rfind('/');
    std::string name = slash == std::string::npos ? contentPath : contentPath.substr(slash + 1);
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The normal form of a content path, or the reason it is refused.
std::optional<std::string> Normalize(const std::string& raw, std::string& problem) {
    if (raw.empty()) {
        problem = "empty content path";
        return std::nullopt;
    }
    if (raw.find('\\') != std::string::npos) {
        problem = "content path " + Quoted(raw) + " contains a backslash; use '/'";
        return std::nullopt;
    }
    if (raw.find('\0') != std::string::npos) {
        problem = "content path contains a NUL character";
        return std::nullopt;
    }
    if (raw.front() == '/') {
        problem = "content path " + Quoted(raw) + " is absolute; content paths are relative to the content root";
        return std::nullopt;
    }
    // Rebuilds the path from its segments, leaving out empty ones and ".", so that different
    // spellings of a file share one cache key: "./a//b/" becomes "a/b".
    std::string out;
    std::size_t start = 0;
    // The bound includes raw.size() because a trailing slash leaves start exactly there. substr
    // then gives an empty last segment, which is skipped, and the loop ends.
    while (start <= raw.size()) {
        const auto slash = raw.find('/', start);
        const std::size_t end = slash == std::string::npos ? raw.size() : slash;
        const std::string segment = raw.substr(start, end - start);
        // A ".." is refused and not resolved, even where the result would stay inside the root, as
        // in "a/../b".
        if (segment == "..") {
            problem = "content path " + Quoted(raw) + " has a '..' segment; content paths stay inside the content root";
            return std::nullopt;
        }
        if (!segment.empty() && segment != ".") {
            if (!out.empty()) out += '/';
            out += segment;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // Reached by paths such as "." or "./", which are not empty but have no segment left.
    if (out.empty()) {
        problem = "content path " + Quoted(raw) + " names no file";
        return std::nullopt;
    }
    return out;
}

// The names are those used in content files and problem texts. The engine's own types are answered
// directly, others through the registry; the last resort, type.name(), is spelled differently from
// compiler to compiler.
std::string TypeDisplayName(std::type_index type) {
    if (type == std::type_index(typeid(GameObject))) return "GameObject";
    if (type == std::type_index(typeid(Transform))) return "Transform";
    if (type == std::type_index(typeid(Component))) return "Component";
    if (type == std::type_index(typeid(Sprite))) return "Sprite";
    if (type == std::type_index(typeid(AudioClip))) return "AudioClip";
    if (const TypeInfo* info = TypeRegistry::Global().Find(type)) return info->name;
    return type.name();
}

std::string ObjectTypeName(const Object& o) {
    if (dynamic_cast<const GameObject*>(&o)) return "GameObject";
    return TypeDisplayName(std::type_index(typeid(o)));
}

// The type a component reports for itself goes first, then the registry is asked for its dynamic
// type. The result can be null, which CopyComponentFields tests for and CloneShape relies on not
// happening.
const TypeInfo* ComponentTypeInfo(const Component& c) {
    return c.Type() ? c.Type() : TypeRegistry::Global().Find(std::type_index(typeid(c)));
}

// Deeper than any authored file (the shipped ones stay under sixteen levels), shallow enough that
// the readers, which recurse over objects and records, stay far from the end of the stack.
constexpr int kMaxJsonDepth = 256;
// An object tree deeper than this is refused: reading, cloning, instancing and destroying walk
// object trees recursively. Without embedded templates a file cannot nest objects this deep
// (each level takes an object and its "children" array); embedded templates can.
constexpr int kMaxObjectDepth = 128;
// Objects in one template or scene, embedded templates counted in full. Templates that embed
// others twice at every level double with each one: twenty levels of a few bytes each would make
// a million objects, and every instance of them as many again. The largest shipped template, a
// chapter, has 834.
constexpr std::size_t kMaxFileObjects = 100000;
// Far beyond any level of this game, near enough that world poses, physics and the navigation
// grid stay exact and within their integer cell coordinates.
constexpr float kMaxCoordinate = 1e5f;

// A game's sounds are short; a file far past this is not one of them.
constexpr std::size_t kMaxSoundFileBytes = std::size_t{64} << 20;

// Problem texts quote what the file holds; a token can be the rest of a large file.
constexpr std::size_t kExcerptLength = 40;

std::string Excerpt(std::string_view text, std::size_t length = kExcerptLength) {
    if (text.size() <= length) return std::string(text);
    // text[cut] is the first byte left out. While it is a continuation byte, the cut lies inside a
    // character and moves back to that character's first byte, so the excerpt may be a few bytes
    // shorter than the length asked for.
    std::size_t cut = length;
    // Not in the middle of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

// The library's text without its "[json.exception.parse_error.101] " prefix.
std::string_view LibraryMessage(const nlohmann::json::exception& e) {
    // The view points into the exception's own text, so it can be used only while the exception
    // lives.
    std::string_view what = e.what();
    if (what.starts_with("[json.exception.")) {
        if (const auto bracket = what.find("] "); bracket != std::string_view::npos) what.remove_prefix(bracket + 2);
    }
    return what;
}

// nlohmann reports "parse error at line 3, column 14: syntax error ... - ...; last read: '...'",
// optionally followed by "; expected ...". The token read last is quoted in full, however long, so
// it is cut down to an excerpt here. Plain string scans: the message is outside input.
std::string DescribeParseError(const nlohmann::json::parse_error& e) {
    std::string_view what = LibraryMessage(e);
    constexpr std::string_view kPositioned = "parse error at ";
    constexpr std::string_view kUnpositioned = "parse error: ";
    std::string out = "malformed JSON";
    if (what.starts_with(kPositioned)) {
        what.remove_prefix(kPositioned.size());
        out += " at ";
    } else {
        if (what.starts_with(kUnpositioned)) what.remove_prefix(kUnpositioned.size());
        out += ": ";
    }
    constexpr std::string_view kLastRead = "; last read: '";
    // The message is taken apart around the token. With "...; last read: 'abc'; expected ']'",
    // tokenStart points at a and tokenEnd at the quote after c, so just abc is shortened while the
    // position and the expectation stay whole.
    const auto lastRead = what.find(kLastRead);
    if (lastRead == std::string_view::npos) return out + std::string(what);
    const std::size_t tokenStart = lastRead + kLastRead.size();
    constexpr std::string_view kExpected = "'; expected ";
    // Searched from the end, because the token is text from the file and may itself contain these
    // words.
    std::size_t tokenEnd = what.rfind(kExpected);
    if (tokenEnd == std::string_view::npos || tokenEnd < tokenStart) {
        // Without an expectation the token runs to the closing quote of the message. The size test
        // keeps the opening quote from being taken for the closing one when nothing follows it.
        tokenEnd = what.back() == '\'' && what.size() > tokenStart ? what.size() - 1 : what.size();
    }
    out += what.substr(0, tokenStart);
    out += Excerpt(what.substr(tokenStart, tokenEnd - tokenStart));
    out += what.substr(tokenEnd);
    return out;
}

// Follows the parser through a document, so that a problem found while parsing (a number beyond
// a double's range, nesting too deep) is reported at its field path, and so that too deep a
// document is refused before anything recursive sees it.
class ParseTracker {
public:
    explicit ParseTracker(std::string file_) : file(std::move(file_)) {}

    // Returning true tells the parser to keep the value, so tracking leaves the document
    // unchanged. The outermost value has depth 0, so 256 nested levels pass and the 257th is
    // refused as it opens.
    bool Event(int depth, nlohmann::json::parse_event_t event, const Json& parsed) {
        using E = nlohmann::json::parse_event_t;
        switch (event) {
        case E::object_start:
        case E::array_start:
            // The new object or array is counted in the array around it, so this must come before
            // its own level is pushed. It also makes the path in the depth error name the right
            // element.
            CountElement();
            if (depth >= kMaxJsonDepth) {
                throw ContentError(file, Path(false), "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
            }
            levels.push_back({event == E::array_start, 0, {}});
            break;
        case E::key:
            if (!levels.empty()) levels.back().key = parsed.get<std::string>();
            break;
        case E::value:
            CountElement();
            break;
        case E::object_end:
        case E::array_end:
            // The closing value was already counted when it opened, so its level is just removed.
            if (!levels.empty()) levels.pop_back();
            break;
        }
        return true;
    }

    // The field path of the value being read: the element of the innermost array after the last
    // one announced, when pending (the parser failed while reading it).
    std::string Path(bool pending) const {
        // For {"a": [1, {"b": 2}]}, while b is read, the levels are the key a, an array with count
        // 2 and the key b, which gives a, index 1, b.
        std::string s;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const Level& level = levels[i];
            if (level.array) {
                // count - 1 cannot wrap: an array that holds a deeper level, or whose element was
                // just announced, has a count of at least 1. A number the parser failed on was
                // never announced, so for [1, 1e400] the count is 1, and pending makes that the
                // index.
                const std::size_t index = pending && i + 1 == levels.size() ? level.count : level.count - 1;
                s += ReadContext::IndexSegment(index);
            } else {
                if (!s.empty()) s += '.';
                s += level.key;
            }
        }
        return s;
    }

private:
    struct Level {
        bool array;
        std::size_t count; // elements announced so far, arrays only
        std::string key;   // the member being read, objects only
    };

    // Does nothing inside an object, where the key tells which member is being read.
    void CountElement() {
        if (!levels.empty() && levels.back().array) ++levels.back().count;
    }

    std::string file;
    std::vector<Level> levels;
};

// The quoted part of "number overflow parsing '1e400'".
std::string QuotedToken(std::string_view message) {
    const auto open = message.find('\'');
    const auto close = message.rfind('\'');
    if (open == std::string_view::npos || close <= open) return {};
    return std::string(message.substr(open + 1, close - open - 1));
}

Json ParseDocument(const std::string& path, const std::string& text) {
    // Declared outside the try block so that the catches can still ask for the path: its levels
    // stand as they were when the parser stopped.
    ParseTracker tracker(path);
    try {
        return Json::parse(text, [&tracker](int depth, nlohmann::json::parse_event_t event, Json& parsed) {
            return tracker.Event(depth, event, parsed);
        });
    } catch (const nlohmann::json::parse_error& e) {
        // A syntax error carries its line and column in the text, so no field path is given.
        throw ContentError(path, "", DescribeParseError(e));
    } catch (const nlohmann::json::out_of_range& e) {
        // 406: the lexer read a number that no double holds.
        if (e.id == 406) {
            throw ContentError(path, tracker.Path(true),
                               "the number " + Excerpt(QuotedToken(LibraryMessage(e))) + " is beyond the range of a double");
        }
        throw ContentError(path, tracker.Path(true), "malformed JSON: " + Excerpt(LibraryMessage(e), 200));
    } catch (const nlohmann::json::exception& e) {
        throw ContentError(path, tracker.Path(true), "malformed JSON: " + Excerpt(LibraryMessage(e), 200));
    }
}

// Counts the object itself too, so the result is at least 1. ReadObject holds this number against
// the limit before it copies a template.
std::size_t CountObjects(const GameObject& object) {
    std::size_t count = 1;
    for (const auto& child : object.Children()) count += CountObjects(*child);
    return count;
}

// The number of levels, with 1 for an object without children.
int Height(const GameObject& object) {
    int below = 0;
    for (const auto& child : object.Children()) below = std::max(below, Height(*child));
    return below + 1;
}

// The pairs of objects and components of two trees of the same shape.
void MapTrees(const GameObject& original, GameObject& copy, CloneContext& ctx,
              std::vector<std::pair<const Component*, Component*>>& components) {
    // Pairs are made by position, so both trees must list their components and children in the
    // same order. Where one side has more entries, the surplus is left unpaired.
    ctx.Add(&original, &copy);
    const auto& oc = original.Components();
    const auto& cc = copy.Components();
    for (std::size_t i = 0; i < oc.size() && i < cc.size(); ++i) {
        ctx.Add(oc[i].get(), cc[i].get());
        // Component 0 is the transform. It is mapped, so that references to it can be redirected,
        // but its values are not listed for the field copy because CloneShape sets them itself.
        if (i > 0) components.emplace_back(oc[i].get(), cc[i].get());
    }
    const auto& ochildren = original.Children();
    const auto& cchildren = copy.Children();
    for (std::size_t i = 0; i < ochildren.size() && i < cchildren.size(); ++i) {
        MapTrees(*ochildren[i], *cchildren[i], ctx, components);
    }
}

// Call this only after MapTrees has covered the whole tree: a field may refer to an object that
// comes later, and ctx can redirect it only if that pair is already known.
void CopyComponentFields(const std::vector<std::pair<const Component*, Component*>>& components, CloneContext& ctx) {
    for (const auto& [from, to] : components) {
        if (const TypeInfo* info = ComponentTypeInfo(*from)) info->CopyFields(from, to, ctx);
    }
}

// Copies the structure without component fields: names, layers, active flags, transforms, and
// fresh components that still hold their defaults. Components are attached and children adopted in
// the original order, which MapTrees depends on to pair them by index.
std::unique_ptr<GameObject> CloneShape(const GameObject& original) {
    auto copy = std::make_unique<GameObject>(original.Name());
    copy->SetLayer(original.Layer());
    copy->SetActive(original.ActiveSelf());
    const Transform& ot = original.GetTransform();
    Transform& ct = copy->GetTransform();
    ct.SetLocalPosition(ot.LocalPosition());
    ct.SetLocalRotation(ot.LocalRotation());
    ct.SetLocalScale(ot.LocalScale());
    // Starts at 1 because a new GameObject already has its transform, filled in above.
    for (std::size_t i = 1; i < original.Components().size(); ++i) {
        const Component& oc = *original.Components()[i];
        const TypeInfo* info = ComponentTypeInfo(oc);
        auto cc = info->createComponent();
        cc->SetEnabled(oc.Enabled());
        const std::type_index type = info->type;
        copy->AttachComponent(std::move(cc), type);
    }
    for (const auto& child : original.Children()) copy->AdoptChild(CloneShape(*child));
    return copy;
}

// A deep copy outside any world, references inside the tree pointing into the copy. Only trees
// the store read are copied, so every component type is registered.
std::unique_ptr<GameObject> CloneDetached(const GameObject& original) {
    // Three passes in a fixed order: build the whole copy, map each original to its counterpart,
    // then copy the fields. Copying fields while building would meet references to objects that
    // have no copy yet.
    auto copy = CloneShape(original);
    CloneContext ctx;
    std::vector<std::pair<const Component*, Component*>> components;
    MapTrees(original, *copy, ctx, components);
    CopyComponentFields(components, ctx);
    return copy;
}

// Undoes a push on every way out, so that errors thrown mid-read leave the stack as it was.
class LoadingGuard {
public:
    // Make the guard after EnterFile has passed for the same path. The other way round, EnterFile
    // would find the path on the stack and report the file as referring to itself.
    LoadingGuard(std::vector<std::string>& s, std::string path) : stack(s) { stack.push_back(std::move(path)); }
    ~LoadingGuard() { stack.pop_back(); }
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;

private:
    std::vector<std::string>& stack;
};

} // namespace

// --- the store's state ---

struct ContentStore::State {
    // The pointer has lost its static type, so the type is stored beside it. Asset compares the
    // two types before it hands a cached value out; a caller that casts the pointer depends on
    // that.
    struct LoadedAsset {
        std::type_index type;
        std::shared_ptr<void> value;
    };

    fs::path root;
    LayerNames layers;
    std::map<std::string, LoadedAsset> assets;
    // Template hands out plain pointers to these trees. The unique_ptr keeps each tree at its
    // address while the map grows.
    std::map<std::string, std::unique_ptr<GameObject>> templates;
    // A scene is kept as one detached object whose children are the scene's root objects.
    std::map<std::string, std::unique_ptr<GameObject>> scenes;
    std::vector<std::string> loading; // files being read, outermost first

    // Reports a problem found while resolving a file named by another one: against the referring
    // field when there is one, else against the file itself. Never returns.
    [[noreturn]] static void Fail(ReadContext* referrer, const std::string& file, const std::string& problem) {
        // Error need not throw: LenientReadContext only records the problem and returns. The throw
        // after it makes sure that Fail does not return with such a context either.
        if (referrer) {
            referrer->Error(problem);
            throw ContentError(referrer->File(), referrer->FieldPath(), problem);
        }
        throw ContentError(file, "", problem);
    }

    // The returned form is the key used in the caches and on the loading stack, so the other
    // loaders start here. Fail does not return, so normal holds a value at the end.
    std::string Resolve(const std::string& raw, ReadContext* referrer) const {
        std::string problem;
        const auto normal = Normalize(raw, problem);
        if (!normal) Fail(referrer, raw, problem);
        return *normal;
    }

    // Only looks for the path and does not add it; LoadingGuard does that. With a, b and c being
    // read, a request for b reports "b -> c -> b", leaving out a, which is not part of the cycle.
    void EnterFile(const std::string& path, ReadContext* referrer) const {
        if (std::find(loading.begin(), loading.end(), path) == loading.end()) return;
        std::string chain;
        for (auto it = std::find(loading.begin(), loading.end(), path); it != loading.end(); ++it) chain += *it + " -> ";
        Fail(referrer, path, "circular reference: " + chain + path);
    }

    std::string ReadBytes(const std::string& path, ReadContext* referrer, std::size_t limit = std::string::npos) const {
        const fs::path file = root / fs::path(path);
        std::error_code ec;
        // A folder or another special file is refused here like a missing one. The error_code form
        // keeps a failing file system query from throwing its own exception, so the problem is
        // reported through Fail.
        if (!fs::is_regular_file(file, ec)) {
            Fail(referrer, path, referrer ? "missing file " + Quoted(path) : std::string("missing file"));
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) Fail(referrer, path, "cannot open file " + Quoted(path));
        std::string bytes;
        if (limit == std::string::npos) {
            std::ostringstream s;
            s << in.rdbuf();
            bytes = s.str();
        } else {
            bytes.resize(limit);
            in.read(bytes.data(), static_cast<std::streamsize>(limit));
            // A file shorter than the limit ends the read early, and the buffer is cut to the
            // bytes that arrived.
            bytes.resize(static_cast<std::size_t>(in.gcount()));
        }
        return bytes;
    }

    Json ReadDocument(const std::string& path, ReadContext* referrer) const {
        // Decided from the name alone, before the file is opened, so a template field that names a
        // picture is reported as such and not as malformed JSON.
        if (Extension(path) != ".json") {
            Fail(referrer, path, "content path " + Quoted(path) + " is not a JSON file");
        }
        // Errors from here on are inside the file, so they are thrown against it and not against
        // the field that asked for it.
        Json doc = ParseDocument(path, ReadBytes(path, referrer));
        if (!doc.is_object()) {
            throw ContentError(path, "", std::string("expected a JSON object, found ") + detail::JsonTypeName(doc));
        }
        return doc;
    }

    static std::string KindOf(const Json& doc, const std::string& path) {
        const auto it = doc.find("kind");
        if (it == doc.end()) throw ContentError(path, "kind", "missing; expected \"asset\", \"template\" or \"scene\"");
        if (!it->is_string()) throw ContentError(path, "kind", std::string("expected a string, found ") + detail::JsonTypeName(*it));
        const std::string kind = it->get<std::string>();
        if (kind != "asset" && kind != "template" && kind != "scene") {
            throw ContentError(path, "kind", "unknown kind " + Quoted(kind) + "; expected \"asset\", \"template\" or \"scene\"");
        }
        return kind;
    }

    static const TypeInfo& AssetType(const Json& doc, const std::string& path) {
        const auto it = doc.find("type");
        if (it == doc.end()) throw ContentError(path, "type", "missing asset type");
        if (!it->is_string()) throw ContentError(path, "type", std::string("expected a string, found ") + detail::JsonTypeName(*it));
        const std::string name = it->get<std::string>();
        const TypeInfo* info = TypeRegistry::Global().Find(name);
        if (!info) throw ContentError(path, "type", "unknown asset type " + Quoted(name));
        // Component types share the registry with asset types. After this check the caller may
        // call createAsset without testing it.
        if (info->IsComponent() || !info->createAsset) throw ContentError(path, "type", Quoted(name) + " is not an asset type");
        return *info;
    }

    // A wrong kind is the fault of the field that named the file, when there is one; otherwise the
    // file's own "kind" is blamed. A missing or unknown kind is blamed on the file in both cases,
    // because KindOf throws first.
    static void ExpectKind(const Json& doc, const std::string& path, const std::string& wanted, ReadContext* referrer) {
        const std::string kind = KindOf(doc, path);
        if (kind == wanted) return;
        if (referrer) Fail(referrer, path, Quoted(path) + " holds " + WithArticle(kind) + ", expected " + WithArticle(wanted));
        throw ContentError(path, "kind", "expected " + WithArticle(wanted) + ", found " + WithArticle(kind));
    }

    // A file that holds another type than the one asked for: the asking field is wrong, or, when
    // the game asked, the file's "type".
    [[noreturn]] static void Mismatch(const std::string& path, const std::string& held, std::type_index wanted,
                                      ReadContext* referrer) {
        const std::string problem = "holds a " + held + ", expected a " + TypeDisplayName(wanted);
        if (referrer) Fail(referrer, path, Quoted(path) + " " + problem);
        throw ContentError(path, "type", problem);
    }

    // requested is empty when any asset type will do (preloading).
    std::shared_ptr<void> Asset(const std::string& raw, std::optional<std::type_index> requested, ReadContext* referrer);
    std::shared_ptr<void> LoadSprite(const std::string& path, ReadContext* referrer);
    std::shared_ptr<void> LoadClip(const std::string& path, ReadContext* referrer);
    GameObject* Template(const std::string& raw, ReadContext* referrer);
    GameObject& Scene(const std::string& raw);
    void Any(const std::string& raw);
};

namespace {

// Reads one template or scene file: the object tree, with references and checks deferred until
// the whole tree exists.
class TreeReader : public ReadContext {
public:
    TreeReader(ContentStore::State& s, std::string f) : state(s), file(std::move(f)) {}

    std::string File() const override { return file; }

    void DeferObjectRef(const std::string& refPath, std::type_index type, std::function<void(Object*)> assign) override {
        // Without a test of the field's type only an exact type fits.
        auto exact = [type](const Object* o) {
            // For components the dynamic type must be the wanted one exactly, so an object of a
            // derived type does not fit here. DeferCheckedObjectRef lets the caller bring a wider
            // test.
            return dynamic_cast<const GameObject*>(o) ? type == std::type_index(typeid(GameObject))
                                                      : std::type_index(typeid(*o)) == type;
        };
        DeferCheckedObjectRef(refPath, type, exact, std::move(assign));
    }
    void DeferCheckedObjectRef(const std::string& refPath, std::type_index type, std::function<bool(const Object*)> accepts,
                               std::function<void(Object*)> assign) override {
        // The field path is stored as text now. By the time Finish resolves the reference, the
        // reader has left the field and could no longer name it.
        refs.push_back({refPath, type, std::move(accepts), std::move(assign), FieldPath()});
    }
    std::shared_ptr<void> LoadAsset(const std::string& contentPath, std::type_index type) override {
        // Passing this reader as the referrer makes a missing or wrong file show up at the field
        // being read.
        return state.Asset(contentPath, type, this);
    }
    GameObject* LoadTemplate(const std::string& contentPath) override { return state.Template(contentPath, this); }

    std::unique_ptr<GameObject> ReadObject(const Json& j) {
        if (!j.is_object()) {
            Error(std::string("expected an object, found ") + detail::JsonTypeName(j));
            return nullptr;
        }
        // objectDepth counts the objects around this one, 0 for the outermost, so 128 levels are
        // accepted. The guard below lowers it again on each way out, including a thrown error.
        if (objectDepth >= kMaxObjectDepth) {
            Error("objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
            return nullptr;
        }
        DepthGuard depthGuard(objectDepth);
        RefuseUnknownKeys(j, {"template", "name", "active", "layer", "position", "rotation", "scale", "components", "children"},
                          "an object", *this);
        std::unique_ptr<GameObject> object;
        if (const auto it = j.find("template"); it != j.end()) {
            Scope scope(*this, "template");
            std::string path;
            Codec<std::string>::Read(*it, path, *this);
            // The template is loaded and checked completely by a reader of its own, with its own
            // counts. Its references are already resolved, so this reader does not see them.
            const GameObject& embedded = *LoadTemplate(path);
            // The template's root takes the level of this object, hence the - 1. An object at
            // depth 3 can embed a tree of height 126, as 2 + 126 is 128, but not one of height
            // 127.
            if (objectDepth - 1 + Height(embedded) > kMaxObjectDepth) {
                Error("embedding " + Quoted(path) + " nests objects deeper than " + std::to_string(kMaxObjectDepth) + " levels");
                return nullptr;
            }
            const std::size_t embeddedObjects = CountObjects(embedded);
            // Tested before the copy is made, so that templates which double at each level are
            // refused before they take the memory.
            if (objectCount + embeddedObjects > kMaxFileObjects) {
                std::string chain;
                for (const std::string& loaded : state.loading) chain += loaded + " -> ";
                Error("embedding " + Quoted(path) + " (" + std::to_string(embeddedObjects) + " objects) makes more than " +
                      std::to_string(kMaxFileObjects) + " objects in one file (" + chain + path + ")");
                return nullptr;
            }
            objectCount += embeddedObjects;
            // The stored template is shared by everyone who embeds it. The header, components and
            // children read below change this copy and leave the template as it was.
            object = CloneDetached(embedded);
        } else {
            if (objectCount + 1 > kMaxFileObjects) {
                Error("more than " + std::to_string(kMaxFileObjects) + " objects in one file");
                return nullptr;
            }
            ++objectCount;
            object = std::make_unique<GameObject>();
        }
        // Starts from the values the object already has. An object that embeds a template
        // therefore keeps the template's name, layer and transform wherever the file leaves them
        // out, and its components and children are added to the template's.
        ReadHeader(j, *object);
        if (const auto it = j.find("components"); it != j.end()) {
            ForEachElement(*it, "components", [&](const Json& c) { ReadComponent(c, *object); });
        }
        if (const auto it = j.find("children"); it != j.end()) {
            ForEachElement(*it, "children", [&](const Json& c) { object->AdoptChild(ReadObject(c)); });
        }
        return object;
    }

    // The object at segment of the document ("root").
    std::unique_ptr<GameObject> ReadObjectAt(const Json& j, const std::string& segment) {
        Scope scope(*this, segment);
        return ReadObject(j);
    }
    // The objects of the array at segment ("objects"), as children of holder.
    void ReadObjectsInto(const Json& j, const std::string& segment, GameObject& holder) {
        ForEachElement(j, segment, [&](const Json& o) { holder.AdoptChild(ReadObject(o)); });
    }

    // Resolves the references against base (the template root, or the scene's holder of its
    // root objects), then runs the components' checks.
    void Finish(GameObject& base, bool isScene) {
        // References come first because a component's check may look at the objects its fields
        // refer to.
        for (const PendingRef& ref : refs) {
            std::string problem;
            Object* target = ResolveRef(base, isScene, ref, problem);
            if (!target) throw ContentError(file, ref.fieldPath, problem);
            ref.assign(target);
        }
        for (const PendingCheck& check : checks) {
            // The checks run after reading, when the path is empty again. Pushing the saved
            // segments makes a problem found by Validate appear at the component's own fields.
            for (const auto& segment : check.segments) PushPath(segment);
            check.info->Validate(check.component, *this);
            for (std::size_t i = 0; i < check.segments.size(); ++i) PopPath();
        }
    }

private:
    // One reference waiting for its tree: the path as written, the type wanted, the test an object
    // must pass, the setter to call with the match, and the field to blame if there is none.
    struct PendingRef {
        std::string path;
        std::type_index type;
        std::function<bool(const Object*)> accepts;
        std::function<void(Object*)> assign;
        std::string fieldPath;
    };
    class DepthGuard {
    public:
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;

    private:
        int& depth;
    };
    struct PendingCheck {
        const TypeInfo* info;
        Component* component;
        std::vector<std::string> segments;
    };

    // The path segments this reader pushed, kept so that checks can run later at the same path.
    class Scope {
    public:
        Scope(TreeReader& r, std::string segment) : reader(r) {
            // The segment is pushed before it is moved from. Both stacks must grow and shrink
            // together, because ReadComponent saves a copy of segments as the path for its later
            // check.
            reader.PushPath(segment);
            reader.segments.push_back(std::move(segment));
        }
        ~Scope() {
            reader.segments.pop_back();
            reader.PopPath();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TreeReader& reader;
    };

    template <typename F>
    void ForEachElement(const Json& j, const std::string& name, F&& read) {
        Scope scope(*this, name);
        // A null counts as an empty list.
        if (j.is_null()) return;
        if (!j.is_array()) return Error(std::string("expected an array, found ") + detail::JsonTypeName(j));
        for (std::size_t i = 0; i < j.size(); ++i) {
            // Each element has its own scope, so a problem inside it is reported with its index.
            Scope element(*this, IndexSegment(i));
            read(j[i]);
        }
    }

    template <typename V>
    void ReadMember(const Json& j, const char* name, V& value) {
        // A missing member leaves value as it is, so the caller puts the default into it
        // beforehand.
        const auto it = j.find(name);
        if (it == j.end()) return;
        Scope scope(*this, name);
        Codec<V>::Read(*it, value, *this);
    }

    void ReadHeader(const Json& j, GameObject& object) {
        // Each value is read over the object's current one and set back, which is what keeps an
        // embedded template's values for members the file does not mention.
        std::string name = object.Name();
        ReadMember(j, "name", name);
        object.SetName(name);
        bool active = object.ActiveSelf();
        ReadMember(j, "active", active);
        object.SetActive(active);
        if (const auto it = j.find("layer"); it != j.end()) {
            Scope scope(*this, "layer");
            object.SetLayer(ReadLayer(*it, object.Layer()));
        }
        Transform& t = object.GetTransform();
        Vec3 position = t.LocalPosition();
        Quat rotation = t.LocalRotation();
        Vec3 scale = t.LocalScale();
        ReadMember(j, "position", position);
        ReadMember(j, "rotation", rotation);
        ReadMember(j, "scale", scale);
        // Checked before the transform is changed, on the final value, whether it came from this
        // file or from an embedded template.
        CheckExtent("position", position);
        CheckExtent("scale", scale);
        t.SetLocalPosition(position);
        t.SetLocalRotation(rotation);
        t.SetLocalScale(scale);
    }

    void CheckExtent(const char* name, const Vec3& v) {
        const float elements[3] = {v.x, v.y, v.z};
        for (int i = 0; i < 3; ++i) {
            // Written so that a value passes only if the comparison is true. NaN compares false
            // and infinity is too large, so both go on to the error below, as does 100001, while
            // exactly 100000 passes. The first bad element ends the check.
            if (std::fabs(elements[i]) <= kMaxCoordinate) continue;
            Scope scope(*this, name);
            std::ostringstream problem;
            problem << "element " << i << " (" << elements[i] << ") is beyond the sane extent of "
                    << kMaxCoordinate << " units either way";
            return Error(problem.str());
        }
    }

    // A string is looked up among the store's layer names; anything else is read as a number from
    // 0 to 31. After a problem the current layer is returned, so that a context which carries on
    // keeps a valid one.
    int ReadLayer(const Json& j, int current) {
        if (j.is_string()) {
            const std::string name = j.get<std::string>();
            const auto it = state.layers.find(name);
            if (it == state.layers.end()) {
                Error("unknown layer " + Quoted(name));
                return current;
            }
            return it->second;
        }
        int layer = current;
        Codec<int>::Read(j, layer, *this);
        if (layer < 0 || layer >= kLayerCount) {
            Error("layer " + std::to_string(layer) + " is out of range 0.." + std::to_string(kLayerCount - 1));
            return current;
        }
        return layer;
    }

    void ReadComponent(const Json& j, GameObject& object) {
        if (!j.is_object()) return Error(std::string("expected an object, found ") + detail::JsonTypeName(j));
        RefuseUnknownKeys(j, {"type", "enabled", "fields"}, "a component", *this);
        const TypeInfo* info = ReadComponentType(j);
        if (!info) return;
        auto created = info->createComponent();
        // Components are enabled unless the file says otherwise.
        bool enabled = true;
        ReadMember(j, "enabled", enabled);
        created->SetEnabled(enabled);
        // Attached before its fields are read, so the fields are filled in on the component the
        // object now owns; the queued check keeps a pointer to that same component.
        Component& component = object.AttachComponent(std::move(created), info->type);
        // Opened even when the file has no "fields", because the segments saved below must end
        // there. The check is queued in that case too, so that a component left at its defaults is
        // still validated.
        Scope scope(*this, "fields");
        if (const auto it = j.find("fields"); it != j.end()) info->ReadFields(*it, &component, *this);
        checks.push_back({info, &component, segments});
    }

    const TypeInfo* ReadComponentType(const Json& j) {
        const auto it = j.find("type");
        if (it == j.end()) {
            Error("missing component \"type\"");
            return nullptr;
        }
        Scope scope(*this, "type");
        std::string name;
        Codec<std::string>::Read(*it, name, *this);
        // Refused with its own message: each object already has a transform, and a second one from
        // the components list would compete with it.
        if (name == "Transform") {
            Error("every object has its transform; set it with \"position\", \"rotation\" and \"scale\"");
            return nullptr;
        }
        const TypeInfo* info = TypeRegistry::Global().Find(name);
        if (!info) {
            Error("unknown component type " + Quoted(name));
            return nullptr;
        }
        if (!info->IsComponent()) {
            Error(Quoted(name) + " is not a component type");
            return nullptr;
        }
        // Not null means a registered component type, which is what lets ReadComponent call
        // createComponent straight away.
        return info;
    }

    static Object* ResolveRef(GameObject& base, bool isScene, const PendingRef& ref, std::string& problem) {
        std::string objectPath = ref.path;
        std::string typeName;
        // "Door/Lock:Hinge" is split into the object "Door/Lock" and the type "Hinge". In "a:b/c"
        // the colon comes before the last slash and belongs to an object's name, so the whole text
        // is the path.
        const auto colon = ref.path.rfind(':');
        const auto slash = ref.path.rfind('/');
        if (colon != std::string::npos && (slash == std::string::npos || colon > slash)) {
            objectPath = ref.path.substr(0, colon);
            typeName = ref.path.substr(colon + 1);
        }
        const std::string wanted = TypeDisplayName(ref.type);
        GameObject* object = base.FindChild(objectPath);
        if (!object) {
            problem = "reference " + Quoted(ref.path) + ": no object at path " + Quoted(objectPath);
            return nullptr;
        }
        // In a scene, base is just the holder of the root objects and stands for nothing in the
        // file. In a template it is the real root, so a reference to it is valid.
        if (isScene && object == &base) {
            problem = "reference " + Quoted(ref.path) + " names no object; scene paths start with a root object's name";
            return nullptr;
        }
        Object* target = nullptr;
        if (typeName.empty()) {
            // Without a type name the field decides. The object itself is tried first, then its
            // components in order, and the first one accepted wins, so the order in the file
            // matters when several would fit.
            if (ref.accepts(object)) return object;
            for (const auto& c : object->Components()) {
                if (ref.accepts(c.get())) return c.get();
            }
            problem = "reference " + Quoted(ref.path) + ": object " + Quoted(objectPath) + " has no " + wanted;
            return nullptr;
        }
        if (typeName == "Transform") {
            target = &object->GetTransform();
        } else {
            const TypeInfo* info = TypeRegistry::Global().Find(typeName);
            if (!info || !info->IsComponent()) {
                problem = "reference " + Quoted(ref.path) + ": unknown component type " + Quoted(typeName);
                return nullptr;
            }
            for (const auto& c : object->Components()) {
                const Component& component = *c;
                // The named type must match exactly; a component derived from it is not taken. Of
                // several components with that type, the first is used.
                if (std::type_index(typeid(component)) == info->type) {
                    target = c.get();
                    break;
                }
            }
            if (!target) {
                problem = "reference " + Quoted(ref.path) + ": object " + Quoted(objectPath) + " has no " + typeName;
                return nullptr;
            }
        }
        // Naming a type finds the component but does not make it fit: it must still pass the
        // field's own test.
        if (!ref.accepts(target)) {
            problem = "reference " + Quoted(ref.path) + " is a " + ObjectTypeName(*target) + ", the field needs a " + wanted;
            return nullptr;
        }
        return target;
    }

    ContentStore::State& state;
    std::string file;
    // The path segments from the outermost down to where reading stands now, copied into each
    // queued check.
    std::vector<std::string> segments;
    std::vector<PendingRef> refs;
    std::vector<PendingCheck> checks;
    int objectDepth = 0;
    // Counts the objects of this file, with embedded templates in full. It does not go down again,
    // unlike objectDepth.
    std::size_t objectCount = 0;
};

// Reads one asset file. Assets are not object trees, so references to objects stay errors.
class AssetReader : public ReadContext {
public:
    AssetReader(ContentStore::State& s, std::string f) : state(s), file(std::move(f)) {}
    std::string File() const override { return file; }
    std::shared_ptr<void> LoadAsset(const std::string& contentPath, std::type_index type) override {
        // Passing this reader on lets an asset that names other files have their problems reported
        // at its own field.
        return state.Asset(contentPath, type, this);
    }
    GameObject* LoadTemplate(const std::string& contentPath) override { return state.Template(contentPath, this); }

private:
    ContentStore::State& state;
    std::string file;
};

} // namespace

std::shared_ptr<void> ContentStore::State::Asset(const std::string& raw, std::optional<std::type_index> requested,
                                                 ReadContext* referrer) {
    const std::string path = Resolve(raw, referrer);
    // The cache is asked before EnterFile, so a finished file can be named any number of times.
    // The type is compared again on each request, since another field may have loaded the file as
    // something else.
    if (const auto it = assets.find(path); it != assets.end()) {
        if (requested && it->second.type != *requested) {
            Mismatch(path, TypeDisplayName(it->second.type), *requested, referrer);
        }
        return it->second.value;
    }
    const std::string ext = Extension(path);
    if (ext == ".png") {
        // For pictures and sounds the extension settles the type, so a mismatch is found without
        // opening the file. Neither refers to other files, so they need no place on the loading
        // stack.
        if (requested && *requested != std::type_index(typeid(Sprite))) Mismatch(path, "Sprite", *requested, referrer);
        return LoadSprite(path, referrer);
    }
    if (ext == ".wav") {
        if (requested && *requested != std::type_index(typeid(AudioClip))) Mismatch(path, "AudioClip", *requested, referrer);
        return LoadClip(path, referrer);
    }
    if (ext != ".json") Fail(referrer, path, "unsupported content file type " + Quoted(ext.empty() ? path : ext));

    EnterFile(path, referrer);
    LoadingGuard guard(loading, path);
    const Json doc = ReadDocument(path, referrer);
    ExpectKind(doc, path, "asset", referrer);

    const TypeInfo& info = AssetType(doc, path);
    // The type must be the one asked for exactly, because the caller receives an untyped pointer.
    if (requested && info.type != *requested) Mismatch(path, info.name, *requested, referrer);

    std::shared_ptr<void> value = info.createAsset();
    AssetReader reader(*this, path);
    RefuseUnknownKeys(doc, {"kind", "type", "fields"}, "an asset file", reader);
    // Covers both the reading and the validation, so the problems of either are reported below
    // "fields". Validation also runs when the file has no "fields", on the default values.
    reader.PushPath("fields");
    if (const auto it = doc.find("fields"); it != doc.end()) info.ReadFields(*it, value.get(), reader);
    info.Validate(value.get(), reader);
    reader.PopPath();
    // Stored last: a file that fails above is not in the cache, and a later request reads it
    // again.
    assets.emplace(path, LoadedAsset{info.type, value});
    return value;
}

std::shared_ptr<void> ContentStore::State::LoadSprite(const std::string& path, ReadContext* referrer) {
    const std::string bytes = ReadBytes(path, referrer);
    // A file without a valid PNG header throws here, unlike broken pixel data further down. The
    // size comes from the header, so the sprite has its width and height even when the pixels
    // cannot be decoded.
    auto sprite = std::make_shared<Sprite>(ReadPngHeader(path, bytes));
    // A sound header over broken data stays loadable, as a plain quad, said once here.
    auto pixels = std::make_shared<FrameImage>(DecodePng(bytes));
    // A width of 0 marks a failed decode. The sprite's pixels then stay null.
    if (pixels->width > 0) {
        sprite->pixels = std::move(pixels);
    } else {
        Log::Warning("cannot read sprite image '" + path + "'; drawing it as a plain quad");
    }
    std::shared_ptr<void> value = sprite;
    assets.emplace(path, LoadedAsset{std::type_index(typeid(Sprite)), value});
    return value;
}

std::shared_ptr<void> ContentStore::State::LoadClip(const std::string& path, ReadContext* referrer) {
    // Decoded whole now: a sound that cannot be played is found before the first frame.
    std::error_code ec;
    const auto size = fs::file_size(root / fs::path(path), ec);
    // Looked at before reading, so that an oversized file never reaches memory; exactly 64 MiB,
    // 67108864 bytes, still passes. If the size cannot be had, ReadBytes goes on to report the
    // missing file against the field that named it.
    if (!ec && size > kMaxSoundFileBytes) {
        throw ContentError(path, "", "a sound file of " + std::to_string(size) + " bytes; sounds are at most " +
                                         std::to_string(kMaxSoundFileBytes >> 20) + " MiB");
    }
    auto clip = std::make_shared<AudioClip>(ReadWav(path, ReadBytes(path, referrer)));
    std::shared_ptr<void> value = clip;
    assets.emplace(path, LoadedAsset{std::type_index(typeid(AudioClip)), value});
    return value;
}

GameObject* ContentStore::State::Template(const std::string& raw, ReadContext* referrer) {
    const std::string path = Resolve(raw, referrer);
    // Callers share the stored tree and do not own it. ReadObject copies it before changing
    // anything.
    if (const auto it = templates.find(path); it != templates.end()) return it->second.get();
    EnterFile(path, referrer);
    LoadingGuard guard(loading, path);
    const Json doc = ReadDocument(path, referrer);
    ExpectKind(doc, path, "template", referrer);

    const auto rootIt = doc.find("root");
    if (rootIt == doc.end()) throw ContentError(path, "root", "missing template root object");
    TreeReader reader(*this, path);
    RefuseUnknownKeys(doc, {"kind", "root"}, "a template file", reader);
    auto root = reader.ReadObjectAt(*rootIt, "root");
    // The tree is resolved and checked before it is stored, so a template that fails is not found
    // by later requests.
    reader.Finish(*root, false);
    // Taken before the move below, which leaves root empty but does not move the object itself.
    GameObject* result = root.get();
    templates.emplace(path, std::move(root));
    return result;
}

GameObject& ContentStore::State::Scene(const std::string& raw) {
    const std::string path = Resolve(raw, nullptr);
    if (const auto it = scenes.find(path); it != scenes.end()) return *it->second;
    EnterFile(path, nullptr);
    LoadingGuard guard(loading, path);
    const Json doc = ReadDocument(path, nullptr);
    ExpectKind(doc, path, "scene", nullptr);

    TreeReader reader(*this, path);
    RefuseUnknownKeys(doc, {"kind", "name", "objects"}, "a scene file", reader);
    // The file name serves when the file gives no name: "scenes/town.json" is called "town".
    std::string name = Stem(path);
    if (const auto it = doc.find("name"); it != doc.end()) {
        reader.PushPath("name");
        Codec<std::string>::Read(*it, name, reader);
        if (name.empty()) reader.Error("a scene needs a name");
        reader.PopPath();
    }
    // The holder's own name carries the scene's name, which SceneFiles and SceneName read back
    // from it.
    auto holder = std::make_unique<GameObject>(name);
    // A scene without "objects" is accepted and has no root objects.
    if (const auto it = doc.find("objects"); it != doc.end()) reader.ReadObjectsInto(*it, "objects", *holder);
    reader.Finish(*holder, true);
    GameObject& result = *holder;
    scenes.emplace(path, std::move(holder));
    return result;
}

void ContentStore::State::Any(const std::string& raw) {
    const std::string path = Resolve(raw, nullptr);
    const std::string ext = Extension(path);
    if (ext == ".png" || ext == ".wav") {
        // No type is asked for, so whichever one the extension gives is accepted.
        Asset(path, std::nullopt, nullptr);
        return;
    }
    if (ext != ".json") throw ContentError(path, "", "unsupported content file type " + Quoted(ext.empty() ? path : ext));
    // This document is read just for its kind; the loader chosen below works from the path and the
    // cache. An unknown kind throws in KindOf, so the last branch is reached only by a scene.
    const std::string kind = KindOf(ReadDocument(path, nullptr), path);
    if (kind == "asset") Asset(path, std::nullopt, nullptr);
    else if (kind == "template") Template(path, nullptr);
    else Scene(path);
}

// --- the store ---

LayerNames ContentStore::DefaultLayers() { return {{"Default", 0}, {"UI", 5}}; }

// The names are checked before anything is stored. A bad layer is the calling program's mistake
// and not a content file's, hence invalid_argument and not ContentError.
ContentStore::ContentStore(fs::path root, LayerNames layers) : state(std::make_unique<State>()) {
    for (const auto& [name, layer] : layers) {
        if (layer < 0 || layer >= kLayerCount) {
            throw std::invalid_argument("layer " + Quoted(name) + " is " + std::to_string(layer) + ", outside 0.." +
                                        std::to_string(kLayerCount - 1));
        }
    }
    state->root = std::move(root);
    state->layers = std::move(layers);
}

// Defaulted here, after State is defined, because destroying the unique_ptr needs the complete
// type.
ContentStore::~ContentStore() = default;

const fs::path& ContentStore::Root() const { return state->root; }

std::string ContentStore::NormalizePath(const std::string& contentPath) {
    std::string problem;
    const auto normal = Normalize(contentPath, problem);
    if (!normal) throw ContentError(contentPath, "", problem);
    return *normal;
}

std::shared_ptr<const void> ContentStore::LoadAsset(const std::string& contentPath, std::type_index type) {
    // With no referrer, problems are reported against the file itself.
    return state->Asset(contentPath, type, nullptr);
}

GameObject* ContentStore::LoadTemplate(const std::string& contentPath) { return state->Template(contentPath, nullptr); }

// The pointers are borrowed from the store. The list is in path order, since the map is sorted by
// path.
std::vector<std::pair<std::string, const GameObject*>> ContentStore::LoadedTemplates() const {
    std::vector<std::pair<std::string, const GameObject*>> out;
    out.reserve(state->templates.size());
    for (const auto& [path, root] : state->templates) out.emplace_back(path, root.get());
    return out;
}

std::map<std::string, std::string> ContentStore::SceneFiles() {
    std::map<std::string, std::string> fileByName;
    for (const std::string& file : ListFiles("scenes")) {
        if (Extension(file) != ".json") continue;
        // Loads the scene in full to learn its name, so one call here also checks every scene file
        // under "scenes".
        const std::string name = state->Scene(file).Name();
        // Files come in sorted order, so of two scenes with one name the later path is reported,
        // together with the earlier one.
        if (const auto it = fileByName.find(name); it != fileByName.end()) {
            throw ContentError(file, "name", "scene name " + Quoted(name) + " is also the name of " + Quoted(it->second));
        }
        fileByName.emplace(name, file);
    }
    return fileByName;
}

const GameObject& ContentStore::SceneObjects(const std::string& contentPath) { return state->Scene(contentPath); }

void ContentStore::RegisterScenes(World& world) {
    for (const auto& [name, file] : SceneFiles()) {
        // The callback keeps a pointer to this store and its own copy of the path. The store must
        // therefore outlive any use of the registered scenes.
        world.RegisterScene(name, [this, path = file](World& w) { InstantiateScene(path, w); });
    }
}

void ContentStore::InstantiateScene(const std::string& contentPath, World& world) {
    GameObject& scene = state->Scene(contentPath);
    // Each root object is instanced inactive, so that no creation call runs before every object of
    // the scene exists; then its flag comes back and activation makes the calls.
    std::vector<GameObject*> copies;
    std::vector<bool> active;
    for (const auto& original : scene.Children()) {
        // The stored scene is used for each later instance too, so its flag is changed only around
        // the Instantiate call and is put back on both ways out.
        const bool wasActive = original->ActiveSelf();
        original->SetActive(false);
        try {
            copies.push_back(&world.Instantiate(*original));
        } catch (...) {
            original->SetActive(wasActive);
            throw;
        }
        original->SetActive(wasActive);
        active.push_back(wasActive);
    }
    // Instancing one root at a time remaps references inside each root only; copy the fields again
    // with the whole scene mapped, so that references between root objects point into the copies.
    CloneContext ctx;
    std::vector<std::pair<const Component*, Component*>> components;
    // The copies were made in the order of the scene's children, so equal indexes belong together.
    // One context collects the pairs of all roots before any field is copied.
    for (std::size_t i = 0; i < copies.size(); ++i) MapTrees(*scene.Children()[i], *copies[i], ctx, components);
    CopyComponentFields(components, ctx);
    // A loop of its own, after the fields are copied: activating inside the first loop would run
    // creation calls while references between roots still point into the stored scene.
    for (std::size_t i = 0; i < copies.size(); ++i) copies[i]->SetActive(active[i]);
}

std::string ContentStore::SceneName(const std::string& contentPath) { return state->Scene(contentPath).Name(); }

void ContentStore::Preload(const std::vector<std::string>& contentPaths) {
    for (const auto& path : contentPaths) state->Any(path);
}

void ContentStore::LoadAll() {
    for (const std::string& file : ListFiles()) {
        const std::string ext = Extension(file);
        // Other files are passed over here, while Any would refuse them. That way notes or source
        // files can lie in the content folder.
        if (ext == ".json" || ext == ".png" || ext == ".wav") state->Any(file);
    }
}

std::vector<std::string> ContentStore::ListFiles(const std::string& folder) const {
    fs::path dir = state->root;
    if (!folder.empty()) dir /= fs::path(NormalizePath(folder));
    std::vector<std::string> out;
    std::error_code ec;
    // A missing folder gives an empty list and no error, so content without a "scenes" folder
    // simply has no scenes.
    if (!fs::is_directory(dir, ec)) return out;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Paths are relative to the content root, not to the folder asked for, and use '/', so
        // they can be given straight back to the loaders.
        out.push_back(fs::relative(it->path(), state->root, ec).generic_string());
    }
    if (ec) throw ContentError(folder, "", "cannot list files: " + ec.message());
    // The order in which a directory is walked is unspecified. Sorting makes loading, and so the
    // first problem reported, the same on each machine.
    std::sort(out.begin(), out.end());
    return out;
}

// --- sprites ---

Sprite ReadPngHeader(const std::string& contentPath, std::string_view bytes) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin(),
                                        [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); })) {
        throw ContentError(contentPath, "", "not a PNG file");
    }
    // The signature takes 8 bytes and the first chunk's length 4, so its name stands at 12, the
    // width at 16 and the height at 20. 24 bytes are therefore enough for both sizes.
    if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") throw ContentError(contentPath, "", "truncated PNG header");
    auto big = [&](std::size_t at) {
        std::uint32_t v = 0;
        // PNG stores numbers with the highest byte first: 00 00 01 40 gives 320. This is the
        // reverse of the order in a WAV file.
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    const std::uint32_t width = big(16);
    const std::uint32_t height = big(20);
    // PNG limits each side to 2^31 - 1; zero is not an image.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) {
        throw ContentError(contentPath, "", "invalid PNG size " + std::to_string(width) + "x" + std::to_string(height));
    }
    // Both sizes are at most 2^31 - 1 here, so the casts to int keep their values. The pixels are
    // null; LoadSprite fills them in after decoding.
    return Sprite{contentPath, static_cast<int>(width), static_cast<int>(height), nullptr};
}

// --- lenient reading ---

void LenientReadContext::Error(const std::string& problem) {
    // Records the problem and returns, so reading goes on and one pass can collect several. Code
    // that calls Error must therefore return or keep a usable value afterwards and not count on an
    // exception.
    const std::string path = FieldPath();
    problems.push_back(path.empty() ? problem : path + ": " + problem);
}

} // namespace engine
