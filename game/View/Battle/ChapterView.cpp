/*
 * Collects ids from a chapter's object lists and switches its hub objects; empty references are
 * skipped, so an id's index need not match its place in the source list.
 */
#include "View/Battle/ChapterView.h"

namespace Quorvane::View::Battle {

std::vector<std::string> ChapterView::SpawnPointIds() const {
    std::vector<std::string> ids;
    for (const auto& sp : spawnPoints) {
        if (sp) ids.push_back(sp->Id());
    }
    return ids;
}

std::vector<std::string> ChapterView::SellerIds() const {
    std::vector<std::string> ids;
    for (const auto& s : environmentSellers) {
        if (s) ids.push_back(s->Id());
    }
    return ids;
}

void ChapterView::EnableUpgradeViews(bool isEnable) {
    for (const auto& view : upgradeViews) {
        if (view) view->SetActive(isEnable);
    }
}

} // namespace Quorvane::View::Battle
