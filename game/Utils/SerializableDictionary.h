// A map whose stored form is two parallel lists, "Keys" and "Values".
//
// The working map is built from the lists on first use and keeps insertion order: a key that
// occurs twice in a stored document keeps the position of its first occurrence and the value of
// its last, and surplus elements of the longer list are ignored. Every write rewrites both lists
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
        if (auto it = j.find("Keys"); it != j.end()) {
            ctx.PushPath("Keys");
            Codec<std::vector<K>>::Read(*it, d.Keys, ctx);
            ctx.PopPath();
        }
        if (auto it = j.find("Values"); it != j.end()) {
            ctx.PushPath("Values");
            Codec<std::vector<V>>::Read(*it, d.Values, ctx);
            ctx.PopPath();
        }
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
};
} // namespace engine
