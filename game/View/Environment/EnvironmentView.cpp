/*
 * Assembles the hub around a chapter: it instantiates the chapter's template, moves the characters
 * to that view's marks, builds its navigation data and clears up after battles. Setup leads to
 * SetChapterView and from there to SetCharactersPoses, which relies on the view reference just
 * stored. Until that reference is set, spawn points read as empty and posing does nothing.
 */
#include "View/Environment/EnvironmentView.h"

#include <stdexcept>

#include "View/Pool/DamageAreasManager.h"
#include "View/Pool/ProjectilesManager.h"
#include "View/Pool/VfxManager.h"
#include "engine/core/World.h"

namespace Quorvane::View::Environment {

const std::vector<engine::Ref<Battle::SpawnPoint>>& EnvironmentView::SpawnPoints() const {
    // The function returns a reference, so the empty list has to outlive the call.
    static const std::vector<engine::Ref<Battle::SpawnPoint>> none;
    return chapterView ? chapterView->SpawnPoints() : none;
}

void EnvironmentView::Setup(const engine::Prefab<Battle::ChapterView>& chapterPrefab) {
    player->Setup();
    SetChapterView(chapterPrefab);
}

void EnvironmentView::SetChapterView(const engine::Prefab<Battle::ChapterView>& chapterPrefab) {
    // Checked before anything is instantiated, so a failed call leaves the current chapter view in
    // place.
    if (!chapterPrefab) throw std::logic_error("the chapter has no view template");
    engine::Transform* mount = chapterRoot ? chapterRoot.Get() : &GetTransform();
    engine::GameObject& instance = GetWorld().Instantiate(*chapterPrefab.root, mount);
    chapterView = engine::Ref<Battle::ChapterView>(instance.GetComponent<Battle::ChapterView>());
    SetCharactersPoses();
}

void EnvironmentView::SetCharactersPoses() {
    if (!chapterView) return;
    if (player) player->GetTransform().SetPosition(chapterView->PlayerPos());
    auto place = [](Merchant* merchant, const engine::Ref<engine::Transform>& mark) {
        // A merchant without a mark stays where it stands.
        if (!merchant || !mark) return;
        merchant->GetTransform().SetPosition(mark->Position());
        merchant->GetTransform().SetRotation(mark->Rotation());
    };
    place(weaponsMerchant.Get(), chapterView->WeaponMerchantPos());
    place(playerMerchant.Get(), chapterView->PlayerMerchantPos());
}

void EnvironmentView::GenerateSurface() {
    // Counted ahead of the surface check, so this is the number of calls, including those that
    // build nothing.
    ++surfaceGenerations;
    engine::NavMeshSurface* surface = chapterView ? chapterView->NavigationSurface() : nullptr;
    if (!surface) return; // a chapter without a surface has nothing for agents to walk
    surface->BuildNavMesh();
}

void EnvironmentView::Clear() {
    // A scene without a manager of some kind has nothing of that kind to clear.
    if (auto* projectiles = Pool::ProjectilesManager::Instance()) projectiles->Clear();
    if (auto* effects = Pool::VfxManager::Instance()) effects->Clear();
    if (auto* areas = Pool::DamageAreasManager::Instance()) areas->Clear();
}

} // namespace Quorvane::View::Environment
