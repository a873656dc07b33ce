#include "Model/Prefs.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "Model/RootModel.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "engine/json/Json.h"

namespace Quorvane::Model {

namespace {

std::shared_ptr<engine::IPreferenceStore>& InstalledStore() {
    static std::shared_ptr<engine::IPreferenceStore> store;
    return store;
}

std::string JoinProblems(const std::vector<std::string>& problems) {
    std::string out;
    for (const auto& p : problems) {
        if (!out.empty()) out += "; ";
        out += p;
    }
    return out;
}

// Whether text[begin, end) is a number as JSON spells it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view n) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < n.size() && n[i] >= '0' && n[i] <= '9') ++i;
        return i > start;
    };
    if (i < n.size() && n[i] == '-') ++i;
    if (i < n.size() && n[i] == '0') ++i;
    else if (!digits()) return false;
    if (i < n.size() && n[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n.size() && (n[i] == 'e' || n[i] == 'E')) {
        ++i;
        if (i < n.size() && (n[i] == '+' || n[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == n.size();
}

// The JSON parser refuses the whole document at a number beyond a double's range (1e400), which
// would throw away every good field for one bad one. Each such number outside strings is replaced
// by the largest double of its sign, which no field of the save accepts (floats, integers and
// enumerations all refuse it), so the field reads as unreadable like any out-of-range integer.
// Returns the numbers replaced; text is left alone when there are none.
std::vector<std::string> ReplaceNumbersBeyondRange(std::string& text) {
    std::vector<std::string> replaced;
    std::string out;
    std::size_t copied = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') i += 2;
            else {
                if (c == '"') inString = false;
                ++i;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            ++i;
            continue;
        }
        if (c != '-' && !(c >= '0' && c <= '9')) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && (text[end] == '-' || text[end] == '+' || text[end] == '.' || text[end] == 'e' ||
                                     text[end] == 'E' || (text[end] >= '0' && text[end] <= '9'))) {
            ++end;
        }
        const std::string token = text.substr(i, end - i);
        if (IsJsonNumber(token)) {
            errno = 0;
            const double value = std::strtod(token.c_str(), nullptr);
            if (std::isinf(value)) {
                out.append(text, copied, i - copied);
                out += value < 0 ? "-1.7976931348623157e308" : "1.7976931348623157e308";
                copied = end;
                replaced.push_back(token);
            }
        }
        i = end;
    }
    if (!replaced.empty()) {
        out.append(text, copied, std::string::npos);
        text = std::move(out);
    }
    return replaced;
}

std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// A negative amount of a currency, or of coins paid towards a decoration, is no amount play can
// reach: it reads as 0.
template <typename K>
void RepairAmounts(Utils::SerializableDictionary<K, int>& amounts, const std::string& path, std::vector<std::string>& problems) {
    const auto& entries = amounts.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].second >= 0) continue;
        std::string problem = path;
        problem.append(engine::ReadContext::IndexSegment(i)).append(": the amount ").append(std::to_string(entries[i].second));
        problems.push_back(problem.append(" is negative and reads as 0"));
        amounts.Modify(entries[i].first, [](int& amount) { amount = 0; });
    }
}

// Values that no play reaches and that would leave the game stuck. A damage multiplier for
// enemies of 0 or less, or below the smallest normal float (a denormal such as 1e-45), leaves every
// enemy unharmed and every wave unwinnable: it reads as the multiplier a new player starts with.
// Play lowers it by a tenth for each pass beyond the last chapter, which stays a normal float for
// hundreds of passes.
std::vector<std::string> RepairImpossibleValues(RootModel& model) {
    std::vector<std::string> problems;
    RepairAmounts(model.Inventory().Items, "inventory.Items.Values", problems);
    auto& chapters = model.Environment().ChaptersData;
    for (std::size_t i = 0; i < chapters.Entries().size(); ++i) {
        std::string path = "environment.ChaptersData.Values";
        path.append(engine::ReadContext::IndexSegment(i)).append(".SellersMoney.Values");
        chapters.Modify(chapters.Entries()[i].first,
                        [&](Environment::ChapterEnvironmentModel& chapter) { RepairAmounts(chapter.SellersMoney, path, problems); });
    }
    float& multiplier = model.Battle().EnemiesInputDamageMultiplier;
    if (!(multiplier >= std::numeric_limits<float>::min()) || !std::isfinite(multiplier)) {
        const float start = BattleModel{}.EnemiesInputDamageMultiplier;
        problems.push_back("battle.EnemiesInputDamageMultiplier: " + NumberText(static_cast<double>(multiplier)) +
                           " leaves the enemies unharmed and reads as " + NumberText(static_cast<double>(start)));
        multiplier = start;
    }
    return problems;
}

// Set while the store refuses writes, so that the player hears of it once and not at every change.
bool& WriteFailing() {
    static bool failing = false;
    return failing;
}

} // namespace

void Prefs::SetStore(std::shared_ptr<engine::IPreferenceStore> store) {
    InstalledStore() = std::move(store);
    WriteFailing() = false;
}

bool Prefs::HasStore() { return InstalledStore() != nullptr; }

engine::IPreferenceStore& Prefs::Store() {
    const auto& store = InstalledStore();
    if (!store) throw std::logic_error("no preference store is installed for the player data");
    return *store;
}

std::string Prefs::ToSaveText(const RootModel& model) { return engine::ToCompactText(engine::WriteRecord(model)); }

bool Prefs::SavePlayer(const RootModel& model) { return Write(PlayerDataKey, ToSaveText(model)); }

bool Prefs::Write(const std::string& key, const std::string& text) {
    try {
        Store().SetString(key, text);
    } catch (const std::system_error& e) {
        if (!WriteFailing()) {
            engine::Log::Error(std::string("Progress cannot be saved: ") + e.what() +
                               ". The game goes on; the last progress that was saved stays as it is, and every "
                               "later change tries again.");
        }
        WriteFailing() = true;
        return false;
    }
    if (WriteFailing()) {
        engine::Log::Warning("Progress is saved again.");
        WriteFailing() = false;
    }
    return true;
}

bool Prefs::Delete(const std::string& key) {
    try {
        Store().DeleteKey(key);
    } catch (const std::system_error& e) {
        if (!WriteFailing()) engine::Log::Error(std::string("Progress cannot be saved: ") + e.what() + ".");
        WriteFailing() = true;
        return false;
    }
    return true;
}

bool Prefs::LoadSoundOn() {
    try {
        return Store().GetString(SoundKey, "on") != "off";
    } catch (const std::system_error&) {
        return true;
    }
}

bool Prefs::SaveSoundOn(bool on) { return Write(SoundKey, on ? "on" : "off"); }

std::string Prefs::KeptAsideKey(int n) { return UnreadableKeyPrefix + std::to_string(n); }

std::string Prefs::KeepAside(const std::string& text) {
    engine::IPreferenceStore& store = Store();
    for (int n = 1;; ++n) {
        const std::string key = KeptAsideKey(n);
        // The same text may already be there: a run that ended between keeping it and saving the
        // repaired player finds it again at the next start.
        bool taken = store.HasKey(key);
        try {
            if (taken && store.GetString(key) == text) return key;
            // A name held by something that is not a value (a FIFO moved aside) is taken as well.
            if (!taken) store.GetString(key);
        } catch (const std::system_error&) {
            taken = true;
        }
        if (taken) continue;
        store.SetString(key, text);
        return key;
    }
}

std::string Prefs::MoveAside() {
    engine::IPreferenceStore& store = Store();
    for (int n = 1;; ++n) {
        const std::string key = KeptAsideKey(n);
        if (store.RenameKey(PlayerDataKey, key)) return key;
    }
}

Prefs::LoadResult Prefs::ReadPlayer() {
    LoadResult result;
    std::string text;
    try {
        text = Store().GetString(PlayerDataKey, "");
    } catch (const engine::UnreadablePreferenceError& e) {
        // Never read, so never copied: the entry itself goes aside, so that the next start does not
        // meet it again.
        result.problems.push_back(e.what());
        try {
            result.keptAsideKey = MoveAside();
            engine::Log::Error(std::string("The stored player data cannot be read (") + e.what() + "); it was moved to '" +
                               result.keptAsideKey + "' unread and a new player starts.");
        } catch (const std::exception& moveError) {
            engine::Log::Error(std::string("The stored player data cannot be read (") + e.what() +
                               ") nor moved aside (" + moveError.what() + "); a new player starts.");
        }
        return result;
    }
    if (text.empty()) return result;

    std::string parsed = text;
    const std::vector<std::string> beyondRange = ReplaceNumbersBeyondRange(parsed);
    const engine::Json document = engine::Json::parse(parsed, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object()) {
        result.problems.push_back(document.is_discarded() ? "not valid JSON" : "not a JSON object");
        result.keptAsideKey = KeepAside(text);
        engine::Log::Error(std::string("The stored player data is unreadable (") + result.problems.front() +
                           "); it was kept as '" + result.keptAsideKey + "' and a new player starts.");
        return result;
    }

    auto model = std::make_shared<RootModel>();
    for (const std::string& number : beyondRange) {
        result.problems.push_back("the number " + number + " is beyond any number's range and reads as the largest one");
    }
    const auto fieldProblems = engine::ReadRecordLenient(document, *model, PlayerDataKey);
    result.problems.insert(result.problems.end(), fieldProblems.begin(), fieldProblems.end());
    const auto repaired = RepairImpossibleValues(*model);
    result.problems.insert(result.problems.end(), repaired.begin(), repaired.end());
    if (!result.problems.empty()) {
        result.keptAsideKey = KeepAside(text);
        engine::Log::Error("The stored player data has fields that could not be read or held impossible values (" + JoinProblems(result.problems) +
                           "); the original was kept as '" + result.keptAsideKey +
                           "' and the fields that did read are kept.");
    }
    result.model = std::move(model);
    return result;
}

std::shared_ptr<RootModel> Prefs::LoadPlayer() { return ReadPlayer().model; }

} // namespace Quorvane::Model
