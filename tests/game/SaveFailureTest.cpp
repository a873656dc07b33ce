// A store that refuses writes, as a read-only or a full data folder does: the player hears of it
// once, the game plays on with its progress in memory, the last good save stays as it was, and
// every later change tries again until one gets through.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

#include "Model/Prefs.h"
#include "Model/RootModel.h"
#include "Service/InventoryService.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"

namespace {

using Quorvane::Model::ItemType;
using Quorvane::Model::Prefs;
using Quorvane::Model::RootModel;

class RefusingStore final : public engine::IPreferenceStore {
public:
    std::string GetString(const std::string& key, const std::string& defaultValue) const override {
        return values.GetString(key, defaultValue);
    }
    void SetString(const std::string& key, const std::string& value) override {
        ++attempts;
        if (refusing) throw std::system_error(ENOSPC, std::generic_category(), "cannot write preference file data/prefs/" + key);
        values.SetString(key, value);
    }
    bool HasKey(const std::string& key) const override { return values.HasKey(key); }
    void DeleteKey(const std::string& key) override { values.DeleteKey(key); }
    void Save() override {}

    engine::MemoryPreferenceStore values;
    bool refusing = false;
    int attempts = 0;
};

class SaveFailureTest : public ::testing::Test {
protected:
    void SetUp() override { Prefs::SetStore(store); }
    void TearDown() override { Prefs::SetStore(nullptr); }

    std::shared_ptr<RefusingStore> store = std::make_shared<RefusingStore>();
};

TEST_F(SaveFailureTest, ARefusedSaveIsSaidOnceThePlayGoesOnAndEachLaterChangeTriesAgain) {
    RootModel model;
    Quorvane::Service::InventoryService inventory(model);
    inventory.AddItem(ItemType::Soft, 10);
    const std::string lastGood = store->GetString(Prefs::PlayerDataKey, "");
    ASSERT_EQ(lastGood, Prefs::ToSaveText(model));

    engine::LogCapture log;
    store->refusing = true;
    const int attemptsBefore = store->attempts;
    EXPECT_NO_THROW(inventory.AddItem(ItemType::Soft, 5));
    EXPECT_NO_THROW(inventory.AddItem(ItemType::Soft, 5));
    EXPECT_FALSE(Prefs::SaveSoundOn(false));
    EXPECT_EQ(store->attempts, attemptsBefore + 3);
    EXPECT_EQ(model.Inventory().GetItemAmount(ItemType::Soft), 20);
    EXPECT_EQ(store->GetString(Prefs::PlayerDataKey, ""), lastGood);

    const auto errors = log.Messages(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Progress cannot be saved"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("No space left on device"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("data/prefs/PlayerData"), std::string::npos) << errors[0];

    store->refusing = false;
    inventory.AddItem(ItemType::Soft, 1);
    EXPECT_EQ(store->GetString(Prefs::PlayerDataKey, ""), Prefs::ToSaveText(model));
    EXPECT_EQ(log.Messages(engine::LogLevel::Error).size(), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Progress is saved again."), 1);

    // A second refusal is said again: the player must know that saving stopped once more.
    store->refusing = true;
    inventory.AddItem(ItemType::Soft, 1);
    EXPECT_EQ(log.Messages(engine::LogLevel::Error).size(), 2u);
}

} // namespace
