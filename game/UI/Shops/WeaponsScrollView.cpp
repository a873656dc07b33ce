/*
 * Builds the row of cards once in Awake and keeps no record of which card is in the middle: that
 * is measured afresh from the cards' positions whenever it is needed. Update turns those distances
 * into scales, while the arrow buttons and the end of a drag use them to pick a card for
 * AutoScroll, where every glide starts. After a drag, first a coroutine waits for the content to
 * slow down (held by beginDragCts), then the glide runs (held by autoScrolling); a new drag has to
 * stop both.
 */
#include "UI/Shops/WeaponsScrollView.h"

#include <cmath>
#include <vector>

#include "Configuration/GameConfig.h"
#include "Model/RootModel.h"
#include "UI/Shops/ScrollViewFocusFunctions.h"
#include "UI/Shops/WeaponsCarousel.h"
#include "engine/core/World.h"

namespace Quorvane::UI::Controls {

void WeaponsScrollView::Injections(engine::InjectionList<WeaponsScrollView>& l) {
    l.Add(&WeaponsScrollView::model).Add(&WeaponsScrollView::config);
}

void WeaponsScrollView::Describe(engine::TypeBuilder<WeaponsScrollView>& t) {
    t.Name("WeaponsScrollView")
        .Base<Common::BaseView>()
        .Field("autoScrollingDuration", &WeaponsScrollView::autoScrollingDuration)
        .Field("autoScrollStartVelocityLimit", &WeaponsScrollView::autoScrollStartVelocityLimit)
        .Field("cardPrefab", &WeaponsScrollView::cardPrefab)
        .Field("navigationDotPrefab", &WeaponsScrollView::navigationDotPrefab)
        .Field("content", &WeaponsScrollView::content);
}

// Injection comes first because the card loop reads config and the tutorial check reads model.
// Without content the method ends early, with no cards, dots or arrow. Cards are made in the order
// of config->Weapons(), which is therefore also the order that the previous and next buttons walk
// through.
void WeaponsScrollView::Awake() {
    engine::Container::Global().Inject(*this);
    scrollRect = engine::Ref<engine::ScrollRect>(GetGameObject().GetComponent<engine::ScrollRect>());
    engine::HorizontalLayoutGroup* row = content.Get();
    if (!row) return;

    // The team's card is authored 445 units wide, so this is the 222.5 units of the shop's design.
    const engine::RectTransform* cardRect = cardPrefab ? engine::RectTransform::Of(*cardPrefab.root) : nullptr;
    const engine::Canvas* canvas = RectTransform() ? RectTransform()->GetCanvas() : nullptr;
    if (cardRect && canvas) {
        // A canvas 1080 units wide with a card of 445 gives 540 - 222.5 = 317.5, which SideMargin
        // rounds to 318.
        const float margin = static_cast<float>(WeaponsCarousel::SideMargin(canvas->Size().x, cardRect->Rect().width));
        row->padding.left = margin;
        row->padding.right = margin;
    }

    engine::Transform* dots = navigationDotPrefab ? navigationDotPrefab->Parent() : nullptr;
    for (const auto& weapon : config->Weapons()) {
        if (!cardPrefab) break;
        engine::GameObject& made = GetWorld().Instantiate(*cardPrefab.root, &row->GetTransform());
        WeaponInfoCard* card = made.GetComponent<WeaponInfoCard>();
        card->SetWeapon(weapon->Id());
        card->UpgradeButtonClicked.Subscribe(this, &WeaponsScrollView::OnCardUpgradeButtonClicked);
        // The template stays in the row as child 0, so the dot of card i is child i + 1; Update
        // relies on that offset. A copy of the inactive template has to be switched on to be seen.
        if (dots) GetWorld().Instantiate(navigationDotPrefab->GetGameObject(), dots).SetActive(true);
    }
    if (!model->Tutorial().WeaponUpgradeTutorialPassed()) {
        if (WeaponInfoCard* first = CardAt(0)) tutorialArrow = engine::Ref<engine::GameObject>(first->ShowTutorialArrow());
    }
}

void WeaponsScrollView::OnEnable() {
    BaseView::OnEnable();
    engine::StartRoutine(*this, FocusPickedWeapon());
}

void WeaponsScrollView::OnDisable() {
    BaseView::OnDisable();
    CancelPendingGlide();
}

// Sets the position at once instead of gliding, so it must raise WeaponCardFocused itself, which
// AutoScroll does for glides. If the picked weapon has no card, nothing moves and no focus is
// reported.
engine::Task WeaponsScrollView::FocusPickedWeapon() {
    // A frame for the new cards to be laid out.
    co_await engine::NextFrame();
    const std::string picked = model->PlayerCharacter().PickedWeaponId();
    WeaponInfoCard* card = GetItem(picked);
    engine::ScrollRect* scroll = scrollRect.Get();
    if (!card || !scroll) co_return;
    const engine::RectTransform* cardRect = engine::RectTransform::Of(card->GetGameObject());
    const engine::Vec2 focus =
        ScrollViewFocusFunctions::CalculateFocusedScrollPosition(*scroll, *cardRect, ScrollViewFocusFunctions::Direction::Horizontal);
    scroll->SetNormalizedPosition({focus.x, 0.0f});
    WeaponCardFocused.Raise(picked);
}

void WeaponsScrollView::Update() {
    const engine::HorizontalLayoutGroup* row = content.Get();
    if (!row) return;
    const engine::Transform* dots = navigationDotPrefab ? navigationDotPrefab->Parent() : nullptr;
    const int count = row->GetTransform().ChildCount();
    for (int i = 0; i < count; ++i) {
        engine::Transform& child = row->GetTransform().GetChild(i);
        const WeaponInfoCard* card = child.GetGameObject().GetComponent<WeaponInfoCard>();
        if (!card) continue;
        // At the centre the scale is 1.5, at 250 units to either side 1.25, and from 500 units on
        // 1.
        const float s = WeaponsCarousel::CardScale(GetItemLocalPosition(*card));
        child.SetLocalScale({s, s, s});
        if (dots && i + 1 < dots->ChildCount()) dots->GetChild(i + 1).SetLocalScale({s, s, s});
    }
}

// Takes the card's centre to world space and back into the view's own space, so the content's
// current scroll offset is included. The rect's centre is used rather than the pivot, which may
// lie elsewhere in the card. Positive means right of the middle; a missing rect gives 0, which
// reads as centred.
float WeaponsScrollView::GetItemLocalPosition(const WeaponInfoCard& card) const {
    const engine::RectTransform* cardRect = engine::RectTransform::Of(card.GetGameObject());
    const engine::RectTransform* own = RectTransform();
    if (!cardRect || !own) return 0.0f;
    const engine::Vec2 centre = cardRect->Rect().Center();
    const engine::Vec3 world = card.GetTransform().TransformPoint({centre.x, centre.y, 0.0f});
    return GetTransform().InverseTransformPoint(world).x - own->Rect().Center().x;
}

WeaponInfoCard* WeaponsScrollView::CardAt(int index) const {
    const engine::HorizontalLayoutGroup* row = content.Get();
    if (!row || index < 0 || index >= row->GetTransform().ChildCount()) return nullptr;
    return row->GetTransform().GetChild(index).GetGameObject().GetComponent<WeaponInfoCard>();
}

// Returns a child index of content, or -1 when there is no content or it is empty.
int WeaponsScrollView::NearestIndex() const {
    const engine::HorizontalLayoutGroup* row = content.Get();
    if (!row || row->GetTransform().ChildCount() == 0) return -1;
    std::vector<float> distances;
    for (int i = 0; i < row->GetTransform().ChildCount(); ++i) {
        const WeaponInfoCard* card = CardAt(i);
        // A child that is no card still gets an entry, so that positions in the list match child
        // indices; at infinity it loses to every real card.
        distances.push_back(card ? GetItemLocalPosition(*card) : INFINITY);
    }
    return static_cast<int>(WeaponsCarousel::NearestIndex(distances));
}

WeaponInfoCard* WeaponsScrollView::GetNearestItem() const { return CardAt(NearestIndex()); }

// WeaponCardFocused is raised as the glide begins, not when it arrives, so listeners already
// follow the new card while it is still moving in.
void WeaponsScrollView::AutoScroll(const WeaponInfoCard& card) {
    engine::ScrollRect* scroll = scrollRect.Get();
    const engine::RectTransform* cardRect = engine::RectTransform::Of(card.GetGameObject());
    if (!scroll || !cardRect) return;
    const float target =
        ScrollViewFocusFunctions::CalculateFocusedScrollPosition(*scroll, *cardRect, ScrollViewFocusFunctions::Direction::Horizontal).x;
    // An earlier glide must end first, or two sequences would pull the same scroll position
    // towards different targets.
    autoScrolling.Kill();
    // The lambdas hold their own checked reference instead of this, so a step of the glide does
    // nothing once the scroll rect is gone.
    const engine::Ref<engine::ScrollRect> glided = scrollRect;
    autoScrolling = engine::CreateSequence();
    autoScrolling.Append(engine::To([glided] { return glided ? glided->HorizontalNormalizedPosition() : 0.0f; },
                                    [glided](float x) {
                                        if (glided) glided->SetHorizontalNormalizedPosition(x);
                                    },
                                    target, autoScrollingDuration));
    autoScrolling.SetLink(GetGameObject());
    const std::string focused = card.WeaponId();
    WeaponCardFocused.Raise(focused);
}

// The neighbour is counted from the card nearest the middle at this moment: with card 2 nearest,
// it glides to card 1.
void WeaponsScrollView::FocusPreviousCard() {
    const int i = NearestIndex();
    if (i > 0) AutoScroll(*CardAt(i - 1));
}

void WeaponsScrollView::FocusNextCard() {
    const int i = NearestIndex();
    // An index of 0 or more also proves that content is set, since NearestIndex gives -1 without
    // it, so content can be used here unchecked.
    if (i >= 0 && i < content->GetTransform().ChildCount() - 1) AutoScroll(*CardAt(i + 1));
}

// The finger takes over: both a running glide and one still waiting to start would otherwise move
// the content against the drag.
void WeaponsScrollView::OnBeginDrag(engine::PointerEventData& /*eventData*/) {
    autoScrolling.Kill();
    CancelPendingGlide();
}

void WeaponsScrollView::OnEndDrag(engine::PointerEventData& /*eventData*/) {
    // Any earlier wait is cancelled before a fresh source is made, so at most one coroutine is
    // waiting to start a glide.
    CancelPendingGlide();
    beginDragCts.emplace();
    GlideWhenSlow().WithCancellation(beginDragCts->Token()).BindTo(*this);
}

// Speed counts in either direction. With the default limit of 300, a release at -450 waits frame
// by frame, while one at 300 or less glides without waiting. The nearest card is chosen only after
// the wait, since the coasting content may have passed several cards.
engine::Task WeaponsScrollView::GlideWhenSlow() {
    // The content coasts on after the release; the glide takes over once it has slowed down.
    while (scrollRect && std::fabs(scrollRect->Velocity().x) > autoScrollStartVelocityLimit) co_await engine::NextFrame();
    if (WeaponInfoCard* nearest = GetNearestItem()) AutoScroll(*nearest);
}

// Stops only the waiting coroutine; a glide that has already begun belongs to autoScrolling and
// goes on. Does nothing when no wait was started.
void WeaponsScrollView::CancelPendingGlide() {
    if (beginDragCts) beginDragCts->Cancel();
    beginDragCts.reset();
}

void WeaponsScrollView::HideTutorialArrow() {
    if (engine::GameObject* arrow = tutorialArrow.Get()) arrow->SetActive(false);
}

WeaponInfoCard* WeaponsScrollView::GetItem(const std::string& weaponId) const {
    const engine::HorizontalLayoutGroup* row = content.Get();
    if (!row) return nullptr;
    for (int i = 0; i < row->GetTransform().ChildCount(); ++i) {
        if (WeaponInfoCard* card = CardAt(i); card && card->WeaponId() == weaponId) return card;
    }
    return nullptr;
}

void WeaponsScrollView::OnCardUpgradeButtonClicked(const std::string& weaponId) {
    const std::string id = weaponId;
    UpgradeButtonClicked.Raise(id);
}

} // namespace Quorvane::UI::Controls
