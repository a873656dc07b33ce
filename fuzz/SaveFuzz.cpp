// The save document as the game reads it at start, and the preference store reading a file.
//
// Besides not crashing, a save that did read must write back to a document that reads again
// without a problem and gives the same text; a document that would be a JSON object with its
// numbers in range must give a model (one bad number never costs the whole save); and the file
// store must give back exactly the bytes of a file within its limit. The reader may repair a value
// it cannot keep (the original kept aside), so what is checked is that a well-typed save in range,
// such as the one it writes, goes round unchanged, not that every value read survives.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "Model/Prefs.h"
#include "Model/RootModel.h"
#include "engine/core/Log.h"
#include "engine/json/Json.h"
#include "engine/prefs/Prefs.h"

namespace {

using Quorvane::Model::Prefs;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "SaveFuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// Stops at the first number the JSON parser refuses for its size (1e400, or an integer of four
// hundred digits) and notes where it ends and how it is spelt. That is the parser's own reading
// of the text, not the save reader's scan for such numbers, so a fault in that scan shows.
struct FirstOverflow final : nlohmann::json_sax<engine::Json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& lastToken, const engine::JsonError& e) override {
        if (e.id == kNumberOverflow) {
            end = position;
            token = lastToken;
        }
        return false;
    }

    static constexpr int kNumberOverflow = 406;
    std::size_t end = 0;
    std::string token;
};

// text with every number too large for the parser replaced by 0e0, one at a time in the parser's
// order. 0e0 can take no character that ended the number it replaces (a number ends at a
// character that is not a digit, and after 0e0 only digits would go on), so every other token of
// the text stays what it was, and the parser's verdict on the result is its verdict on the text
// as if those numbers were in range.
std::string OverflowsInRange(std::string text) {
    for (;;) {
        FirstOverflow overflow;
        engine::Json::sax_parse(text, &overflow);
        if (overflow.token.empty()) return text;
        const std::size_t size = overflow.token.size();
        if (overflow.end < size || text.compare(overflow.end - size, size, overflow.token) != 0) {
            Fail("the parser's overflowing number is not where it says", text);
        }
        // Terminates: a number beyond a double's range is longer than 0e0.
        text.replace(overflow.end - size, size, "0e0");
    }
}

// Whether element is a number the reader takes for an integer: one written as such, or a whole
// number written with a fraction or an exponent (253.0, 2.53e2). Its range is not looked at: an
// element out of range only makes the bound below looser.
bool ReadsAsInteger(const engine::Json& element) {
    if (element.is_number_integer()) return true;
    if (!element.is_number_float()) return false;
    const double d = element.get<double>();
    return std::isfinite(d) && std::trunc(d) == d;
}

// How many positions of the stored inventory lists hold a key and a value that read as integers:
// no more entries than that may come out of them.
std::size_t WellTypedItemPairs(const std::string& text) {
    const engine::Json j = engine::Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return 0;
    const engine::Json* items = nullptr;
    if (auto inv = j.find("inventory"); inv != j.end() && inv->is_object()) {
        if (auto it = inv->find("Items"); it != inv->end() && it->is_object()) items = &*it;
    }
    if (!items) return 0;
    const auto keys = items->find("Keys");
    const auto values = items->find("Values");
    if (keys == items->end() || values == items->end() || !keys->is_array() || !values->is_array()) return 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < std::min(keys->size(), values->size()); ++i) {
        count += ReadsAsInteger((*keys)[i]) && ReadsAsInteger((*values)[i]);
    }
    return count;
}

void CheckDocument(const std::string& text) {
    auto store = std::make_shared<engine::MemoryPreferenceStore>();
    Prefs::SetStore(store);
    store->SetString(Prefs::PlayerDataKey, text);
    const Prefs::LoadResult loaded = Prefs::ReadPlayer();
    if (!loaded.problems.empty() && loaded.keptAsideKey.empty()) Fail("problems without a kept copy", text);
    if (!loaded.keptAsideKey.empty() && store->GetString(loaded.keptAsideKey) != text) Fail("kept copy differs", text);

    if (!loaded.model) {
        const engine::Json inRange = engine::Json::parse(OverflowsInRange(text), nullptr, false);
        if (!inRange.is_discarded() && inRange.is_object()) Fail("a JSON object with numbers out of range gave no model", text);
    } else {
        const engine::Json parsed = engine::Json::parse(text, nullptr, false);
        if (!parsed.is_discarded() && loaded.model->Inventory().Items.Count() > static_cast<int>(WellTypedItemPairs(text))) {
            Fail("inventory entries made up from elements that did not read", text);
        }
        const std::string written = Prefs::ToSaveText(*loaded.model);
        store->SetString(Prefs::PlayerDataKey, written);
        const Prefs::LoadResult again = Prefs::ReadPlayer();
        if (!again.model || !again.problems.empty()) Fail("a written save does not read back", written);
        if (Prefs::ToSaveText(*again.model) != written) Fail("a written save reads back different", written);
        // A second start with the same text keeps no second copy.
        if (!loaded.keptAsideKey.empty()) {
            store->SetString(Prefs::PlayerDataKey, text);
            if (Prefs::ReadPlayer().keptAsideKey != loaded.keptAsideKey) Fail("the same text was kept twice", text);
        }
    }
    Prefs::SetStore(nullptr);
}

std::filesystem::path& ScratchRoot() {
    static std::filesystem::path root;
    return root;
}

engine::FilePreferenceStore& FileStore() {
    // One store for the whole run; durability is not what is tested, and an fsync per input would
    // make the run a hundred times slower.
    static engine::FilePreferenceStore store = [] {
        engine::PreferenceFileCalls calls = engine::PreferenceFileCalls::System();
        calls.fsync = [](int) { return 0; };
        return engine::FilePreferenceStore(ScratchRoot().string(), calls, [] { return std::chrono::steady_clock::now(); });
    }();
    return store;
}

void CheckFileStore(const std::string& bytes) {
    engine::FilePreferenceStore& store = FileStore();
    store.SetString("PlayerData", bytes);
    if (store.GetString("PlayerData") != bytes) Fail("the file store changed the bytes", bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-savefuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) Fail("cannot make a scratch directory", pattern);
    ScratchRoot() = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(ScratchRoot(), ec);
    });
    // The game logs every unreadable save; thousands of runs a second need no such lines.
    engine::Log::SetConsoleEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckDocument(text);
    CheckFileStore(text);
    return 0;
}
