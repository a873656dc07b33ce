/*
 * Keeps per-chapter decoration purchases and part payments in the shared player tree, while prices
 * come from the configuration. The saved chapter level selects a chapter, and its id keys the
 * record that the methods then read or change. Each path makes sure that record exists before
 * using it; the changing methods finish by saving the whole tree.
 */
#include "Service/EnvironmentService.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "Service/InventoryService.h"

namespace Quorvane::Service {

void EnvironmentService::Injections(engine::InjectionList<EnvironmentService>& list) {
    list.Add(&EnvironmentService::gameConfig).Add(&EnvironmentService::inventoryService);
}

using Model::Environment::ChapterEnvironmentModel;

const std::string& EnvironmentService::CurrentChapterId() const {
    return gameConfig->Battle().GetChapterConfig(MainModel().Battle().ChapterLevel).ID();
}

const ChapterEnvironmentModel& EnvironmentService::EnsureChapterData() {
    auto& chapters = MainModel().Environment().ChaptersData;
    const std::string& id = CurrentChapterId();
    // The new record stays in memory until something next saves the tree, so a plain read of the
    // money costs no write.
    if (!chapters.ContainsKey(id)) chapters.Set(id, ChapterEnvironmentModel{});
    return chapters[id];
}

bool EnvironmentService::TryFixChapterData(const std::string& id) {
    auto& chapters = MainModel().Environment().ChaptersData;
    if (chapters.ContainsKey(id)) return false;
    chapters.Set(id, ChapterEnvironmentModel{});
    MainModel().Save();
    return true;
}

bool EnvironmentService::IsPurchased(const std::string& id) {
    const std::string& chapterId = CurrentChapterId();
    TryFixChapterData(chapterId);
    return MainModel().Environment().ChaptersData[chapterId].IsPurchased(id);
}

const Configuration::ItemValueConfigObject& EnvironmentService::GetPrice(const std::string& id) const {
    const auto& views = gameConfig->Battle().GetChapterConfig(MainModel().Battle().ChapterLevel).PurchasableViews();
    const auto it = std::find_if(views.begin(), views.end(), [&](const auto& view) { return view.ID() == id; });
    if (it == views.end()) throw std::out_of_range("the current chapter has no purchasable view '" + id + "'");
    return it->Price();
}

void EnvironmentService::PurchaseView(const std::string& viewId) {
    const std::string& chapterId = CurrentChapterId();
    // For a chapter without a record this saves once here and again below, so Saved is raised
    // twice.
    TryFixChapterData(chapterId);
    MainModel().Environment().ChaptersData.Modify(chapterId, [&](ChapterEnvironmentModel& chapter) {
        chapter.PurchasedViews.push_back(viewId);
    });
    MainModel().Save();
}

void EnvironmentService::AddMoneyView(const std::string& viewId, int count) {
    // Called for its effect alone: Modify below needs the record, and the single save at the end
    // stores both.
    EnsureChapterData();
    MainModel().Environment().ChaptersData.Modify(CurrentChapterId(), [&](ChapterEnvironmentModel& chapter) {
        const int* paid = chapter.SellersMoney.Find(viewId);
        // Summed wide and held at the int range rather than overflowing.
        const long long sum = static_cast<long long>(paid ? *paid : 0) + count;
        // With 2147483000 paid, adding 1000 gives 2147484000, which is held at 2147483647. A
        // negative count lowers the total, even below zero.
        const long long held = std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        chapter.SellersMoney.Set(viewId, static_cast<int>(held));
    });
    MainModel().Save();
}

int EnvironmentService::GetViewMoney(const std::string& viewId) {
    const int* paid = EnsureChapterData().SellersMoney.Find(viewId);
    return paid ? *paid : 0;
}

} // namespace Quorvane::Service
