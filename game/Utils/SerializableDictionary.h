// An insertion-ordered map whose stored form is two parallel lists, "Keys" and "Values".
//
// The entries are the only store: enumerating them yields the keys in the order in which they
// were first inserted, and replacing the value of a key keeps its place. The lists exist only in
// the stored form, which the codec below reads and writes.
//
// A save is read as far as it goes: a key that occurs twice keeps the position of its first
// occurrence and the value of its last, surplus elements of the longer list are dropped, and a
// pair whose key or value does not read is dropped (the problem is reported), so that a bad
// element never pairs a made-up key or value with a good one; a record value with a bad field
// keeps its pair and its other fields. Content is written by hand and held to its form: lists of
// different lengths and a repeated key are errors there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Reflect.h"

namespace Quorvane::Utils {

template <typename TKey, typename TValue>
class SerializableDictionary {
public:
    using Entry = std::pair<TKey, TValue>;
    using PlainMap = std::vector<Entry>; // insertion-ordered entries

    SerializableDictionary() = default;

    // The given entries in order; a repeated key keeps its first place and its last value.
    static SerializableDictionary FromMap(const PlainMap& map) {
        SerializableDictionary d;
        for (const auto& [k, v] : map) d.Set(k, v);
        return d;
    }

    const TValue& operator[](const TKey& key) const { return Get(key); }
    const TValue& Get(const TKey& key) const {
        const TValue* value = Find(key);
        if (!value) throw std::out_of_range("key not present in dictionary");
        return *value;
    }

    void Set(const TKey& key, const TValue& value) {
        if (const auto it = index.find(key); it != index.end()) {
            entries[it->second].second = value;
            return;
        }
        index.emplace(key, entries.size());
        entries.emplace_back(key, value);
    }

    // Mutable access to an existing entry's value (records held in the map).
    template <typename F>
    void Modify(const TKey& key, F&& change) {
        const auto it = index.find(key);
        if (it == index.end()) throw std::out_of_range("key not present in dictionary");
        change(entries[it->second].second);
    }

    int Count() const { return static_cast<int>(entries.size()); }
    bool ContainsKey(const TKey& key) const { return index.count(key) > 0; }

    bool TryGetValue(const TKey& key, TValue& out) const {
        const TValue* value = Find(key);
        out = value ? *value : TValue{};
        return value != nullptr;
    }
    // Pointer to the stored value, or null.
    const TValue* Find(const TKey& key) const {
        const auto it = index.find(key);
        return it == index.end() ? nullptr : &entries[it->second].second;
    }

    bool Remove(const TKey& key) {
        const auto it = index.find(key);
        if (it == index.end()) return false;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(it->second));
        Reindex();
        return true;
    }
    void Clear() {
        entries.clear();
        index.clear();
    }

    // An independent plain copy of the entries, in order.
    PlainMap CreateCopy() const { return entries; }
    const PlainMap& Entries() const { return entries; }

private:
    friend struct engine::Codec<SerializableDictionary>;

    void Reindex() {
        index.clear();
        for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].first, i);
    }

    PlainMap entries;
    std::map<TKey, std::size_t> index; // key -> position in entries
};

} // namespace Quorvane::Utils

namespace engine {
// Stored as {"Keys": [...], "Values": [...]}, Values[i] belonging to Keys[i].
template <typename K, typename V>
struct Codec<Quorvane::Utils::SerializableDictionary<K, V>> {
    using D = Quorvane::Utils::SerializableDictionary<K, V>;
    using Entry = typename D::Entry;

    static void Read(const Json& j, D& d, ReadContext& ctx) {
        if (!j.is_object()) return ctx.Error(std::string("expected an object with Keys and Values, found ") + detail::JsonTypeName(j));
        RefuseUnknownKeys(j, {"Keys", "Values"}, "a dictionary", ctx);
        const Json* keys = StoredList(j, "Keys", ctx);
        const Json* values = StoredList(j, "Values", ctx);
        if (!keys && !values) return;
        const std::size_t keyCount = keys ? keys->size() : d.entries.size();
        const std::size_t valueCount = values ? values->size() : d.entries.size();
        // Every element is read in its final place and the entries are never reallocated after:
        // an object reference inside a template is filled in after the whole tree has been read,
        // through its element's address.
        typename D::PlainMap stored(std::max(keyCount, valueCount));
        std::vector<bool> keyRead(keyCount, true);
        std::vector<bool> valueRead(valueCount, true);
        if (keys) {
            ReadList(*keys, "Keys", stored, &Entry::first, keyRead, ctx);
        } else {
            for (std::size_t i = 0; i < keyCount; ++i) stored[i].first = d.entries[i].first;
        }
        if (values) {
            ReadList(*values, "Values", stored, &Entry::second, valueRead, ctx);
        } else {
            for (std::size_t i = 0; i < valueCount; ++i) stored[i].second = d.entries[i].second;
        }
        // Content (the reader that refuses what it does not know) is held to its form, so that
        // the pairing below never has to move an element there.
        if (ctx.RefusesUnknownFields()) CheckPairing(stored, keyCount, valueCount, keyRead, ctx);

        const std::size_t pairs = std::min(keyCount, valueCount);
        std::map<K, std::size_t> positions;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < pairs; ++i) {
            if (!keyRead[i] || !valueRead[i]) continue;
            if (const auto [it, fresh] = positions.emplace(stored[i].first, kept); !fresh) {
                stored[it->second].second = std::move(stored[i].second);
                continue;
            }
            if (kept != i) stored[kept] = std::move(stored[i]);
            ++kept;
        }
        stored.erase(stored.begin() + static_cast<std::ptrdiff_t>(kept), stored.end());
        d.entries = std::move(stored);
        d.index = std::move(positions);
    }
    static Json Write(const D& d, WriteContext& ctx) {
        Json keys = Json::array();
        Json values = Json::array();
        for (const auto& [key, value] : d.entries) {
            keys.push_back(Codec<K>::Write(key, ctx));
            values.push_back(Codec<V>::Write(value, ctx));
        }
        Json o = Json::object();
        o["Keys"] = std::move(keys);
        o["Values"] = std::move(values);
        return o;
    }
    static void Copy(const D& s, D& d, CloneContext& ctx) {
        d.entries.clear();
        d.entries.resize(s.entries.size());
        for (std::size_t i = 0; i < s.entries.size(); ++i) {
            Codec<K>::Copy(s.entries[i].first, d.entries[i].first, ctx);
            Codec<V>::Copy(s.entries[i].second, d.entries[i].second, ctx);
        }
        d.index = s.index;
    }

private:
    class PathSegment {
    public:
        PathSegment(ReadContext& c, const std::string& segment) : ctx(c) { ctx.PushPath(segment); }
        ~PathSegment() { ctx.PopPath(); }
        PathSegment(const PathSegment&) = delete;
        PathSegment& operator=(const PathSegment&) = delete;

    private:
        ReadContext& ctx;
    };

    // Forwards everything to the reader of the document and notes whether the element itself did
    // not read. The element's own inner path travels as one segment of the outer path.
    class ElementContext final : public ReadContext {
    public:
        explicit ElementContext(ReadContext& o) : outer(o) {}
        std::string File() const override { return outer.File(); }
        bool RefusesUnknownFields() const override { return outer.RefusesUnknownFields(); }
        void Error(const std::string& problem) override {
            const std::string inner = FieldPath();
            // A record value with one bad field is still that record (its other fields read, as
            // everywhere in a save); only an element that did not read as itself is lost.
            if (inner.empty()) {
                failed = true;
                return outer.Error(problem);
            }
            const PathSegment at(outer, inner);
            outer.Error(problem);
        }
        void DeferObjectRef(const std::string& refPath, std::type_index type, std::function<void(Object*)> assign) override {
            outer.DeferObjectRef(refPath, type, std::move(assign));
        }
        void DeferCheckedObjectRef(const std::string& refPath, std::type_index type, std::function<bool(const Object*)> accepts,
                                   std::function<void(Object*)> assign) override {
            outer.DeferCheckedObjectRef(refPath, type, std::move(accepts), std::move(assign));
        }
        std::shared_ptr<void> LoadAsset(const std::string& contentPath, std::type_index type) override {
            return outer.LoadAsset(contentPath, type);
        }
        GameObject* LoadTemplate(const std::string& contentPath) override { return outer.LoadTemplate(contentPath); }

        bool failed = false;

    private:
        ReadContext& outer;
    };

    // The stored list under name. Null reads as an empty list; an absent list, or one that is not
    // an array (reported), gives null: that side of the entries stays as it was.
    static const Json* StoredList(const Json& j, const char* name, ReadContext& ctx) {
        static const Json empty = Json::array();
        const auto it = j.find(name);
        if (it == j.end()) return nullptr;
        if (it->is_null()) return &empty;
        if (!it->is_array()) {
            const PathSegment at(ctx, name);
            ctx.Error(std::string("expected an array, found ") + detail::JsonTypeName(*it));
            return nullptr;
        }
        return &*it;
    }

    // Reads one stored list element by element into one side of the entries, noting which
    // elements read.
    template <typename E>
    static void ReadList(const Json& list, const char* name, typename D::PlainMap& stored, E Entry::*side,
                         std::vector<bool>& read, ReadContext& ctx) {
        const PathSegment at(ctx, name);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const PathSegment element(ctx, ReadContext::IndexSegment(i));
            ElementContext elementCtx(ctx);
            Codec<E>::Read(list[i], stored[i].*side, elementCtx);
            read[i] = !elementCtx.failed;
        }
    }

    static void CheckPairing(const typename D::PlainMap& stored, std::size_t keyCount, std::size_t valueCount,
                             const std::vector<bool>& keyRead, ReadContext& ctx) {
        if (keyCount != valueCount) {
            ctx.Error("Keys and Values differ in length (" + std::to_string(keyCount) + " keys, " + std::to_string(valueCount) +
                      " values); Values[i] belongs to Keys[i]");
        }
        std::map<K, std::size_t> seen;
        for (std::size_t i = 0; i < keyCount; ++i) {
            if (!keyRead[i]) continue;
            if (const auto [it, fresh] = seen.emplace(stored[i].first, i); !fresh) {
                const PathSegment keysAt(ctx, "Keys");
                const PathSegment at(ctx, ReadContext::IndexSegment(i));
                ctx.Error("repeats Keys" + ReadContext::IndexSegment(it->second) + "; a key occurs once");
            }
        }
    }
};
} // namespace engine
