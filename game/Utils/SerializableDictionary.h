// A map whose stored form is two parallel lists, "Keys" and "Values".
//
// The working map is built from the lists on first use and keeps insertion order: a key that
// occurs twice in a stored document keeps the position of its first occurrence and the value of
// its last, and surplus elements of the longer list are ignored. A stored pair whose key or value
// does not read is dropped (the problem is reported), so that a bad element never pairs a made-up
// key or value with a good one; a record value with a bad field keeps its pair and its other fields. Every write rewrites both lists
// from the map, so the next save holds the cleaned form.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/Reflect.h"

namespace Quorvane::Utils {

template <typename TKey, typename TValue>
class SerializableDictionary {
public:
    using Entry = std::pair<TKey, TValue>;
    using PlainMap = std::vector<Entry>; // insertion-ordered entries

    std::vector<TKey> Keys;
    std::vector<TValue> Values;

    SerializableDictionary() = default;
    SerializableDictionary(const SerializableDictionary& other) : Keys(other.Keys), Values(other.Values), data(other.data) {}
    SerializableDictionary& operator=(const SerializableDictionary& other) {
        Keys = other.Keys;
        Values = other.Values;
        data = other.data;
        return *this;
    }

    // A new instance whose lists are filled from the given entries; its own map stays absent.
    static SerializableDictionary FromMap(const PlainMap& map) {
        SerializableDictionary d;
        d.Keys.reserve(map.size());
        d.Values.reserve(map.size());
        for (const auto& [k, v] : map) {
            d.Keys.push_back(k);
            d.Values.push_back(v);
        }
        return d;
    }

    const TValue& operator[](const TKey& key) const { return Get(key); }
    const TValue& Get(const TKey& key) const {
        const Map& m = Ensure();
        auto it = m.index.find(key);
        if (it == m.index.end()) throw std::out_of_range("key not present in dictionary");
        return m.entries[it->second].second;
    }

    void Set(const TKey& key, const TValue& value) {
        Map& m = Ensure();
        auto it = m.index.find(key);
        if (it == m.index.end()) {
            m.index.emplace(key, m.entries.size());
            m.entries.emplace_back(key, value);
        } else {
            m.entries[it->second].second = value;
        }
        RewriteLists();
    }

    // Mutable access to an existing entry's value (records held in the map). The lists are
    // rewritten so that they stay in step.
    template <typename F>
    void Modify(const TKey& key, F&& change) {
        Map& m = Ensure();
        auto it = m.index.find(key);
        if (it == m.index.end()) throw std::out_of_range("key not present in dictionary");
        change(m.entries[it->second].second);
        RewriteLists();
    }

    int Count() const { return static_cast<int>(Ensure().entries.size()); }
    bool ContainsKey(const TKey& key) const { return Ensure().index.count(key) > 0; }

    bool TryGetValue(const TKey& key, TValue& out) const {
        const Map& m = Ensure();
        auto it = m.index.find(key);
        if (it == m.index.end()) {
            out = TValue{};
            return false;
        }
        out = m.entries[it->second].second;
        return true;
    }
    // Pointer to the stored value, or null.
    const TValue* Find(const TKey& key) const {
        const Map& m = Ensure();
        auto it = m.index.find(key);
        return it == m.index.end() ? nullptr : &m.entries[it->second].second;
    }

    bool Remove(const TKey& key) {
        Map& m = Ensure();
        auto it = m.index.find(key);
        if (it == m.index.end()) return false;
        m.entries.erase(m.entries.begin() + static_cast<std::ptrdiff_t>(it->second));
        m.index.clear();
        for (std::size_t i = 0; i < m.entries.size(); ++i) m.index.emplace(m.entries[i].first, i);
        RewriteLists();
        return true;
    }

    // An independent plain copy of the entries, in order.
    PlainMap CreateCopy() const { return Ensure().entries; }
    const PlainMap& Entries() const { return Ensure().entries; }

    // Forgets the working map; the next operation rebuilds it from the lists. Readers call this
    // after filling the lists.
    void ResetMap() { data.reset(); }
    bool HasMap() const { return data.has_value(); }

private:
    struct Map {
        PlainMap entries;
        std::map<TKey, std::size_t> index;
    };

    Map& Ensure() const {
        if (!data) {
            Map m;
            const std::size_t n = std::min(Keys.size(), Values.size());
            for (std::size_t i = 0; i < n; ++i) {
                auto it = m.index.find(Keys[i]);
                if (it == m.index.end()) {
                    m.index.emplace(Keys[i], m.entries.size());
                    m.entries.emplace_back(Keys[i], Values[i]);
                } else {
                    m.entries[it->second].second = Values[i];
                }
            }
            data = std::move(m);
        }
        return *data;
    }

    void RewriteLists() {
        const Map& m = *data;
        Keys.clear();
        Values.clear();
        Keys.reserve(m.entries.size());
        Values.reserve(m.entries.size());
        for (const auto& [k, v] : m.entries) {
            Keys.push_back(k);
            Values.push_back(v);
        }
    }

    mutable std::optional<Map> data;
};

} // namespace Quorvane::Utils

namespace engine {
// Stored as {"Keys": [...], "Values": [...]}; reading fills the lists and leaves the map absent.
template <typename K, typename V>
struct Codec<Quorvane::Utils::SerializableDictionary<K, V>> {
    using D = Quorvane::Utils::SerializableDictionary<K, V>;
    static void Read(const Json& j, D& d, ReadContext& ctx) {
        if (!j.is_object()) return ctx.Error(std::string("expected an object with Keys and Values, found ") + detail::JsonTypeName(j));
        RefuseUnknownKeys(j, {"Keys", "Values"}, "a dictionary", ctx);
        std::vector<bool> keyRead(d.Keys.size(), true);
        std::vector<bool> valueRead(d.Values.size(), true);
        if (auto it = j.find("Keys"); it != j.end()) ReadList(*it, "Keys", d.Keys, keyRead, ctx);
        if (auto it = j.find("Values"); it != j.end()) ReadList(*it, "Values", d.Values, valueRead, ctx);
        // Only a pair that read in full is kept; surplus elements keep their place beyond the pairs.
        // When every element read the lists stay where they are: an object reference inside a
        // template is filled in after the whole tree has been read, through its element's address.
        const std::size_t pairs = std::min(d.Keys.size(), d.Values.size());
        if (std::find(keyRead.begin(), keyRead.end(), false) == keyRead.end() &&
            std::find(valueRead.begin(), valueRead.end(), false) == valueRead.end()) {
            d.ResetMap();
            return;
        }
        std::vector<K> keys;
        std::vector<V> values;
        for (std::size_t i = 0; i < d.Keys.size(); ++i) {
            if (keyRead[i] && (i >= pairs || valueRead[i])) keys.push_back(std::move(d.Keys[i]));
        }
        for (std::size_t i = 0; i < d.Values.size(); ++i) {
            if (valueRead[i] && (i >= pairs || keyRead[i])) values.push_back(std::move(d.Values[i]));
        }
        d.Keys = std::move(keys);
        d.Values = std::move(values);
        d.ResetMap();
    }
    static Json Write(const D& d, WriteContext& ctx) {
        Json o = Json::object();
        o["Keys"] = Codec<std::vector<K>>::Write(d.Keys, ctx);
        o["Values"] = Codec<std::vector<V>>::Write(d.Values, ctx);
        return o;
    }
    static void Copy(const D& s, D& d, CloneContext& ctx) {
        Codec<std::vector<K>>::Copy(s.Keys, d.Keys, ctx);
        Codec<std::vector<V>>::Copy(s.Values, d.Values, ctx);
        d.ResetMap();
    }

private:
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
            if (inner.empty()) failed = true;
            if (!inner.empty()) outer.PushPath(inner);
            try {
                outer.Error(problem);
            } catch (...) {
                if (!inner.empty()) outer.PopPath();
                throw;
            }
            if (!inner.empty()) outer.PopPath();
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

    // Reads one stored list element by element, noting which elements read; a list that is not an
    // array is reported and leaves the list as it was.
    template <typename E>
    static void ReadList(const Json& j, const char* name, std::vector<E>& list, std::vector<bool>& read, ReadContext& ctx) {
        ctx.PushPath(name);
        if (j.is_null()) {
            list.clear();
            read.clear();
        } else if (!j.is_array()) {
            ctx.Error(std::string("expected an array, found ") + detail::JsonTypeName(j));
        } else {
            list.clear();
            read.clear();
            list.reserve(j.size());
            for (std::size_t i = 0; i < j.size(); ++i) {
                ctx.PushPath(ReadContext::IndexSegment(i));
                ElementContext element(ctx);
                list.emplace_back();
                try {
                    Codec<E>::Read(j[i], list.back(), element);
                } catch (...) {
                    ctx.PopPath();
                    throw;
                }
                ctx.PopPath();
                read.push_back(!element.failed);
            }
        }
        ctx.PopPath();
    }
};
} // namespace engine
