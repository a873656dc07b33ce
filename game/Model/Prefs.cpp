#include "Model/Prefs.h"

#include <stdexcept>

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

} // namespace

void Prefs::SetStore(std::shared_ptr<engine::IPreferenceStore> store) { InstalledStore() = std::move(store); }

bool Prefs::HasStore() { return InstalledStore() != nullptr; }

engine::IPreferenceStore& Prefs::Store() {
    const auto& store = InstalledStore();
    if (!store) throw std::logic_error("no preference store is installed for the player data");
    return *store;
}

std::string Prefs::ToSaveText(const RootModel& model) { return engine::ToCompactText(engine::WriteRecord(model)); }

void Prefs::SavePlayer(const RootModel& model) { Store().SetString(PlayerDataKey, ToSaveText(model)); }

std::string Prefs::KeepAside(const std::string& text) {
    engine::IPreferenceStore& store = Store();
    for (int n = 1;; ++n) {
        const std::string key = UnreadableKeyPrefix + std::to_string(n);
        if (store.HasKey(key)) continue;
        store.SetString(key, text);
        return key;
    }
}

Prefs::LoadResult Prefs::ReadPlayer() {
    LoadResult result;
    const std::string text = Store().GetString(PlayerDataKey, "");
    if (text.empty()) return result;

    const engine::Json document = engine::Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object()) {
        result.problems.push_back(document.is_discarded() ? "not valid JSON" : "not a JSON object");
        result.keptAsideKey = KeepAside(text);
        engine::Log::Error(std::string("The stored player data is unreadable (") + result.problems.front() +
                           "); it was kept as '" + result.keptAsideKey + "' and a new player starts.");
        return result;
    }

    auto model = std::make_shared<RootModel>();
    result.problems = engine::ReadRecordLenient(document, *model, PlayerDataKey);
    if (!result.problems.empty()) {
        result.keptAsideKey = KeepAside(text);
        engine::Log::Error("The stored player data has fields that could not be read (" + JoinProblems(result.problems) +
                           "); the original was kept as '" + result.keptAsideKey +
                           "' and the fields that did read are kept.");
    }
    result.model = std::move(model);
    return result;
}

std::shared_ptr<RootModel> Prefs::LoadPlayer() { return ReadPlayer().model; }

} // namespace Quorvane::Model
