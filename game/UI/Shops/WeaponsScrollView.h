// The weapons shop's card carousel: one card per configured weapon in a horizontal scroll view,
// with a row of navigation dots. Cards (and their dots) grow as they near the centre. Once a drag
// is let go and the content has slowed down, the view glides to the card nearest the centre;
// FocusPreviousCard and FocusNextCard glide to a neighbour. A glide's start is when a card comes
// into focus (WeaponCardFocused), and so is each opening of the panel, which jumps to the equipped
// weapon's card one frame after it is enabled.
//
// Authoring: the view sits beside its ScrollRect, with its pivot at its centre and as wide as the
// canvas; `content`, the ScrollRect's content, is a horizontal layout group directly inside the
// viewport; the dot template is the first child of the dot row, inactive. The cards are built once,
// when the view is first enabled, and its side margins then leave room for the first and the last
// card to stand in the middle: half the canvas width less half the card template's width.
#pragma once

#include <optional>
#include <string>

#include "UI/Common/BaseView.h"
#include "UI/Shops/WeaponInfoCard.h"
#include "engine/core/Event.h"
#include "engine/di/Container.h"
#include "engine/tasks/Task.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Ui.h"

namespace Quorvane::Configuration {
class GameConfig;
}
namespace Quorvane::Model {
class RootModel;
}

namespace Quorvane::UI::Controls {

class WeaponsScrollView : public Common::BaseView, public engine::IBeginDragHandler, public engine::IEndDragHandler {
public:
    // A card came into focus; carries its weapon id.
    engine::Event<const std::string&> WeaponCardFocused;
    // A card's upgrade button was clicked; carries its weapon id.
    engine::Event<const std::string&> UpgradeButtonClicked;

    // Glide to the card before or after the one nearest the centre; nothing at either end.
    void FocusPreviousCard();
    void FocusNextCard();
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void HideTutorialArrow();
    // The card of that weapon, or null.
    WeaponInfoCard* GetItem(const std::string& weaponId) const;

    // The card nearest the centre (the earlier of two as near), or null without cards.
    WeaponInfoCard* GetNearestItem() const;
    // Signed canvas units from the view's centre to the card's centre, along the row.
    float GetItemLocalPosition(const WeaponInfoCard& card) const;
    bool IsGliding() const { return autoScrolling.IsActive(); }
    engine::ScrollRect* ScrollRect() const { return scrollRect.Get(); }
    engine::HorizontalLayoutGroup* Content() const { return content.Get(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Injections(engine::InjectionList<WeaponsScrollView>& l);
    static void Describe(engine::TypeBuilder<WeaponsScrollView>& t);

private:
    void AutoScroll(const WeaponInfoCard& card);
    void OnCardUpgradeButtonClicked(const std::string& weaponId);
    // Content child `index` as a card, or null.
    WeaponInfoCard* CardAt(int index) const;
    int NearestIndex() const;
    engine::Task FocusPickedWeapon();
    engine::Task GlideWhenSlow();
    void CancelPendingGlide();

    float autoScrollingDuration = 0.3f;
    float autoScrollStartVelocityLimit = 300.0f;
    engine::Prefab<WeaponInfoCard> cardPrefab;
    engine::Ref<engine::Transform> navigationDotPrefab;
    engine::Ref<engine::HorizontalLayoutGroup> content;

    const Model::RootModel* model = nullptr;
    const Configuration::GameConfig* config = nullptr;
    engine::Ref<engine::ScrollRect> scrollRect;
    engine::Sequence autoScrolling;
    std::optional<engine::CancellationSource> beginDragCts;
    engine::Ref<engine::GameObject> tutorialArrow;
};

} // namespace Quorvane::UI::Controls
