// The UI system: canvases in order, the layout pass, raycasts, pointer events and the overlay.
#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/ui/Ui.h"
#include "engine/ui/detail/UiDetail.h"

namespace engine {

namespace {

bool IsRootCanvas(const Canvas& canvas) {
    for (const GameObject* o = canvas.GetGameObject().Parent(); o; o = o->Parent()) {
        if (o->GetComponent<Canvas>()) return false;
    }
    return true;
}

std::optional<UiRect> Intersect(const std::optional<UiRect>& a, const UiRect& b) {
    if (!a) return b;
    const float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    const float x1 = std::min(a->XMax(), b.XMax()), y1 = std::min(a->YMax(), b.YMax());
    return UiRect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool Overlaps(const UiRect& a, const UiRect& b) {
    return a.x < b.XMax() && b.x < a.XMax() && a.y < b.YMax() && b.y < a.YMax();
}

struct WalkState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    std::optional<UiRect> clip;
};

// Visits the active objects of a canvas in drawing order, with the groups and clips over each, and
// calls onGraphic for every active and enabled Graphic.
template <typename F>
void VisitObject(const GameObject& object, WalkState state, std::vector<const GameObject*>& clippers, F& onGraphic) {
    if (!object.ActiveSelf()) return;
    const std::size_t clipperMark = clippers.size();
    bool clips = std::find(clippers.begin(), clippers.end(), &object) != clippers.end();
    const RectTransform* rect = RectTransform::Of(object);
    RectTransform::Parts scratch;
    const RectTransform::Parts* parts = rect ? &rect->GetParts() : nullptr;
    if (!parts) {
        // An object outside the layout (a canvas without a RectTransform): its groups still count.
        for (const auto& c : object.Components()) {
            if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && !scratch.group) scratch.group = g;
            if (auto* gr = dynamic_cast<Graphic*>(c.get())) scratch.graphics.push_back(gr);
        }
        parts = &scratch;
    }
    if (const CanvasGroup* g = parts->group; g && g->Enabled()) {
        if (g->ignoreParentGroups) {
            state.alpha = g->alpha;
            state.interactable = g->interactable;
            state.blocksRaycasts = g->blocksRaycasts;
        } else {
            state.alpha *= g->alpha;
            state.interactable = state.interactable && g->interactable;
            state.blocksRaycasts = state.blocksRaycasts && g->blocksRaycasts;
        }
    }
    if (const ScrollRect* s = parts->scroll; s && s->Enabled()) {
        if (const RectTransform* view = s->ViewRect()) {
            if (&view->GetGameObject() == &object) clips = true;
            else clippers.push_back(&view->GetGameObject());
        }
    }
    if (parts->mask && parts->mask->Enabled()) clips = true;
    if (clips && rect) state.clip = Intersect(state.clip, ui_detail::ScreenBox(*rect));
    for (Graphic* g : parts->graphics) {
        if (g->IsActiveAndEnabled()) onGraphic(*g, state);
    }
    for (const auto& child : object.Children()) VisitObject(*child, state, clippers, onGraphic);
    clippers.resize(clipperMark);
}

template <typename F>
void VisitCanvas(const Canvas& canvas, F&& onGraphic) {
    std::vector<const GameObject*> clippers;
    VisitObject(canvas.GetGameObject(), WalkState{}, clippers, onGraphic);
}

// The nearest object from `from` up with an active, enabled component implementing I.
template <typename I>
GameObject* FindHandler(GameObject* from) {
    for (GameObject* o = from; o; o = o->Parent()) {
        for (const auto& c : o->Components()) {
            if (dynamic_cast<I*>(c.get()) && c->IsActiveAndEnabled()) return o;
        }
    }
    return nullptr;
}

// Calls every active, enabled component of the object that implements I.
template <typename I, typename F>
void Send(GameObject* object, F&& call) {
    if (!object) return;
    std::vector<Ref<Component>> targets;
    for (const auto& c : object->Components()) {
        if (dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
    }
    for (const auto& t : targets) {
        Component* c = t.Get();
        if (c && c->IsActiveAndEnabled()) call(*dynamic_cast<I*>(c));
    }
}

} // namespace

UiSystem::UiSystem(World& w) : WorldSystem(w) {}

UiSystem::~UiSystem() {
    // Canvases unregister on disable, and the world disables every object before its systems go,
    // so the source has left the render system by now; this covers a system dropped on its own.
    if (overlayRegistered) {
        if (auto* render = world.FindSystem<RenderSystem>()) render->RemoveOverlaySource(*this);
    }
}

void UiSystem::SetScreenSize(int width, int height) { screenSize = std::make_pair(width, height); }
void UiSystem::ClearScreenSize() { screenSize.reset(); }

int UiSystem::ScreenWidth() const {
    if (screenSize) return screenSize->first;
    const auto* render = world.FindSystem<RenderSystem>();
    return render ? render->Width() : RenderSystem::kDefaultWidth;
}

int UiSystem::ScreenHeight() const {
    if (screenSize) return screenSize->second;
    const auto* render = world.FindSystem<RenderSystem>();
    return render ? render->Height() : RenderSystem::kDefaultHeight;
}

void UiSystem::SetSafeArea(const UiRect& area) { safeArea = area; }
void UiSystem::ClearSafeArea() { safeArea.reset(); }

UiRect UiSystem::SafeArea() const {
    if (safeArea) return *safeArea;
    // The device's description (--safe-area on a desktop) holds while it describes this screen.
    if (const auto* input = world.FindSystem<Input>()) {
        const Screen& screen = input->Screen();
        if (screen.width == ScreenWidth() && screen.height == ScreenHeight()) {
            const ScreenRect& a = screen.safeArea;
            return {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.width),
                    static_cast<float>(a.height)};
        }
    }
    return {0.0f, 0.0f, static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight())};
}

void UiSystem::Register(Canvas& canvas) {
    if (std::find(canvases.begin(), canvases.end(), &canvas) != canvases.end()) return;
    canvas.enableOrder = nextEnableOrder++;
    canvases.push_back(&canvas);
    if (!overlayRegistered) {
        world.System<RenderSystem>().AddOverlaySource(*this);
        overlayRegistered = true;
    }
}

void UiSystem::Unregister(Canvas& canvas) {
    canvases.erase(std::remove(canvases.begin(), canvases.end(), &canvas), canvases.end());
    if (canvases.empty() && overlayRegistered) {
        if (auto* render = world.FindSystem<RenderSystem>()) render->RemoveOverlaySource(*this);
        overlayRegistered = false;
    }
}

std::vector<Canvas*> UiSystem::CanvasesInOrder() const {
    std::vector<Canvas*> out;
    for (Canvas* c : canvases) {
        if (c->IsActiveAndEnabled() && IsRootCanvas(*c)) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->enableOrder < b->enableOrder;
    });
    return out;
}

namespace {

// Fitters size their rectangles from the bottom up, so a parent reads its children's final sizes.
void Fit(RectTransform& rt, ContentSizeFitter& fitter) {
    GameObject& object = rt.GetGameObject();
    Vec2 preferred = LayoutPreferredSize(object);
    if (fitter.horizontalFit == ContentSizeFitter::FitMode::PreferredSize) {
        rt.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, preferred.x);
        // Wrapped text is as tall as the lines it makes at the width it now has.
        if (fitter.verticalFit == ContentSizeFitter::FitMode::PreferredSize) preferred = LayoutPreferredSize(object);
    }
    if (fitter.verticalFit == ContentSizeFitter::FitMode::PreferredSize)
        rt.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, preferred.y);
}

// The elements of a canvas's tree with a fitter, children before their parents, and those with a
// layout group, parents before their children (layout groups place their children from the top
// down, so a child group sees its own final size).
void FindLayoutDrivers(GameObject& object, std::vector<RectTransform*>& fitted, std::vector<RectTransform*>& grouped) {
    RectTransform* rt = RectTransform::Of(object);
    if (rt && rt->GetParts().layoutGroup) grouped.push_back(rt);
    for (const auto& child : object.Children()) FindLayoutDrivers(*child, fitted, grouped);
    if (rt && rt->GetParts().fitter) fitted.push_back(rt);
}

// Whether the element and everything above it up to the canvas's object is active itself: what
// the walk from the canvas down reaches.
bool ReachedFrom(const GameObject& canvasObject, const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent()) {
        if (!o->ActiveSelf()) return false;
        if (o == &canvasObject) return true;
    }
    return false;
}

} // namespace

void UiSystem::UpdateLayout() {
    for (Canvas* canvas : CanvasesInOrder()) {
        canvas->Refresh();
        // Which elements have a fitter or a layout group changes only with the hierarchy (their
        // components and where they hang): walking the whole tree to find them every frame costs
        // more than the few of them do.
        const std::uint64_t version = world.HierarchyVersion();
        if (!canvas->driversKnown || canvas->driversVersion != version) {
            canvas->fitted.clear();
            canvas->grouped.clear();
            FindLayoutDrivers(canvas->GetGameObject(), canvas->fitted, canvas->grouped);
            canvas->driversKnown = true;
            canvas->driversVersion = version;
        }
        const GameObject& root = canvas->GetGameObject();
        for (RectTransform* rt : canvas->fitted) {
            ContentSizeFitter* fitter = rt->GetParts().fitter;
            if (fitter && fitter->Enabled() && ReachedFrom(root, rt->GetGameObject())) Fit(*rt, *fitter);
        }
        for (RectTransform* rt : canvas->grouped) {
            LayoutGroup* group = rt->GetParts().layoutGroup;
            if (group && group->Enabled() && ReachedFrom(root, rt->GetGameObject())) group->SetLayout();
        }
    }
}

std::vector<RaycastResult> UiSystem::RaycastAll(const Vec2& screenPoint) {
    std::vector<RaycastResult> hits;
    for (const Canvas* canvas : CanvasesInOrder()) {
        VisitCanvas(*canvas, [&](Graphic& g, const WalkState& state) {
            if (!g.raycastTarget || !state.blocksRaycasts) return;
            if (state.clip && !state.clip->Contains(screenPoint)) return;
            const RectTransform* rt = g.GetRectTransform();
            if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint)) return;
            hits.push_back({&g, &g.GetGameObject(), canvas});
        });
    }
    std::reverse(hits.begin(), hits.end());
    return hits;
}

namespace {
const Selectable* FindTapTarget(const GameObject& object, std::string_view name) {
    if (!object.ActiveSelf()) return nullptr;
    if (object.Name() == name) {
        for (const auto& c : object.Components()) {
            if (auto* s = dynamic_cast<const Selectable*>(c.get()); s && s->IsActiveAndEnabled() && s->IsInteractable()) return s;
        }
    }
    for (const auto& child : object.Children()) {
        if (const Selectable* s = FindTapTarget(*child, name)) return s;
    }
    return nullptr;
}
} // namespace

std::optional<Vec2> UiSystem::TapPoint(std::string_view name) {
    UpdateLayout();
    for (const Canvas* canvas : CanvasesInOrder()) {
        if (const Selectable* s = FindTapTarget(canvas->GetGameObject(), name)) {
            if (const RectTransform* rt = RectTransform::Of(s->GetGameObject())) return rt->ScreenRect().Center();
        }
    }
    return std::nullopt;
}

ScriptedInput::TapResolver UiSystem::TapResolver() {
    return [this](std::string_view name) -> std::optional<PointerPosition> {
        const std::optional<Vec2> at = TapPoint(name);
        if (!at) return std::nullopt;
        return PointerPosition{at->x, at->y};
    };
}

bool UiSystem::IsPointerOverUi(const Vec2& screenPoint) { return !RaycastAll(screenPoint).empty(); }

bool UiSystem::IsPointerOverUi() {
    const auto* input = world.FindSystem<Input>();
    if (!input) return false;
    const PointerPosition p = input->Pointer();
    return IsPointerOverUi(Vec2{p.x, p.y});
}

void UiSystem::SampleInput() {
    UpdateLayout();
    ProcessPointer();
}

void UiSystem::ProcessPointer() {
    const auto* input = world.FindSystem<Input>();
    if (!input) return;
    const PointerPosition p = input->Pointer();
    const Vec2 pos{p.x, p.y};
    eventData.delta = pos - eventData.position;
    eventData.position = pos;

    const auto hits = RaycastAll(pos);
    GameObject* top = hits.empty() ? nullptr : hits.front().gameObject;
    eventData.pointerCurrentRaycast = Ref<GameObject>(top);

    // Enter and exit along the chains of parents.
    std::vector<GameObject*> chain;
    for (GameObject* o = top; o; o = o->Parent()) chain.push_back(o);
    for (const auto& old : enteredChain) {
        GameObject* o = old.Get();
        if (o && std::find(chain.begin(), chain.end(), o) == chain.end())
            Send<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(eventData); });
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        GameObject* o = *it;
        const bool was = std::any_of(enteredChain.begin(), enteredChain.end(), [o](const Ref<GameObject>& r) { return r.Get() == o; });
        if (!was) Send<IPointerEnterHandler>(o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(eventData); });
    }
    enteredChain.assign(chain.begin(), chain.end());
    hovered = Ref<GameObject>(top);

    const auto release = [&](GameObject* over) {
        Send<IPointerUpHandler>(downHandler.Get(), [&](IPointerUpHandler& h) { h.OnPointerUp(eventData); });
        if (!dragging && clickHandler && FindHandler<IPointerClickHandler>(over) == clickHandler.Get())
            Send<IPointerClickHandler>(clickHandler.Get(), [&](IPointerClickHandler& h) { h.OnPointerClick(eventData); });
        if (dragging)
            Send<IEndDragHandler>(dragHandler.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(eventData); });
        pressed.Reset();
        downHandler.Reset();
        clickHandler.Reset();
        dragHandler.Reset();
        dragging = false;
        eventData.dragging = false;
    };

    const bool wentDown = input->GetPointerDown() || (input->IsPointerPressed() && !wasPressed);
    if (wentDown) {
        if (pressed || dragging) release(top); // a release that never reached us
        eventData.pressPosition = pos;
        eventData.delta = {};
        eventData.pointerPressRaycast = Ref<GameObject>(top);
        pressed = Ref<GameObject>(top);
        GameObject* down = FindHandler<IPointerDownHandler>(top);
        downHandler = Ref<GameObject>(down);
        clickHandler = Ref<GameObject>(FindHandler<IPointerClickHandler>(top));
        dragHandler = Ref<GameObject>(FindHandler<IDragHandler>(top));
        Send<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(eventData); });
    }

    if (input->IsPointerPressed() && dragHandler) {
        if (!dragging) {
            float scale = 1.0f;
            if (const GameObject* start = dragHandler.Get()) {
                if (const auto* rt = start->GetComponent<RectTransform>()) {
                    if (const Canvas* canvas = rt->GetCanvas()) scale = canvas->ScaleFactor();
                }
            }
            if ((pos - eventData.pressPosition).Length() >= kDragThreshold * scale) {
                dragging = true;
                eventData.dragging = true;
                Send<IBeginDragHandler>(dragHandler.Get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(eventData); });
            }
        }
        if (dragging && (eventData.delta.x != 0.0f || eventData.delta.y != 0.0f))
            Send<IDragHandler>(dragHandler.Get(), [&](IDragHandler& h) { h.OnDrag(eventData); });
    }

    const bool wentUp = input->GetPointerUp() || (!input->IsPointerPressed() && wasPressed);
    if (wentUp && (pressed || downHandler || dragging || clickHandler || dragHandler)) release(top);
    wasPressed = input->IsPointerPressed();
}

void UiSystem::AppendCanvas(const Canvas& canvas, std::vector<OverlayBatch>& out) const {
    UiMeshBuilder mesh(out);
    VisitCanvas(canvas, [&](Graphic& g, const WalkState& state) {
        if (state.alpha <= 0.0f || g.DrawColor().a <= 0.0f) return;
        const RectTransform* rt = g.GetRectTransform();
        if (!rt) return;
        std::optional<OverlayClip> clip;
        if (state.clip) {
            if (state.clip->width <= 0.0f || state.clip->height <= 0.0f) return;
            // What lies wholly outside the clip is not handed on at all.
            if (!Overlaps(ui_detail::ScreenBox(*rt), *state.clip)) return;
            clip = OverlayClip{state.clip->x, state.clip->y, state.clip->width, state.clip->height};
        }
        mesh.Begin(g.GetTransform().LocalToWorld(), state.alpha, clip);
        g.PopulateMesh(mesh);
    });
}

void UiSystem::PrepareGraphics(const Camera& camera) {
    const std::vector<Canvas*> order = CanvasesInOrder();
    // Every label lays out before any makes vertices: new glyphs of one can re-pack a shared atlas
    // and move the glyphs of labels already laid out, which then lay out again. A few rounds settle
    // it unless the glyphs of one frame do not fit the largest atlas at all.
    for (int round = 0; round < 3; ++round) {
        const std::uint64_t stamp = ui_detail::LoadedFontsUvStamp();
        for (const Canvas* canvas : order) {
            if (!camera.Draws(canvas->GetGameObject().Layer())) continue;
            VisitCanvas(*canvas, [&](Graphic& g, const WalkState& state) {
                if (state.alpha > 0.0f && g.DrawColor().a > 0.0f) g.PrepareMesh();
            });
        }
        if (ui_detail::LoadedFontsUvStamp() == stamp) break;
    }
}

void UiSystem::AppendCanvases(const Camera& camera, std::vector<OverlayBatch>& out) const {
    for (const Canvas* canvas : CanvasesInOrder()) {
        if (camera.Draws(canvas->GetGameObject().Layer())) AppendCanvas(*canvas, out);
    }
}

std::vector<OverlayBatch> UiSystem::BuildOverlay(const Camera& camera) {
    UpdateLayout();
    PrepareGraphics(camera);
    std::vector<OverlayBatch> out;
    AppendCanvases(camera, out);
    return out;
}

bool UiSystem::DrawsAnyCanvas(const Camera& camera) const {
    return std::any_of(canvases.begin(), canvases.end(), [&](const Canvas* c) { return camera.Draws(c->GetGameObject().Layer()); });
}

void UiSystem::PrepareOverlay(const Camera& camera) {
    // A camera that draws no canvas (the 3D camera under a separate interface camera) adds nothing;
    // laying the canvases out for it would only repeat the pass the next camera makes.
    if (!DrawsAnyCanvas(camera)) return;
    UpdateLayout();
    PrepareGraphics(camera);
}

void UiSystem::AppendOverlay(const Camera& camera, std::vector<OverlayBatch>& out) const {
    if (DrawsAnyCanvas(camera)) AppendCanvases(camera, out);
}

} // namespace engine
