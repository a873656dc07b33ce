/*
 * Moves data between JSON and the fields of described types, in both directions. TypeInfo gathers
 * its base's fields before its own and hands the object's raw pointer to each field's read, write
 * or copy function; the registry finds a TypeInfo by name or by C++ type. While reading, the
 * context keeps a stack of path segments, pushed around nested reads, so that Error can say where
 * in the file the problem lies. The codecs at the end parse vectors, rotations and colours, and
 * assign their target only once the whole value has parsed.
 */
#include "engine/core/Reflect.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace engine {

namespace detail {
const char* JsonTypeName(const Json& j) {
    switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    default: return "an unknown value";
    }
}
// The caller must have checked that the value is a number, since get<double> throws on other
// kinds. On false, out is left untouched.
bool ToFloat(const Json& number, float& out) {
    // Anything from here up would round to infinity; just below it rounds to the largest float.
    constexpr double kFirstBeyond = 0x1.ffffffp+127;
    const double d = number.get<double>();
    // Written as a negated comparison so that NaN is refused too. 1e39 fails here, before a cast
    // whose result would be undefined.
    if (!(std::fabs(d) < kFirstBeyond)) return false;
    out = static_cast<float>(d);
    return true;
}

// Gives no name when nothing is close enough; on a tie the earlier candidate wins.
std::optional<std::string> ClosestName(const std::string& name, const std::vector<std::string>& candidates) {
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    // Edit distance ignoring case, on one row; a slip of case alone counts as one edit.
    auto distance = [&](const std::string& a, const std::string& b) {
        // After pass i, row[j] is the number of edits between the first i characters of a and the
        // first j of b.
        std::vector<std::size_t> row(b.size() + 1);
        for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i) {
            std::size_t diagonal = row[0];
            row[0] = i;
            for (std::size_t j = 1; j <= b.size(); ++j) {
                // The old row[j] is saved before it is overwritten, because the next column needs
                // it as its diagonal.
                const std::size_t above = row[j];
                const std::size_t change = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
                row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + change});
                diagonal = above;
            }
        }
        // "Speed" against "speed" costs nothing in the table but is not the same key, so it is
        // raised to 1; 0 is left for an exact match.
        return row[b.size()] == 0 && a != b ? std::size_t{1} : row[b.size()];
    };
    std::optional<std::string> best;
    // One more than the edits allowed, as the test below is strict: a 6-letter name may differ by
    // 2, a 12-letter one by 4. "widht" still finds "width", a swap of neighbours being two edits.
    std::size_t bestDistance = std::max<std::size_t>(2, name.size() / 3) + 1;
    for (const auto& candidate : candidates) {
        const std::size_t d = distance(name, candidate);
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    return best;
}

// Widens a float by way of its shortest decimal text, so that 0.1f becomes 0.1 and not
// 0.10000000149011612. Infinities and NaN are passed through.
double ShortestDouble(float v) {
    if (!std::isfinite(v)) return static_cast<double>(v);
    char buffer[64];
    // to_chars writes no terminator, and strtod needs one.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}
} // namespace detail

std::string ReadContext::FieldPath() const {
    std::string s;
    for (const auto& p : path) {
        // Index segments attach without a dot: "items", "[2]", "size" give "items[2].size".
        if (!s.empty() && (p.empty() || p[0] != '[')) s += '.';
        s += p;
    }
    return s;
}

std::string ReadContext::IndexSegment(std::size_t index) {
    // Appended piece by piece: g++ 12 warns (-Wrestrict, a false positive of its string inlining)
    // on "[" + std::to_string(i) + "]" wherever it is inlined.
    std::string segment(1, '[');
    segment += std::to_string(index);
    segment += ']';
    return segment;
}

// The path is read at the moment of the call, so callers push the offending key first.
void ReadContext::Error(const std::string& problem) { throw ContentError(File(), FieldPath(), problem); }

void ReadContext::DeferObjectRef(const std::string& refPath, std::type_index, std::function<void(Object*)>) {
    Error("object reference '" + refPath + "' outside a template or scene");
}

void ReadContext::DeferCheckedObjectRef(const std::string& refPath, std::type_index type,
                                        std::function<bool(const Object*)>, std::function<void(Object*)> assign) {
    DeferObjectRef(refPath, type, std::move(assign));
}

std::shared_ptr<void> ReadContext::LoadAsset(const std::string& contentPath, std::type_index) {
    Error("content reference '" + contentPath + "' cannot be resolved here");
    return nullptr;
}

GameObject* ReadContext::LoadTemplate(const std::string& contentPath) {
    Error("template reference '" + contentPath + "' cannot be resolved here");
    return nullptr;
}

// The pointers lead into the TypeInfos' own field lists and hold only while those lists stay
// unchanged.
std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const FieldInfo*> out;
    if (base) out = base->AllFields();
    for (const auto& f : fields) out.push_back(&f);
    return out;
}

// Fields are read in the order of AllFields, base first, whatever the order in the file.
// Validators are not run here; Validate is a separate call.
void TypeInfo::ReadFields(const Json& object, void* target, ReadContext& ctx) const {
    if (!object.is_object()) {
        ctx.Error(std::string("expected an object for ") + name + ", found " + detail::JsonTypeName(object));
        return;
    }
    // Keys in any order; missing ones keep defaults. A key the type does not describe is refused
    // where the context says so (content), skipped otherwise (saves).
    const std::vector<const FieldInfo*> all = AllFields();
    if (ctx.RefusesUnknownFields()) {
        // Former names count as known, so content written before a rename is still accepted.
        std::vector<std::string> known;
        known.reserve(all.size());
        for (const FieldInfo* f : all) {
            known.push_back(f->name);
            if (!f->formerName.empty()) known.push_back(f->formerName);
        }
        RefuseUnknownKeys(object, known, name, ctx);
    }
    for (const FieldInfo* f : all) {
        const bool current = object.contains(f->name);
        // The current name wins when the file has both; the former one's value is then ignored.
        const std::string& key = current || f->formerName.empty() ? f->name : f->formerName;
        auto it = object.find(key);
        if (it == object.end()) continue;
        ctx.PushPath(key);
        f->read(*it, target, ctx);
        ctx.PopPath();
    }
}

void RefuseUnknownKeys(const Json& j, const std::vector<std::string>& known, const std::string& what, ReadContext& ctx) {
    if (!j.is_object() || !ctx.RefusesUnknownFields()) return;
    for (const auto& [key, value] : j.items()) {
        if (std::find(known.begin(), known.end(), key) != known.end()) continue;
        std::string problem = "unknown field '" + key + "'" + (what.empty() ? std::string() : " of " + what);
        if (const auto hint = detail::ClosestName(key, known)) problem += "; did you mean '" + *hint + "'?";
        ctx.PushPath(key);
        // Error has already put the path into its message when it throws, so the key can come off
        // again, leaving the context as it was for whoever catches.
        try {
            ctx.Error(problem);
        } catch (...) {
            ctx.PopPath();
            throw;
        }
        ctx.PopPath();
        return; // one at a time, as every other content error
    }
}

// Writes under the current name only, so a value read from a former name is saved under the new
// one.
Json TypeInfo::WriteFields(const void* source, WriteContext& ctx) const {
    Json out = Json::object();
    for (const FieldInfo* f : AllFields()) {
        if (f->serialized) out[f->name] = f->write(source, ctx);
    }
    return out;
}

// Unserialized fields are copied as well, unlike in WriteFields. Both pointers must be to objects
// of this type; nothing checks them.
void TypeInfo::CopyFields(const void* source, void* target, CloneContext& ctx) const {
    for (const FieldInfo* f : AllFields()) f->copy(source, target, ctx);
}

void TypeInfo::Validate(const void* target, ReadContext& ctx) const {
    if (base) base->Validate(target, ctx);
    for (const auto& v : validators) v(target, ctx);
}

TypeRegistry& TypeRegistry::Global() {
    // Built on first use, so types can register during static initialisation in any order.
    static TypeRegistry registry;
    return registry;
}

// Keeps the address, so info must outlive its use through the registry. A later Add with the same
// name or type replaces that entry.
void TypeRegistry::Add(const TypeInfo& info) {
    byName[info.name] = &info;
    byType[info.type] = &info;
}

const TypeInfo* TypeRegistry::Find(const std::string& name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType.find(type);
    return it == byType.end() ? nullptr : it->second;
}

namespace {
// out needs room for max floats. Elements the array does not supply keep the caller's values, and
// after a failure out may be partly filled.
bool ReadFloats(const Json& j, float* out, std::size_t min, std::size_t max, ReadContext& ctx) {
    if (!j.is_array() || j.size() < min || j.size() > max) {
        ctx.Error("expected an array of " + std::to_string(min) + (min == max ? "" : " to " + std::to_string(max)) +
                  " numbers, found " + (j.is_array() ? std::to_string(j.size()) + " elements" : detail::JsonTypeName(j)));
        return false;
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            ctx.Error("element " + std::to_string(i) + " is not a number");
            return false;
        }
        if (!detail::ToFloat(j[i], out[i])) {
            ctx.Error("element " + std::to_string(i) + " (" + j[i].dump() + ") is too large for a float");
            return false;
        }
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

void Codec<Vec3>::Read(const Json& j, Vec3& v, ReadContext& ctx) {
    float f[3] = {};
    if (ReadFloats(j, f, 3, 3, ctx)) v = {f[0], f[1], f[2]};
}

// Takes {"euler": [x, y, z]} or four numbers, which are normalised because digits in a file rarely
// give an exact unit length.
void Codec<Quat>::Read(const Json& j, Quat& v, ReadContext& ctx) {
    if (j.is_object() && j.contains("euler")) {
        RefuseUnknownKeys(j, {"euler"}, "a rotation", ctx);
        float f[3] = {};
        ctx.PushPath("euler");
        const bool ok = ReadFloats(j["euler"], f, 3, 3, ctx);
        ctx.PopPath();
        if (ok) v = Quat::Euler(f[0], f[1], f[2]);
        return;
    }
    float f[4] = {};
    if (ReadFloats(j, f, 4, 4, ctx)) v = Quat{f[0], f[1], f[2], f[3]}.Normalized();
}

void Codec<Rgba>::Read(const Json& j, Rgba& v, ReadContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float c[4] = {1, 1, 1, 1};
            bool ok = true;
            // i steps over digit pairs, just before each: "#ff8000" gives 1, 128/255 and 0, and
            // alpha stays 1. A bad digit spoils its component, but ok then keeps the result from
            // being used.
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                const int hi = HexDigit(s[i + 1]);
                const int lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) ok = false;
                c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) {
                v = {c[0], c[1], c[2], c[3]};
                return;
            }
        }
        ctx.Error("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found \"" + s + "\"");
        return;
    }
    // With three numbers, alpha keeps the 1 set here.
    float f[4] = {1, 1, 1, 1};
    if (ReadFloats(j, f, 3, 4, ctx)) v = {f[0], f[1], f[2], f[3]};
}

} // namespace engine
