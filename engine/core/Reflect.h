// Editor-set fields of components, assets and plain records, described once per type.
//
// A type lists its fields in a static Describe(TypeBuilder<T>&). That one description serves
// loading from JSON, writing to JSON (saves), instancing (deep copy with references into the
// copied tree remapped) and validation. Field types are handled by Codec<T>; the game adds codecs
// of its own by specialising Codec.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/json/Json.h"
#include "engine/math/Math.h"

namespace engine {

// A content or save error: names the file, the field path and what is wrong.
class ContentError : public std::runtime_error {
public:
    ContentError(std::string file_, std::string fieldPath_, std::string what_)
        : std::runtime_error(Format(file_, fieldPath_, what_)), file(std::move(file_)),
          fieldPath(std::move(fieldPath_)), problem(std::move(what_)) {}
    static std::string Format(const std::string& file, const std::string& path, const std::string& what) {
        std::string s = file.empty() ? std::string("<content>") : file;
        if (!path.empty()) s += ": " + path;
        return s + ": " + what;
    }
    std::string file;
    std::string fieldPath;
    std::string problem;
};

// Maps objects of an original tree to their copies while instancing.
class CloneContext {
public:
    void Add(const Object* original, Object* copy) { map[original] = copy; }
    template <typename T>
    T* Remap(T* original) const {
        if (!original) return nullptr;
        auto it = map.find(original);
        if (it == map.end()) return original; // outside the copied tree: keep pointing at it
        return dynamic_cast<T*>(it->second);
    }

private:
    std::unordered_map<const Object*, Object*> map;
};

// What field readers need from the loader: error reporting with the field path, deferred
// resolution of references into the object tree, and other content files by path.
class ReadContext {
public:
    virtual ~ReadContext() = default;

    void PushPath(const std::string& segment) { path.push_back(segment); }
    void PopPath() { path.pop_back(); }
    std::string FieldPath() const;
    // "[3]", the path segment of a list element.
    static std::string IndexSegment(std::size_t index);
    virtual std::string File() const { return {}; }
    // Whether a key that a record does not describe is an error. Content refuses them: a misspelt
    // field would otherwise keep its default without a word. A save reader keeps reading, since a
    // field written by another build of the game is no fault of the player's data.
    virtual bool RefusesUnknownFields() const { return true; }

    // Reports a problem at the current field path. The default throws a ContentError; a lenient
    // reader records it and lets the field keep its default value.
    virtual void Error(const std::string& problem);

    // A reference to an object or component of the tree being read, by path; set once the whole
    // tree exists. The default reader has no tree and reports an error.
    virtual void DeferObjectRef(const std::string& refPath, std::type_index type,
                                std::function<void(Object*)> assign);
    // The same, with a test of whether a candidate object fits the field, so that the loader can
    // pick "the first component of the field's type" and reject a target of the wrong type. The
    // default forwards to the form above.
    virtual void DeferCheckedObjectRef(const std::string& refPath, std::type_index type,
                                       std::function<bool(const Object*)> accepts, std::function<void(Object*)> assign);
    // Another content file: an asset or a template, loaded once and shared.
    virtual std::shared_ptr<void> LoadAsset(const std::string& contentPath, std::type_index type);
    virtual GameObject* LoadTemplate(const std::string& contentPath);

private:
    std::vector<std::string> path;
};

class WriteContext {
public:
    virtual ~WriteContext() = default;
};

template <typename T, typename Enable = void>
struct Codec;

struct FieldInfo {
    std::string name;
    std::function<void(const Json&, void*, ReadContext&)> read;
    std::function<Json(const void*, WriteContext&)> write;
    std::function<void(const void*, void*, CloneContext&)> copy;
    bool serialized = true; // false for editor-set fields that saves leave out
    // The key this field was stored under before it was renamed; read when the current key is
    // absent, so that older files still load. Only the current key is written.
    std::string formerName;
};

struct TypeInfo {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    const TypeInfo* base = nullptr;
    std::vector<FieldInfo> fields;
    std::function<std::unique_ptr<Component>()> createComponent; // components only
    std::function<std::shared_ptr<void>()> createAsset;         // assets and records
    // Checks run after loading, with the object fully read; report through the context.
    std::vector<std::function<void(const void*, ReadContext&)>> validators;

    bool IsComponent() const { return static_cast<bool>(createComponent); }
    // All fields, base first.
    std::vector<const FieldInfo*> AllFields() const;
    void ReadFields(const Json& object, void* target, ReadContext& ctx) const;
    Json WriteFields(const void* source, WriteContext& ctx) const;
    void CopyFields(const void* source, void* target, CloneContext& ctx) const;
    void Validate(const void* target, ReadContext& ctx) const;
};

// Types by name, for content files that say which component or asset they hold.
class TypeRegistry {
public:
    static TypeRegistry& Global();
    void Add(const TypeInfo& info);
    const TypeInfo* Find(const std::string& name) const;
    const TypeInfo* Find(std::type_index type) const;

private:
    std::map<std::string, const TypeInfo*> byName;
    std::unordered_map<std::type_index, const TypeInfo*> byType;
};

template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& i) : info(i) {}

    TypeBuilder& Name(std::string name) { info.name = std::move(name); return *this; }

    template <typename B>
    TypeBuilder& Base();

    template <typename M, typename C>
    TypeBuilder& Field(std::string name, M C::*member, bool serialized = true) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.serialized = serialized;
        f.read = [member, name](const Json& j, void* target, ReadContext& ctx) {
            Codec<M>::Read(j, static_cast<T*>(target)->*member, ctx);
        };
        f.write = [member](const void* source, WriteContext& ctx) {
            return Codec<M>::Write(static_cast<const T*>(source)->*member, ctx);
        };
        f.copy = [member](const void* source, void* target, CloneContext& ctx) {
            Codec<M>::Copy(static_cast<const T*>(source)->*member, static_cast<T*>(target)->*member, ctx);
        };
        info.fields.push_back(std::move(f));
        return *this;
    }

    // A field read into member but written and copied from what getter says, for a value that
    // the object may hold more recently elsewhere than in the member.
    template <typename M, typename C>
    TypeBuilder& Field(std::string name, M C::*member, M (C::*getter)() const, bool serialized = true) {
        Field(std::move(name), member, serialized);
        FieldInfo& f = info.fields.back();
        f.write = [getter](const void* source, WriteContext& ctx) {
            return Codec<M>::Write((static_cast<const T*>(source)->*getter)(), ctx);
        };
        f.copy = [member, getter](const void* source, void* target, CloneContext& ctx) {
            Codec<M>::Copy((static_cast<const T*>(source)->*getter)(), static_cast<T*>(target)->*member, ctx);
        };
        return *this;
    }

    // The last field added was once stored under name (see FieldInfo::formerName).
    TypeBuilder& FormerName(std::string name) {
        info.fields.back().formerName = std::move(name);
        return *this;
    }

    // A check of the loaded value; call ctx.Error to reject it.
    TypeBuilder& Validate(std::function<void(const T&, ReadContext&)> check) {
        info.validators.push_back(
            [check](const void* t, ReadContext& ctx) { check(*static_cast<const T*>(t), ctx); });
        return *this;
    }

private:
    TypeInfo& info;
};

template <typename T>
concept Described = requires(TypeBuilder<T>& b) { T::Describe(b); };

// The description of T, built on first use from T::Describe.
template <Described T>
const TypeInfo& TypeOf() {
    static const TypeInfo info = [] {
        TypeInfo i;
        i.type = std::type_index(typeid(T));
        TypeBuilder<T> builder(i);
        T::Describe(builder);
        if (i.name.empty()) i.name = typeid(T).name();
        if constexpr (std::is_base_of_v<Component, T>) {
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
                i.createComponent = [] { return std::unique_ptr<Component>(new T()); };
            }
        } else if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            i.createAsset = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
        }
        return i;
    }();
    return info;
}

// Makes T known by name to content files.
template <Described T>
const TypeInfo& RegisterType() {
    const TypeInfo& info = TypeOf<T>();
    TypeRegistry::Global().Add(info);
    return info;
}

template <typename T>
template <typename B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
    static_assert(std::is_base_of_v<B, T>);
    info.base = &TypeOf<B>();
    return *this;
}

// --- reading and writing a whole record ---

template <Described T>
void ReadRecord(const Json& j, T& target, ReadContext& ctx) {
    const TypeInfo& info = TypeOf<T>();
    info.ReadFields(j, &target, ctx);
    info.Validate(&target, ctx);
}

template <Described T>
Json WriteRecord(const T& source) {
    WriteContext ctx;
    return TypeOf<T>().WriteFields(&source, ctx);
}

// --- codecs ---

// Refuses, when ctx refuses unknown fields, the first key of the JSON object j that is not in
// known: an error at that key naming it, with the closest known name as a hint. For codecs of
// special forms (a mesh primitive, a selector) whose keys are not a described record's fields;
// what names the form in the message.
void RefuseUnknownKeys(const Json& j, const std::vector<std::string>& known, const std::string& what, ReadContext& ctx);

namespace detail {
// The name of candidates closest to name, when one is close enough to be a likely misspelling.
std::optional<std::string> ClosestName(const std::string& name, const std::vector<std::string>& candidates);
const char* JsonTypeName(const Json& j);
double ShortestDouble(float v);
// The JSON number as a float; false when it is beyond a float's range.
bool ToFloat(const Json& number, float& out);
} // namespace detail

template <typename T>
struct Codec<T, std::enable_if_t<std::is_same_v<T, bool>>> {
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if (!j.is_boolean()) return ctx.Error(std::string("expected a boolean, found ") + detail::JsonTypeName(j));
        v = j.get<bool>();
    }
    static Json Write(const T& v, WriteContext&) { return v; }
    static void Copy(const T& s, T& d, CloneContext&) { d = s; }
};

template <typename T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if (j.is_number_unsigned()) {
            // Read unsigned so that values above the signed range neither wrap nor get refused.
            const auto wide = j.get<std::uint64_t>();
            if (wide > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                return ctx.Error("integer " + std::to_string(wide) + " is out of range");
            }
            v = static_cast<T>(wide);
            return;
        }
        if (j.is_number_integer()) {
            const auto wide = j.get<std::int64_t>();
            if (wide < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                (wide > 0 && static_cast<std::uint64_t>(wide) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
                return ctx.Error("integer " + std::to_string(wide) + " is out of range");
            }
            v = static_cast<T>(wide);
            return;
        }
        if (j.is_number_float()) {
            // Whole numbers written as 3.0 are accepted.
            // The range is checked before the cast: converting an out-of-range double is undefined.
            const double d = j.get<double>();
            if (d >= static_cast<double>(std::numeric_limits<T>::min()) &&
                d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0 && d == static_cast<double>(static_cast<T>(d))) {
                v = static_cast<T>(d);
                return;
            }
            return ctx.Error("expected an integer, found " + j.dump());
        }
        ctx.Error(std::string("expected an integer, found ") + detail::JsonTypeName(j));
    }
    static Json Write(const T& v, WriteContext&) { return v; }
    static void Copy(const T& s, T& d, CloneContext&) { d = s; }
};

template <typename T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if (!j.is_number()) return ctx.Error(std::string("expected a number, found ") + detail::JsonTypeName(j));
        if constexpr (std::is_same_v<T, float>) {
            if (!detail::ToFloat(j, v)) ctx.Error("the number " + j.dump() + " is too large for a float");
        } else {
            v = j.get<T>();
        }
    }
    // A float is written with the fewest digits that read back to the same float (0.9, not
    // 0.8999999761581421).
    static Json Write(const T& v, WriteContext&) {
        if constexpr (std::is_same_v<T, float>) return detail::ShortestDouble(v);
        else return v;
    }
    static void Copy(const T& s, T& d, CloneContext&) { d = s; }
};

// Enumerations are stored as their numbers.
template <typename T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        U raw{};
        bool ok = true;
        struct Probe : ReadContext {
            ReadContext& outer;
            bool& ok;
            Probe(ReadContext& o, bool& k) : outer(o), ok(k) {}
            void Error(const std::string& p) override { ok = false; outer.Error(p); }
        } probe(ctx, ok);
        Codec<U>::Read(j, raw, probe);
        if (ok) v = static_cast<T>(raw);
    }
    static Json Write(const T& v, WriteContext&) { return static_cast<U>(v); }
    static void Copy(const T& s, T& d, CloneContext&) { d = s; }
};

template <>
struct Codec<std::string> {
    static void Read(const Json& j, std::string& v, ReadContext& ctx) {
        if (j.is_null()) { v.clear(); return; }
        if (!j.is_string()) return ctx.Error(std::string("expected a string, found ") + detail::JsonTypeName(j));
        v = j.get<std::string>();
    }
    static Json Write(const std::string& v, WriteContext&) { return v; }
    static void Copy(const std::string& s, std::string& d, CloneContext&) { d = s; }
};

template <>
struct Codec<Vec3> {
    static void Read(const Json& j, Vec3& v, ReadContext& ctx);
    static Json Write(const Vec3& v, WriteContext&) {
        return Json::array({detail::ShortestDouble(v.x), detail::ShortestDouble(v.y), detail::ShortestDouble(v.z)});
    }
    static void Copy(const Vec3& s, Vec3& d, CloneContext&) { d = s; }
};
template <>
struct Codec<Quat> {
    // Either [x, y, z, w] or Euler angles in degrees, {"euler": [x, y, z]}.
    static void Read(const Json& j, Quat& v, ReadContext& ctx);
    static Json Write(const Quat& v, WriteContext&) {
        return Json::array({detail::ShortestDouble(v.x), detail::ShortestDouble(v.y), detail::ShortestDouble(v.z), detail::ShortestDouble(v.w)});
    }
    static void Copy(const Quat& s, Quat& d, CloneContext&) { d = s; }
};
template <>
struct Codec<Rgba> {
    // [r, g, b] or [r, g, b, a], or "#rrggbb" / "#rrggbbaa".
    static void Read(const Json& j, Rgba& v, ReadContext& ctx);
    static Json Write(const Rgba& v, WriteContext&) {
        return Json::array({detail::ShortestDouble(v.r), detail::ShortestDouble(v.g), detail::ShortestDouble(v.b), detail::ShortestDouble(v.a)});
    }
    static void Copy(const Rgba& s, Rgba& d, CloneContext&) { d = s; }
};

template <typename E>
struct Codec<std::vector<E>> {
    static void Read(const Json& j, std::vector<E>& v, ReadContext& ctx) {
        if (j.is_null()) { v.clear(); return; }
        if (!j.is_array()) return ctx.Error(std::string("expected an array, found ") + detail::JsonTypeName(j));
        v.clear();
        v.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            ctx.PushPath(ReadContext::IndexSegment(i));
            v.emplace_back();
            Codec<E>::Read(j[i], v.back(), ctx);
            ctx.PopPath();
        }
    }
    static Json Write(const std::vector<E>& v, WriteContext& ctx) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(Codec<E>::Write(e, ctx));
        return a;
    }
    static void Copy(const std::vector<E>& s, std::vector<E>& d, CloneContext& ctx) {
        d.clear();
        d.resize(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) Codec<E>::Copy(s[i], d[i], ctx);
    }
};

template <typename E>
struct Codec<std::optional<E>> {
    static void Read(const Json& j, std::optional<E>& v, ReadContext& ctx) {
        if (j.is_null()) { v.reset(); return; }
        v.emplace();
        Codec<E>::Read(j, *v, ctx);
    }
    static Json Write(const std::optional<E>& v, WriteContext& ctx) { return v ? Codec<E>::Write(*v, ctx) : Json(); }
    static void Copy(const std::optional<E>& s, std::optional<E>& d, CloneContext& ctx) {
        if (!s) { d.reset(); return; }
        d.emplace();
        Codec<E>::Copy(*s, *d, ctx);
    }
};

// Plain records with a description: a JSON object of their fields.
template <typename T>
struct Codec<T, std::enable_if_t<Described<T> && !std::is_base_of_v<Object, T>>> {
    static void Read(const Json& j, T& v, ReadContext& ctx) { ReadRecord(j, v, ctx); }
    static Json Write(const T& v, WriteContext& ctx) { return TypeOf<T>().WriteFields(&v, ctx); }
    static void Copy(const T& s, T& d, CloneContext& ctx) { TypeOf<T>().CopyFields(&s, &d, ctx); }
};

// A reference to an object or component inside the same template or scene, by path:
// "" or "." is the root; "A/B" a descendant; a component type follows a colon: "A/B:Weapon".
template <typename T>
struct Codec<Ref<T>> {
    static void Read(const Json& j, Ref<T>& v, ReadContext& ctx) {
        if (j.is_null()) { v.Reset(); return; }
        if (!j.is_string()) return ctx.Error(std::string("expected an object path, found ") + detail::JsonTypeName(j));
        Ref<T>* slot = &v;
        ctx.DeferCheckedObjectRef(
            j.get<std::string>(), std::type_index(typeid(T)),
            [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; },
            [slot](Object* o) { *slot = Ref<T>(dynamic_cast<T*>(o)); });
    }
    static Json Write(const Ref<T>&, WriteContext&) { return nullptr; }
    static void Copy(const Ref<T>& s, Ref<T>& d, CloneContext& ctx) { d = Ref<T>(ctx.Remap(s.Get())); }
};

// A shared asset in another content file (a configuration asset, a sprite, a sound).
template <typename T>
struct AssetRef {
    std::shared_ptr<const T> asset;
    std::string path;

    const T* Get() const { return asset.get(); }
    const T* operator->() const { return asset.get(); }
    const T& operator*() const { return *asset; }
    explicit operator bool() const { return static_cast<bool>(asset); }
};

template <typename T>
struct Codec<AssetRef<T>> {
    static void Read(const Json& j, AssetRef<T>& v, ReadContext& ctx) {
        if (j.is_null()) { v = {}; return; }
        if (!j.is_string()) return ctx.Error(std::string("expected a content path, found ") + detail::JsonTypeName(j));
        v.path = j.get<std::string>();
        v.asset = std::static_pointer_cast<const T>(ctx.LoadAsset(v.path, std::type_index(typeid(T))));
    }
    static Json Write(const AssetRef<T>& v, WriteContext&) { return v.path.empty() ? Json() : Json(v.path); }
    static void Copy(const AssetRef<T>& s, AssetRef<T>& d, CloneContext&) { d = s; }
};

// An object template in another content file whose root carries a T.
template <typename T>
struct Prefab {
    GameObject* root = nullptr; // owned by the content store
    std::string path;

    T* Get() const { return root ? root->template GetComponent<T>() : nullptr; }
    const T* operator->() const { return Get(); }
    explicit operator bool() const { return root != nullptr; }
};

template <typename T>
struct Codec<Prefab<T>> {
    static void Read(const Json& j, Prefab<T>& v, ReadContext& ctx) {
        if (j.is_null()) { v = {}; return; }
        if (!j.is_string()) return ctx.Error(std::string("expected a template path, found ") + detail::JsonTypeName(j));
        v.path = j.get<std::string>();
        v.root = ctx.LoadTemplate(v.path);
        if (v.root && !v.root->template GetComponent<T>()) {
            v.root = nullptr;
            ctx.Error("template '" + v.path + "' has no " + TypeName() + " at its root");
        }
    }
    static Json Write(const Prefab<T>& v, WriteContext&) { return v.path.empty() ? Json() : Json(v.path); }
    static void Copy(const Prefab<T>& s, Prefab<T>& d, CloneContext&) { d = s; }

private:
    static std::string TypeName() {
        if constexpr (Described<T>) return TypeOf<T>().name;
        else return "component";
    }
};

} // namespace engine
