/*
 * Checks an interface system end to end by building small object trees in a World, feeding pointer
 * input, and comparing rectangles, events and draw batches with numbers worked out by hand. The
 * UiTest fixture holds one world with its input and interface systems, and its helpers create
 * canvases and anchored elements on a 720x1280 screen. Pointer tests set the input's state and run
 * frames, then read what handlers logged. Drawing tests take the render system's draw list apart
 * into quads without a window, while two tests read real pixels back from the GL back end.
 * Rectangles and pointer positions are in screen pixels from the bottom-left corner, and layout
 * sizes are in canvas units, so a scale factor other than 1 separates the two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"
#include "support/OffscreenRender.h"
#include "support/ScratchDir.h"

using namespace engine;

namespace {

// A fixed step, so loops that count frames count time: 120 frames are two seconds and 600 are ten.
constexpr float kDt = 1.0f / 60.0f;
// Canvases and elements made by the fixture's helpers go on this layer. The camera mask test and
// the Hud template test depend on the same number, so the template's JSON has to change with it.
constexpr int kUiLayer = 5;

// Records the pointer events that reach its object.
class Probe final : public Component,
                    public IPointerDownHandler,
                    public IPointerUpHandler,
                    public IPointerClickHandler,
                    public IBeginDragHandler,
                    public IDragHandler,
                    public IEndDragHandler {
public:
    // Not owned, and null means events are dropped. The vector has to outlive the probe's last
    // event, or the pointer has to be cleared first as the release test does between its cases.
    std::vector<std::string>* log = nullptr;
    std::string tag;
    // Entries read "tag:event" in the order of arrival, such as "B:down", so one vector shared by
    // several probes shows both who was called and when.
    void Note(const char* what) {
        if (log) log->push_back(tag + ":" + what);
    }
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnBeginDrag(PointerEventData&) override { Note("begin"); }
    void OnDrag(PointerEventData&) override { Note("drag"); }
    void OnEndDrag(PointerEventData&) override { Note("end"); }
};

// Only watches drags, as a view beside a scroll view on the same object does.
class DragWatcher final : public Component, public IBeginDragHandler, public IEndDragHandler {
public:
    // Counted separately so a test can tell a drag that is still going on (1 and 0) from one that
    // has finished (1 and 1).
    int begins = 0;
    int ends = 0;
    void OnBeginDrag(PointerEventData&) override { ++begins; }
    void OnEndDrag(PointerEventData&) override { ++ends; }
};

// Holds two opposite corners, unlike UiRect, which holds a corner and a size. The same four
// numbers therefore mean different things: {0, 100, 1080, 2100} ends at y 2100 as a Box but at
// 2200 as a UiRect.
struct Box {
    float x0, y0, x1, y1;
};

// Compares the four edges one by one, so a failure shows which side is off. Tests with rotation or
// a fractional scale factor pass a wider tolerance for the rounding in those steps.
void ExpectRect(const UiRect& r, const Box& b, const std::string& what, float tol = 0.01f) {
    EXPECT_NEAR(r.XMin(), b.x0, tol) << what;
    EXPECT_NEAR(r.YMin(), b.y0, tol) << what;
    EXPECT_NEAR(r.XMax(), b.x1, tol) << what;
    EXPECT_NEAR(r.YMax(), b.y1, tol) << what;
}

class UiTest : public ::testing::Test {
public:
    // Must stay declared before the two references below: members are initialised in declaration
    // order, and both are taken from this world.
    World world;
    Input& input = world.System<Input>();
    UiSystem& ui = world.System<UiSystem>();

    // Pins the screen size so that results do not depend on the render system's size. Tests about
    // the fallback to the render size undo this with ClearScreenSize.
    UiTest() {
        RegisterUiTypes();
        ui.SetScreenSize(720, 1280);
    }

    // With the defaults the reference equals the fixture's screen, so the scale factor is 1 and
    // canvas units equal pixels. Refresh comes after the fields are set, because many tests read
    // rectangles of child elements before any frame has run.
    Canvas& MakeCanvas(Vec2 reference = {720, 1280}, float match = 0.0f, int sortOrder = 0, const char* name = "Canvas") {
        GameObject& o = world.CreateObject(name);
        o.SetLayer(kUiLayer);
        o.AddComponent<RectTransform>();
        Canvas& c = o.AddComponent<Canvas>();
        c.referenceResolution = reference;
        c.matchWidthOrHeight = match;
        c.sortOrder = sortOrder;
        c.Refresh();
        return c;
    }

    // Only the parent's transform is used, so a canvas, a rectangle or a bare transform can serve
    // as parent. The setters run before the reference is returned, and callers read the screen
    // rectangle straight away without running a frame.
    RectTransform& Element(const char* name, Component& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos,
                           Vec2 size) {
        GameObject& o = world.CreateObject(name, &parent.GetTransform());
        o.SetLayer(kUiLayer);
        RectTransform& rt = o.AddComponent<RectTransform>();
        rt.SetAnchorMin(anchorMin);
        rt.SetAnchorMax(anchorMax);
        rt.SetPivot(pivot);
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(pos);
        return rt;
    }

    // An element anchored and pivoted at its parent's lower-left corner.
    RectTransform& Corner(const char* name, Component& parent, Vec2 pos, Vec2 size) {
        // With anchors and pivot all at zero, the position is the element's lower-left corner
        // measured from the parent's and the size is taken as it is. Screen boxes can then be
        // added up in one's head: (50, 50) inside a view at (100, 100) starts at (150, 150).
        return Element(name, parent, {0, 0}, {0, 0}, {0, 0}, pos, size);
    }

    Image& AddImage(RectTransform& rt) { return rt.GetGameObject().AddComponent<Image>(); }

    // Sets the state once and lets it hold for the given number of frames. At least one frame runs
    // for each call, so a press and the release after it land in different frames and are both
    // noticed.
    void Pointer(float x, float y, bool pressed, int frames = 1) {
        input.SetPointer(x, y, pressed);
        for (int i = 0; i < frames; ++i) world.Frame(kDt);
    }
};

// Builds an opaque white sprite in memory, so tests need no image file. The pixels sit behind a
// shared pointer, and tests compare that pointer with a batch's image to see which sprite was
// drawn.
AssetRef<Sprite> MakeSprite(const std::string& path, int w, int h) {
    AssetRef<Sprite> s;
    auto pixels = std::make_shared<FrameImage>();
    pixels->width = w;
    pixels->height = h;
    // Four bytes per pixel. The cast comes first so that the whole product is computed as size_t
    // rather than int.
    pixels->rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
    s.asset = std::make_shared<Sprite>(Sprite{path, w, h, pixels});
    s.path = path;
    return s;
}

// --- layout ---

TEST_F(UiTest, RectanglesMatchHandComputedOnes) {
    Canvas& canvas = MakeCanvas();
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, pos, size;
        Box expected;
    };
    // Along a stretched axis the size is added to the distance between the anchors. For "stretched
    // both ways" that gives 720 - 40 = 680 wide around x 360 + 10 = 370, so 30 to 710, and 1280 -
    // 100 = 1180 high around 640, so 50 to 1230. In the third row the pivot point is (720 - 20, 0
    // + 30) = (700, 30), and the element extends left and up from it.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {310, 615, 410, 665}},
        {"stretched both ways", {0, 0}, {1, 1}, {0.5f, 0.5f}, {10, 0}, {-40, -100}, {30, 50, 710, 1230}},
        {"pivot off-centre at the bottom-right", {1, 0}, {1, 0}, {1, 0}, {-20, 30}, {200, 100}, {500, 30, 700, 130}},
        {"stretched along the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-20, 80}, {10, 1190, 710, 1270}},
    };
    for (const Case& c : cases) {
        RectTransform& rt = Element(c.name, canvas, c.anchorMin, c.anchorMax, c.pivot, c.pos, c.size);
        ExpectRect(rt.ScreenRect(), c.expected, c.name);
        Vec3 corners[4];
        // The corners are expected in the same numbers as the screen rectangle. Index 1 pairs the
        // left edge with the upper one, which pins down the order in which the array is filled.
        rt.GetWorldCorners(corners);
        EXPECT_NEAR(corners[1].x, c.expected.x0, 0.01f) << c.name; // top-left
        EXPECT_NEAR(corners[1].y, c.expected.y1, 0.01f) << c.name;
    }
}

TEST_F(UiTest, ChildrenFollowTheirParentsRectangle) {
    Canvas& canvas = MakeCanvas();
    // The parent spans 30 to 710 by 50 to 1230, so 680 by 1180. "Quarter" has no size of its own
    // and takes half of each: 30 + 340 = 370 and 50 + 590 = 640.
    RectTransform& parent = Element("Parent", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {10, 0}, {-40, -100});
    RectTransform& quarter = Element("Quarter", parent, {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0});
    RectTransform& corner = Element("Corner", parent, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50});
    ExpectRect(quarter.ScreenRect(), {30, 50, 370, 640}, "quarter");
    ExpectRect(corner.ScreenRect(), {660, 1180, 710, 1230}, "corner");

    // A change of the parent's size reaches the children at once, without a layout pass.
    parent.SetSizeDelta({-240, -300});
    // The parent is now 720 - 240 = 480 by 1280 - 300 = 980 around its unmoved centre (370, 640),
    // so it spans 130 to 610 by 150 to 1130. The quarter's upper right corner is that centre and
    // stays where it was, while its lower left corner moves in.
    ExpectRect(quarter.ScreenRect(), {130, 150, 370, 640}, "quarter after resize");
    ExpectRect(corner.ScreenRect(), {560, 1080, 610, 1130}, "corner after resize");
}

TEST_F(UiTest, AMoveOfTheTransformIsKeptByTheLayout) {
    Canvas& canvas = MakeCanvas();
    RectTransform& parent = Element("Parent", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The parent fills the canvas, so its upper right corner is (720, 1280) and the arrow starts
    // at 670 to 710 by 1230 to 1270.
    RectTransform& arrow = Element("Arrow", parent, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {40, 40});
    world.Frame(kDt);
    // As a tween of the local position does: the layout of later frames leaves it there.
    Vec3 local = arrow.GetTransform().LocalPosition();
    // This goes past the anchored position and writes the transform directly. The layout has to
    // read the move back as a new anchored position, here -10 + 25 = 15, or the next pass would
    // put the arrow back.
    arrow.GetTransform().SetLocalPosition({local.x, local.y + 25, local.z});
    world.Frame(kDt);
    // A second frame checks that the pass after the one that first meets the move leaves it alone
    // too.
    world.Frame(kDt);
    EXPECT_EQ(arrow.AnchoredPosition(), (Vec2{-10, 15}));
    ExpectRect(arrow.ScreenRect(), {670, 1255, 710, 1295}, "moved up");
    // The parent shrinks: the moved anchored position is kept from the new corner.
    parent.SetSizeDelta({-100, -100});
    // The parent loses 50 on each side, so its corner is now (670, 1230). With the offset (-10,
    // 15) the arrow's upper right corner is (660, 1245).
    ExpectRect(arrow.ScreenRect(), {620, 1205, 660, 1245}, "after the parent shrank");
    world.Frame(kDt);
    ExpectRect(arrow.ScreenRect(), {620, 1205, 660, 1245}, "a frame later");
    // A copy starts where the original stands.
    GameObject& copy = world.Instantiate(arrow.GetGameObject(), &parent.GetTransform());
    // The copy has to take the position after the move, (-10, 15), and not the (-10, -10) the
    // arrow was created with.
    EXPECT_EQ(RectTransform::Of(copy)->AnchoredPosition(), (Vec2{-10, 15}));
    // Also straight after a move, before any layout pass has seen it.
    local = arrow.GetTransform().LocalPosition();
    arrow.GetTransform().SetLocalPosition({local.x + 5, local.y, local.z});
    // No frame runs between the move and the copy, so the anchored position has to be brought up
    // to date by the copying or the reading itself: -10 + 5 = -5.
    GameObject& early = world.Instantiate(arrow.GetGameObject(), &parent.GetTransform());
    EXPECT_EQ(RectTransform::Of(early)->AnchoredPosition(), (Vec2{-5, 15}));
    // The expected box is read from the original, so the check is that both stand in the same
    // place wherever that is.
    const UiRect original = arrow.ScreenRect();
    ExpectRect(RectTransform::Of(early)->ScreenRect(), {original.XMin(), original.YMin(), original.XMax(), original.YMax()}, "the early copy");
}

// The frame's layout pass leaves the canvas alone while nothing that places its elements changed;
// after each change here, the elements stand where a full layout of the whole tree puts them.
TEST_F(UiTest, TheLayoutPassStillPlacesElementsAfterEveryKindOfChange) {
    // Gives a change everything it may touch. The pointers refer to objects of the world built for
    // one case and are set up anew for the next.
    struct Scene {
        World& w;
        UiSystem& ui;
        Canvas* canvas = nullptr;
        RectTransform* panelA = nullptr;
        RectTransform* panelB = nullptr;
        RectTransform* item = nullptr;
        RectTransform* label = nullptr;
    };
    struct Case {
        const char* what;
        bool placedByThePass; // no setter lays the element out at once
        // Makes the change and gives the element to look at.
        std::function<RectTransform&(Scene&)> change;
    };
    // The fixture's own helper creates objects in the fixture's world, while each case here needs
    // a world to itself. Pivot and layer keep their defaults.
    const auto element = [](World& w, const char* name, Component& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos,
                            Vec2 size) -> RectTransform& {
        RectTransform& rt = w.CreateObject(name, &parent.GetTransform()).AddComponent<RectTransform>();
        rt.SetAnchorMin(anchorMin);
        rt.SetAnchorMax(anchorMax);
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(pos);
        return rt;
    };
    // In the first case match is 0, so the scale factor stays 720 / 720 = 1 and the canvas grows
    // from 1280 to 1600 units high. The item hangs on panel A's upper right corner and must
    // therefore rise by 320.
    const std::vector<Case> cases = {
        {"the screen changes its shape", true, [](Scene& s) -> RectTransform& { s.ui.SetScreenSize(720, 1600); return *s.item; }},
        {"the canvas's reference resolution changes", true,
         [](Scene& s) -> RectTransform& { s.canvas->referenceResolution = {900, 1280}; return *s.item; }},
        {"the parent's size changes", false, [](Scene& s) -> RectTransform& { s.panelA->SetSizeDelta({-300, -500}); return *s.item; }},
        {"the element's anchors change", false,
         [](Scene& s) -> RectTransform& {
             // Both anchors go from the parent's upper right corner to its lower left one. The
             // setters lay the element out themselves, which is why this case does not demand a
             // move from the pass.
             s.item->SetAnchorMin({0, 0});
             s.item->SetAnchorMax({0, 0});
             return *s.item;
         }},
        {"the element moves to another parent", true,
         [](Scene& s) -> RectTransform& { s.item->GetTransform().SetParent(&s.panelB->GetTransform(), false); return *s.item; }},
        {"the element moves to another parent keeping its world pose", true,
         [](Scene& s) -> RectTransform& { s.item->GetTransform().SetParent(&s.panelB->GetTransform(), true); return *s.item; }},
        {"a copy of the element is made under the other parent", false,
         [](Scene& s) -> RectTransform& {
             // An active copy is already laid out when it is created, so the frame's pass may find
             // nothing left to do. The inactive copy further down is the opposite case.
             return *RectTransform::Of(s.w.Instantiate(s.item->GetGameObject(), &s.panelB->GetTransform()));
         }},
        {"an inactive copy of the element is made under the other parent", true,
         [](Scene& s) -> RectTransform& {
             // Nothing lays an inactive element out but the pass: it gets no creation call yet.
             s.item->GetGameObject().SetActive(false);
             return *RectTransform::Of(s.w.Instantiate(s.item->GetGameObject(), &s.panelB->GetTransform()));
         }},
        {"a fitted label's text grows", true,
         [](Scene& s) -> RectTransform& {
             // The text is a plain field, so no setter can report the change. The pass has to find
             // out by itself that the fitted width is out of date.
             s.label->GetGameObject().GetComponent<Text>()->text = "Hello Hello Hello";
             return *s.label;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        UiSystem& ui = w.System<UiSystem>();
        ui.SetScreenSize(720, 1280);
        // A fresh world per case keeps one change from forcing a layout that would hide a missed
        // reaction to the next.
        Scene s{w, ui};
        GameObject& root = w.CreateObject("Canvas");
        root.AddComponent<RectTransform>();
        s.canvas = &root.AddComponent<Canvas>();
        s.canvas->referenceResolution = {720, 1280};
        s.canvas->matchWidthOrHeight = 0.0f;
        s.canvas->Refresh();
        s.panelA = &element(w, "A", *s.canvas, {0, 0}, {1, 1}, {0, 0}, {-40, -100});
        s.panelB = &element(w, "B", *s.canvas, {0, 0}, {0.5f, 0.5f}, {20, 30}, {0, 0});
        s.item = &element(w, "Item", *s.panelA, {1, 1}, {1, 1}, {-10, -20}, {40, 40});
        s.label = &element(w, "Label", *s.panelA, {0, 0}, {0, 0}, {100, 100}, {10, 10});
        s.label->GetGameObject().AddComponent<Text>().text = "Hello";
        // Only the width is fitted, so the label keeps its height of 10 and a longer text shows as
        // a wider rectangle.
        auto& fit = s.label->GetGameObject().AddComponent<ContentSizeFitter>();
        fit.horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
        w.Frame(kDt);
        // The second frame runs with nothing changed, so the pass has reached the state in which
        // it skips the canvas. A change made during the first layout would be covered by that
        // layout and prove nothing.
        w.Frame(kDt);

        RectTransform& looked = c.change(s);
        // Read after the change but before the frame, so it shows what the setters alone achieved.
        // The pass gets the credit only for the difference between this and the next reading.
        const UiRect before = looked.ScreenRect();
        w.Frame(kDt);
        const UiRect after = looked.ScreenRect();
        // What a layout of every element from the canvas down gives.
        for (const auto& child : root.Children()) {
            if (RectTransform* rt = RectTransform::Of(*child)) rt->ApplyLayout();
        }
        // The forced layout serves as the reference. If the pass had skipped something it should
        // have placed, this rectangle would differ from the one read just after the frame.
        const UiRect full = looked.ScreenRect();
        ExpectRect(after, {full.XMin(), full.YMin(), full.XMax(), full.YMax()}, c.what);
        // Where only the pass can place the element, it did move it.
        if (c.placedByThePass) {
            // One differing number is enough: a growing label may change only its width, while a
            // new parent changes the position.
            EXPECT_FALSE(before.x == after.x && before.y == after.y && before.width == after.width &&
                         before.height == after.height);
        }
    }
}

TEST_F(UiTest, ScaledAndRotatedParentsCarryTheirChildren) {
    Canvas& canvas = MakeCanvas();
    // The element is 200 square around (360, 640), and doubled it covers 160 to 560 by 440 to 840.
    // Its child of 50 units in the upper right corner is 100 pixels wide on screen, so it starts
    // at 460 and 740.
    RectTransform& scaled = Element("Scaled", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    scaled.GetTransform().SetLocalScale({2, 2, 1});
    RectTransform& inScaled = Element("InScaled", scaled, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50});
    ExpectRect(inScaled.ScreenRect(), {460, 740, 560, 840}, "under a scale of 2");

    RectTransform& rotated = Element("Rotated", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    rotated.GetTransform().SetLocalRotation(Quat::Euler(0, 0, 90));
    // Anchored to the parent's right edge with its own pivot on the left, the child covers x 100
    // to 140 and y -10 to 10 from the parent's centre. A quarter turn maps (x, y) to (-y, x),
    // which gives 350 to 370 by 740 to 780 around (360, 640).
    RectTransform& inRotated = Element("InRotated", rotated, {1, 0.5f}, {1, 0.5f}, {0, 0.5f}, {0, 0}, {40, 20});
    // Its right-hand neighbour in the parent's space points up once the parent turns a quarter.
    ExpectRect(inRotated.ScreenRect(), {350, 740, 370, 780}, "under a quarter turn", 0.05f);
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(inRotated, {360, 760}));
    // (480, 640) is the middle of where the child would lie without the rotation, so a hit test
    // that ignored the turn would wrongly say yes here.
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(inRotated, {480, 640}));
    Vec2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(inRotated, {360, 760}, local));
    // Local points count from the pivot, the middle of the child's left edge, which now lies at
    // (360, 740). A point 20 pixels above it on screen is 20 units along the child's own x axis.
    EXPECT_NEAR(local.x, 20.0f, 0.05f);
    EXPECT_NEAR(local.y, 0.0f, 0.05f);
}

TEST_F(UiTest, ScaleFactorComesFromReferenceScreenAndMatch) {
    struct Case {
        int w, h;
        Vec2 reference;
        float match;
        float scale;
    };
    // Match 0 takes the width ratio, 1 the height ratio, and 0.5 their geometric mean: on
    // 1080x2300 the ratios are 1 and about 1.198, and the mean is sqrt(1 * 1.198), about 1.094. In
    // the first row both ratios are 2/3, so match makes no difference.
    const Case cases[] = {
        {720, 1280, {1080, 1920}, 0.5f, 720.0f / 1080.0f},
        {1080, 2300, {1080, 1920}, 0.0f, 1.0f},
        {1080, 2300, {1080, 1920}, 1.0f, 2300.0f / 1920.0f},
        {1080, 2300, {1080, 1920}, 0.5f, std::sqrt(2300.0f / 1920.0f)},
    };
    Canvas& canvas = MakeCanvas();
    for (const Case& c : cases) {
        ui.SetScreenSize(c.w, c.h);
        // The fields are written directly and no frame or Refresh follows, so the scale factor and
        // size have to reflect them when they are read.
        canvas.referenceResolution = c.reference;
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
        // The canvas's size is the screen divided by the scale factor. With match 1 the height is
        // exactly the reference 1920, and the width comes out as 1080 / 1.198, about 902.
        EXPECT_NEAR(canvas.Size().x, static_cast<float>(c.w) / c.scale, 0.01f);
        EXPECT_NEAR(canvas.Size().y, static_cast<float>(c.h) / c.scale, 0.01f);
    }
}

TEST_F(UiTest, ScreenDefaultsToTheRenderSizeAndSafeAreaToTheWholeScreen) {
    // Drops the size set by the fixture's constructor, which would otherwise hide the render size.
    ui.ClearScreenSize();
    world.System<RenderSystem>().SetSize(540, 960);
    Canvas& canvas = MakeCanvas({1080, 1920}, 0.5f);
    EXPECT_EQ(canvas.ScreenWidth(), 540);
    EXPECT_EQ(canvas.ScreenHeight(), 960);
    // 540 / 1080 and 960 / 1920 are both 0.5, so the middle match has nothing to blend.
    EXPECT_NEAR(canvas.ScaleFactor(), 0.5f, 1e-5f);
    EXPECT_EQ(canvas.SafeArea(), (UiRect{0, 0, 540, 960}));
}

TEST_F(UiTest, SafeAreaFitsAScreenRectangleThroughTheScaleFactor) {
    ui.SetScreenSize(1080, 2300);
    // The last number is a height: the area runs from y 100 to 2200 and leaves 100 pixels free at
    // either end of the 2300.
    ui.SetSafeArea({0, 100, 1080, 2100});
    Canvas& canvas = MakeCanvas({1080, 1920}, 0.5f);
    world.Frame(kDt);
    EXPECT_EQ(canvas.SafeArea(), (UiRect{0, 100, 1080, 2100}));
    // A screen's inner rectangle placed from the safe area in pixels, divided by the scale factor.
    RectTransform& safe = Element("Safe", canvas, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    const UiRect area = canvas.SafeArea();
    const float k = canvas.ScaleFactor();
    // The safe area is in pixels and anchored positions are in canvas units, hence the division.
    // With a factor of about 1.094, the centre (540, 1150) becomes roughly (493.4, 1050.7), and
    // the canvas's scaling turns it back into pixels.
    safe.SetAnchoredPosition(Vec2{area.x + area.width * 0.5f, area.y + area.height * 0.5f} * (1.0f / k));
    safe.SetSizeDelta(Vec2{area.width, area.height} * (1.0f / k));
    ExpectRect(safe.ScreenRect(), {0, 100, 1080, 2200}, "safe rectangle", 0.05f);
}

TEST_F(UiTest, SafeAreaComesFromTheInputsScreenWhileItDescribesThisScreen) {
    ui.ClearScreenSize();
    // Both settings on the interface have to be cleared, since either would take precedence over
    // what the render system and the input report.
    ui.ClearSafeArea();
    world.System<RenderSystem>().SetSize(1080, 2300);
    Screen screen = Screen::Full(1080, 2300);
    screen.safeArea = {0, 100, 1080, 2100};
    world.System<Input>().SetScreen(screen);
    Canvas& canvas = MakeCanvas({1080, 1920}, 0.5f);
    EXPECT_EQ(canvas.SafeArea(), (UiRect{0, 100, 1080, 2100}));
    // A render size that is not the described screen's keeps the whole screen.
    world.System<RenderSystem>().SetSize(720, 1280);
    EXPECT_EQ(canvas.SafeArea(), (UiRect{0, 0, 720, 1280}));
    // Set on the interface, it wins.
    ui.SetSafeArea({10, 20, 30, 40});
    // An explicit safe area is returned as it stands and is not compared with the screen described
    // by the input.
    EXPECT_EQ(canvas.SafeArea(), (UiRect{10, 20, 30, 40}));
}

// --- pointer ---

TEST_F(UiTest, PointerHitsTheTopmostElementAndBubblesToItsHandler) {
    std::vector<std::string> log;
    Canvas& low = MakeCanvas({720, 1280}, 0.0f, 0, "Low");
    // A covers 100 to 300 and B 150 to 350 on both axes, so they overlap where the test presses. B
    // comes later among the canvas's children and so lies on top.
    RectTransform& a = Corner("A", low, {100, 100}, {200, 200});
    AddImage(a);
    RectTransform& b = Corner("B", low, {150, 150}, {200, 200});
    Probe& pb = b.GetGameObject().AddComponent<Probe>();
    pb.log = &log;
    pb.tag = "B";
    RectTransform& bChild = Corner("BChild", b, {0, 0}, {50, 50});
    AddImage(bChild); // no handler of its own: the press bubbles up to B
    // B's own image is added after its child's, yet the child is still hit first further down. The
    // order follows the hierarchy and not the order in which components were added.
    AddImage(b);
    Probe& pa = a.GetGameObject().AddComponent<Probe>();
    pa.log = &log;
    pa.tag = "A";

    // The point lies within A, B and BChild. Only the topmost hit and its ancestors are asked for
    // a handler, so A hears nothing although it is under the pointer too.
    Pointer(170, 170, true);
    Pointer(170, 170, false);
    EXPECT_EQ(log, (std::vector<std::string>{"B:down", "B:up", "B:click"}));

    // A canvas of higher sort order, made earlier or later, lies over it.
    Canvas& high = MakeCanvas({720, 1280}, 0.0f, 3, "High");
    RectTransform& c = Corner("C", high, {160, 160}, {20, 20});
    AddImage(c);
    Probe& pc = c.GetGameObject().AddComponent<Probe>();
    pc.log = &log;
    pc.tag = "C";
    const auto hits = ui.RaycastAll({170, 170});
    // C covers 160 to 180 and joins the three elements below it. The list runs from front to back
    // across canvases, with the higher sort order first and then children before their parents.
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].gameObject, &c.GetGameObject());
    EXPECT_EQ(hits[1].gameObject, &bChild.GetGameObject());
    EXPECT_EQ(hits[2].gameObject, &b.GetGameObject());
    EXPECT_EQ(hits[3].gameObject, &a.GetGameObject());

    // Under a group that stops blocking, C lets the pointer through to B.
    CanvasGroup& group = high.GetGameObject().AddComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    log.clear();
    Pointer(170, 170, true);
    Pointer(170, 170, false);
    EXPECT_EQ(log, (std::vector<std::string>{"B:down", "B:up", "B:click"}));

    // (120, 120) lies on A alone, so switching A off is enough to turn the answer round below.
    EXPECT_TRUE(ui.IsPointerOverUi({120, 120}));
    EXPECT_FALSE(ui.IsPointerOverUi({600, 600}));
    a.GetGameObject().SetActive(false);
    EXPECT_FALSE(ui.IsPointerOverUi({120, 120}));
}

TEST_F(UiTest, ReleaseAwayFromThePressedElementIsNoClick) {
    struct Case {
        const char* what;
        Vec2 to;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Off the element but under the drag threshold: released elsewhere, so no click.
        {"a short move off", {126, 110}, {"A:down", "A:up"}},
        // Past the threshold: the element drags, and a drag never clicks.
        {"a long move off", {400, 400}, {"A:down", "A:begin", "A:drag", "A:up", "A:end"}},
    };
    Canvas& canvas = MakeCanvas();
    RectTransform& a = Corner("A", canvas, {100, 100}, {20, 20});
    AddImage(a);
    Probe& p = a.GetGameObject().AddComponent<Probe>();
    for (const Case& c : cases) {
        std::vector<std::string> log;
        p.log = &log;
        p.tag = "A";
        // The press is two pixels inside the right edge at 120. The short move to 126 thus leaves
        // the element after only 8 pixels, less than the 10 at which a drag starts.
        Pointer(118, 110, true);
        Pointer(c.to.x, c.to.y, true);
        Pointer(c.to.x, c.to.y, false);
        EXPECT_EQ(log, c.expected) << c.what;
        // The log is local to this iteration while the probe lives on, so the pointer must not
        // outlast the vector.
        p.log = nullptr;
    }
}

// Pointers into the test's world, owned by nobody here and valid as long as the objects live.
struct ScrollSetup {
    RectTransform* view;
    RectTransform* content;
    ScrollRect* scroll;
};

// The helper that makes the elements comes in as a pointer to a member of UiTest. The view covers
// 100 to 700 by 100 to 300, and the content starts flush with its left edge, so it can scroll by
// contentWidth - 600 units, sideways only.
ScrollSetup MakeScroll(UiTest& t, Canvas& canvas, float contentWidth, ScrollRect::MovementType type,
                       RectTransform& (UiTest::*corner)(const char*, Component&, Vec2, Vec2)) {
    RectTransform& view = (t.*corner)("View", canvas, {100, 100}, {600, 200});
    t.AddImage(view);
    RectTransform& content = (t.*corner)("Content", view, {0, 0}, {contentWidth, 200});
    ScrollRect& scroll = view.GetGameObject().AddComponent<ScrollRect>();
    scroll.content = &content;
    scroll.vertical = false;
    scroll.movementType = type;
    return {&view, &content, &scroll};
}

class UiScrollTest : public UiTest {
public:
    using UiTest::Corner;
    using UiTest::AddImage;
};

TEST_F(UiScrollTest, ClickUnderTheThresholdAndScrollPastIt) {
    std::vector<std::string> log;
    Canvas& canvas = MakeCanvas();
    // Taking the address of Corner through the derived fixture still gives a pointer to a member
    // of UiTest, which is the type MakeScroll asks for.
    ScrollSetup s = MakeScroll(*this, canvas, 1800, ScrollRect::MovementType::Elastic, &UiScrollTest::Corner);
    // Sits on the same object as the ScrollRect, so both handle drags there, and both have to be
    // told about the same drag.
    DragWatcher& watcher = s.view->GetGameObject().AddComponent<DragWatcher>();
    // The item covers 150 to 250 on both axes, so the presses at (200, 200) start on the button
    // and not on the bare content.
    RectTransform& item = Corner("Item", *s.content, {50, 50}, {100, 100});
    AddImage(item);
    Button& button = item.GetGameObject().AddComponent<Button>();
    int clicks = 0;
    button.onClick.Subscribe([&] { ++clicks; });

    // Five pixels is under the threshold: a click, no scroll.
    Pointer(200, 200, true);
    Pointer(205, 200, true);
    Pointer(205, 200, false);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(watcher.begins, 0);
    EXPECT_EQ(s.content->AnchoredPosition().x, 0.0f);

    // Forty pixels to the left in steps: a drag that moves the content with the pointer, no click.
    Pointer(200, 200, true);
    // Steps of five pixels reach the threshold at x 190 exactly. The drag starts on the button,
    // which leaves it to the scroll view further up the tree.
    for (int x = 195; x >= 160; x -= 5) Pointer(static_cast<float>(x), 200, true);
    EXPECT_TRUE(s.scroll->IsDragging());
    EXPECT_EQ(watcher.begins, 1);
    // The drag starts where it crossed the threshold (at 190), so the content follows from there.
    EXPECT_NEAR(s.content->AnchoredPosition().x, -30.0f, 0.01f);
    Pointer(160, 200, false);
    // The item has moved along to 120 to 220, so the pointer at 160 is still over it when
    // released. The click is withheld because of the drag and not because the release missed.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(watcher.ends, 1);
    EXPECT_FALSE(s.scroll->IsDragging());
}

TEST_F(UiScrollTest, InertiaSlowsTheContentFrameByFrame) {
    Canvas& canvas = MakeCanvas();
    // Unrestricted, so no end of the content can interfere and the slowing seen is that of inertia
    // alone.
    ScrollSetup s = MakeScroll(*this, canvas, 3000, ScrollRect::MovementType::Unrestricted, &UiScrollTest::Corner);
    Pointer(600, 200, true, 2);
    // Twenty pixels per frame at 60 frames a second is a speed of 1200 to the left, far above the
    // 100 asked for below even if the velocity is smoothed.
    for (int x = 580; x >= 400; x -= 20) Pointer(static_cast<float>(x), 200, true);
    Pointer(400, 200, false);
    float lastSpeed = std::fabs(s.scroll->Velocity().x);
    float lastX = s.content->AnchoredPosition().x;
    // Larger than any real step, so the first comparison in the loop passes.
    float lastStep = 1e9f;
    EXPECT_LT(s.scroll->Velocity().x, -100.0f);
    for (int i = 0; i < 30; ++i) {
        world.Frame(kDt);
        const float speed = std::fabs(s.scroll->Velocity().x);
        const float x = s.content->AnchoredPosition().x;
        const float step = lastX - x;
        EXPECT_LT(speed, lastSpeed) << "frame " << i;
        EXPECT_GT(step, 0.0f) << "frame " << i;  // still going left
        EXPECT_LT(step, lastStep) << "frame " << i; // by less each frame
        lastSpeed = speed;
        lastX = x;
        lastStep = step;
    }
    for (int i = 0; i < 600; ++i) world.Frame(kDt);
    // Asks for exactly zero after ten seconds, so the speed has to be brought to a stop and not
    // merely become very small.
    EXPECT_EQ(s.scroll->Velocity().x, 0.0f);
}

TEST_F(UiScrollTest, NormalizedPositionAtBothEnds) {
    Canvas& canvas = MakeCanvas();
    // 1800 units of content in a view of 600 leave 1200 to scroll, which is what a normalized
    // position of 0 to 1 is spread over.
    ScrollSetup s = MakeScroll(*this, canvas, 1800, ScrollRect::MovementType::Clamped, &UiScrollTest::Corner);
    std::vector<Vec2> changes;
    s.scroll->onValueChanged.Subscribe([&](Vec2 v) { changes.push_back(v); });
    world.Frame(kDt);
    EXPECT_NEAR(s.scroll->HorizontalNormalizedPosition(), 0.0f, 1e-4f);

    struct Case {
        float normalized;
        float contentLeft; // screen x of the content's left edge
    };
    // The content's left edge is 100 - 1200 * normalized: 100 at the start, -500 halfway and -1100
    // at the end.
    const Case cases[] = {{1.0f, 100.0f - 1200.0f}, {0.0f, 100.0f}, {0.5f, 100.0f - 600.0f}};
    for (const Case& c : cases) {
        s.scroll->SetHorizontalNormalizedPosition(c.normalized);
        EXPECT_NEAR(s.content->ScreenRect().XMin(), c.contentLeft, 0.01f) << c.normalized;
        EXPECT_NEAR(s.scroll->HorizontalNormalizedPosition(), c.normalized, 1e-4f);
    }
    s.scroll->SetHorizontalNormalizedPosition(1.0f);
    // At the end the content runs from -1100 to -1100 + 1800 = 700, which is also the view's right
    // edge, 100 + 600.
    EXPECT_NEAR(s.content->ScreenRect().XMax(), s.view->ScreenRect().XMax(), 0.01f); // right edges meet
    s.scroll->SetHorizontalNormalizedPosition(0.5f);
    // The event is looked at after a frame, and only the last entry counts, so the test does not
    // fix how many events the earlier jumps raise.
    world.Frame(kDt);
    ASSERT_FALSE(changes.empty());
    EXPECT_NEAR(changes.back().x, 0.5f, 1e-4f);
}

TEST_F(UiScrollTest, ClampedStopsAtTheEndWhereElasticStretchesAndSpringsBack) {
    struct Case {
        ScrollRect::MovementType type;
        bool stretches;
    };
    // Each movement type gets a world of its own, built by hand because the fixture's helpers
    // create objects in the fixture's world. No position or speed can carry over from one type to
    // the other.
    for (const Case c : {Case{ScrollRect::MovementType::Clamped, false}, Case{ScrollRect::MovementType::Elastic, true}}) {
        World w;
        Input& in = w.System<Input>();
        w.System<UiSystem>().SetScreenSize(720, 1280);
        GameObject& co = w.CreateObject("Canvas");
        co.AddComponent<RectTransform>();
        Canvas& canvas = co.AddComponent<Canvas>();
        canvas.referenceResolution = {720, 1280};
        canvas.matchWidthOrHeight = 0.0f;
        GameObject& vo = w.CreateObject("View", &co.GetTransform());
        RectTransform& view = vo.AddComponent<RectTransform>();
        view.SetAnchorMin({0, 0});
        view.SetAnchorMax({0, 0});
        view.SetPivot({0, 0});
        view.SetSizeDelta({600, 200});
        view.SetAnchoredPosition({100, 100});
        vo.AddComponent<Image>();
        GameObject& cto = w.CreateObject("Content", &vo.GetTransform());
        RectTransform& content = cto.AddComponent<RectTransform>();
        content.SetAnchorMin({0, 0});
        content.SetAnchorMax({0, 0});
        content.SetPivot({0, 0});
        content.SetSizeDelta({1800, 200});
        ScrollRect& scroll = vo.AddComponent<ScrollRect>();
        scroll.content = &content;
        scroll.vertical = false;
        scroll.movementType = c.type;
        // The height stays at 200, inside the view's 100 to 300, so only sideways movement counts.
        const auto pointer = [&](float x, bool down) {
            in.SetPointer(x, 200, down);
            w.Frame(kDt);
        };
        // Drag to the right, past the left end of the content.
        pointer(200, true);
        // Ten steps of 20 take the pointer 200 pixels to the right, while the content already
        // stands at its left end and has nowhere to go that way.
        for (float x = 220; x <= 400; x += 20) pointer(x, true);
        const float stretched = content.AnchoredPosition().x;
        if (c.stretches) {
            EXPECT_GT(stretched, 20.0f);
            EXPECT_LT(stretched, 190.0f); // less than the pointer moved
        } else {
            // Compared exactly: a clamped content may not move at all, not even by a rounding
            // error.
            EXPECT_EQ(stretched, 0.0f);
        }
        pointer(400, false);
        for (int i = 0; i < 120; ++i) w.Frame(kDt);
        // Two seconds are allowed for springing back to within half a unit. Half a unit out of a
        // range of 1200 is about 0.0004, which fits the tolerance of the normalized check below.
        EXPECT_NEAR(content.AnchoredPosition().x, 0.0f, 0.5f);
        EXPECT_NEAR(scroll.HorizontalNormalizedPosition(), 0.0f, 1e-3f);
    }
}

// --- layout groups ---

TEST_F(UiTest, LayoutGroupsPlaceChildrenAsComputedByHand) {
    struct Case {
        const char* name;
        bool vertical;
        Vec2 size;
        UiEdges padding;
        float spacing;
        TextAnchor alignment;
        bool controlW, controlH, expandW, expandH;
        std::vector<float> preferredMain; // LayoutElement preferred size along the axis; < 0 none
        std::vector<Box> expected;        // from the group's lower-left corner
    };
    // Padding reads left, right, top, bottom. In the second row the width left is 500 - 20 - 2 * 5
    // = 470, so each child gets 156.667. In the third the children and gaps take 310 of 480, so
    // they start at 10 + 85 = 95. The column counts down from the top: 400 - 60 = 340, then a gap
    // of 10, then 330 - 80 = 250.
    const Case cases[] = {
        {"row, upper left, sizes kept", false, {500, 100}, {10, 10, 5, 5}, 5, TextAnchor::UpperLeft, false, false, false, false,
         {-1, -1, -1}, {{10, 55, 110, 95}, {115, 55, 215, 95}, {220, 55, 320, 95}}},
        {"row, controlled and expanded", false, {500, 100}, {10, 10, 5, 5}, 5, TextAnchor::UpperLeft, true, true, true, true,
         {-1, -1, -1}, {{10, 5, 166.667f, 95}, {171.667f, 5, 328.333f, 95}, {333.333f, 5, 490, 95}}},
        {"row, middle centre", false, {500, 100}, {10, 10, 5, 5}, 5, TextAnchor::MiddleCenter, false, false, false, false,
         {-1, -1, -1}, {{95, 30, 195, 70}, {200, 30, 300, 70}, {305, 30, 405, 70}}},
        {"column, upper right, heights from elements", true, {200, 400}, {0, 0, 0, 0}, 10, TextAnchor::UpperRight, false, true,
         false, false, {60, 80}, {{100, 340, 200, 400}, {100, 250, 200, 330}}},
    };
    Canvas& canvas = MakeCanvas();
    for (const Case& c : cases) {
        RectTransform& group = Corner(c.name, canvas, {0, 0}, c.size);
        // The two branches have different pointer types, so both are cast to the common base to
        // give the conditional a single type.
        LayoutGroup* lg = c.vertical ? static_cast<LayoutGroup*>(&group.GetGameObject().AddComponent<VerticalLayoutGroup>())
                                     : static_cast<LayoutGroup*>(&group.GetGameObject().AddComponent<HorizontalLayoutGroup>());
        lg->padding = c.padding;
        lg->spacing = c.spacing;
        lg->childAlignment = c.alignment;
        lg->childControlWidth = c.controlW;
        lg->childControlHeight = c.controlH;
        lg->childForceExpandWidth = c.expandW;
        lg->childForceExpandHeight = c.expandH;
        std::vector<RectTransform*> children;
        for (float preferred : c.preferredMain) {
            // The children start anchored at the group's centre, which is none of the expected
            // places, so a group that did nothing would fail.
            RectTransform& child = Element("Child", group, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                           c.vertical ? Vec2{100, 50} : Vec2{100, 40});
            // A negative entry means no LayoutElement at all, and the child's own size counts. In
            // the column the elements ask for 60 and 80, which replace the height of 50 the
            // children were made with.
            if (preferred >= 0.0f) {
                auto& e = child.GetGameObject().AddComponent<LayoutElement>();
                (c.vertical ? e.preferredHeight : e.preferredWidth) = preferred;
            }
            children.push_back(&child);
        }
        // A child that is off takes no place.
        Element("Off", group, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10}).GetGameObject().SetActive(false);
        world.Frame(kDt);
        for (std::size_t i = 0; i < children.size(); ++i) {
            UiRect r = children[i]->ScreenRect();
            // The expected boxes count from the group's lower-left corner, so the group's own
            // position is taken off first.
            r.x -= group.ScreenRect().x;
            r.y -= group.ScreenRect().y;
            ExpectRect(r, c.expected[i], std::string(c.name) + " child " + std::to_string(i), 0.01f);
        }
    }
}

TEST_F(UiTest, ContentSizeFitterGrowsARowToItsChildren) {
    Canvas& canvas = MakeCanvas();
    // The row is stretched in height only and starts with a width of 0, so its final width can
    // come only from the fitter.
    RectTransform& row = Element("Row", canvas, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    auto& group = row.GetGameObject().AddComponent<HorizontalLayoutGroup>();
    group.padding = {5, 5, 0, 0};
    group.spacing = 10;
    group.childForceExpandWidth = false;
    row.GetGameObject().AddComponent<ContentSizeFitter>().horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 3; ++i) Corner("Card", row, {0, 0}, {250, 300});
    world.Frame(kDt);
    // Left padding, three cards of 250, two gaps of 10 and right padding: 5 + 750 + 20 + 5 = 780.
    EXPECT_NEAR(row.Rect().width, 5 + 250 * 3 + 20 + 5, 0.01f);
}

// --- controls ---

TEST_F(UiTest, ButtonTintFollowsItsState) {
    Canvas& canvas = MakeCanvas();
    RectTransform& rt = Corner("Button", canvas, {100, 100}, {200, 100});
    Image& image = AddImage(rt);
    // Deliberately not white, so that a tint written into the image's own colour would show up in
    // the check after the steps.
    image.color = {0.5f, 1.0f, 1.0f, 1.0f};
    Button& button = rt.GetGameObject().AddComponent<Button>();
    button.normalColor = {1, 1, 1, 1};
    button.highlightedColor = {0.9f, 0.9f, 0.9f, 1};
    button.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    button.disabledColor = {0.2f, 0.2f, 0.2f, 0.5f};
    int clicks = 0;
    button.onClick.Subscribe([&] { ++clicks; });

    struct Step {
        const char* what;
        Vec2 pointer;
        bool pressed;
        Rgba tint;
        Selectable::State state;
    };
    // The steps follow one pointer through a whole visit, each starting from the state the last
    // one left. Pressing and releasing over the button happens once, which accounts for the single
    // click.
    const Step steps[] = {
        {"away", {600, 600}, false, button.normalColor, Selectable::State::Normal},
        {"over", {150, 150}, false, button.highlightedColor, Selectable::State::Highlighted},
        {"held", {150, 150}, true, button.pressedColor, Selectable::State::Pressed},
        {"released", {150, 150}, false, button.highlightedColor, Selectable::State::Highlighted},
        {"gone", {600, 600}, false, button.normalColor, Selectable::State::Normal},
    };
    for (const Step& s : steps) {
        Pointer(s.pointer.x, s.pointer.y, s.pressed, 2);
        EXPECT_EQ(button.CurrentState(), s.state) << s.what;
        EXPECT_EQ(image.TintColor(), s.tint) << s.what;
    }
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(image.color, (Rgba{0.5f, 1.0f, 1.0f, 1.0f})); // the authored colour stays

    // Not interactable through a group over it: disabled tint and no click.
    CanvasGroup& group = canvas.GetGameObject().AddComponent<CanvasGroup>();
    group.interactable = false;
    Pointer(150, 150, true, 2);
    Pointer(150, 150, false, 2);
    EXPECT_EQ(button.CurrentState(), Selectable::State::Disabled);
    EXPECT_EQ(image.TintColor(), button.disabledColor);
    EXPECT_EQ(clicks, 1);
    group.interactable = true;
    // Now the group allows interaction and the button itself does not. The pointer still rests on
    // the button, so being disabled has to win over being highlighted.
    button.interactable = false;
    world.Frame(kDt);
    EXPECT_EQ(image.TintColor(), button.disabledColor);
}

TEST_F(UiTest, SliderFillFollowsTheValue) {
    Canvas& canvas = MakeCanvas();
    RectTransform& area = Corner("Slider", canvas, {100, 100}, {400, 40});
    // Stretched over the whole area with no size of its own, so its edges lie exactly on its
    // anchors. The slider can then show the value by moving the right anchor alone.
    RectTransform& fill = Element("Fill", area, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    AddImage(area);
    Slider& slider = area.GetGameObject().AddComponent<Slider>();
    slider.fillRect = &fill;
    slider.minValue = 0;
    slider.maxValue = 100;
    std::vector<float> changes;
    slider.onValueChanged.Subscribe([&](float v) { changes.push_back(v); });

    struct Case {
        float set;
        bool whole;
        float value;
        float fillRight;
    };
    // The area is 400 wide from x 100. A value of 25 out of 100 puts the right edge at 100 + 0.25
    // * 400 = 200, 150 is cut to 100 and -3 to 0, and 2.6 rounds to 3 with whole numbers, so the
    // edge lies at 100 + 12 = 112.
    const Case cases[] = {{25, false, 25, 200}, {150, false, 100, 500}, {-3, false, 0, 100}, {2.6f, true, 3, 112}};
    for (const Case& c : cases) {
        slider.wholeNumbers = c.whole;
        slider.SetValue(c.set);
        EXPECT_FLOAT_EQ(slider.Value(), c.value);
        EXPECT_NEAR(fill.AnchorMax().x, c.value / 100.0f, 1e-6f);
        // No frame runs after SetValue, so the fill has to follow within the call.
        EXPECT_NEAR(fill.ScreenRect().XMax(), c.fillRight, 0.01f) << c.set;
        EXPECT_NEAR(fill.ScreenRect().XMin(), 100.0f, 0.01f);
    }
    slider.SetValue(3); // unchanged: no event
    // The events carry the value after clamping and rounding, not the one passed in, and the
    // repeated 3 adds nothing.
    EXPECT_EQ(changes, (std::vector<float>{25, 100, 0, 3}));

    // A press at three quarters of the area moves the value there.
    slider.wholeNumbers = false;
    // (400 - 100) / 400 is 0.75 of the way along, which is 75 in a range of 0 to 100.
    Pointer(400, 120, true);
    Pointer(400, 120, false);
    EXPECT_NEAR(slider.Value(), 75.0f, 0.01f);
}

TEST_F(UiTest, TapPointIsTheCentreOfTheFirstInteractableControlOfThatName) {
    Canvas& canvas = MakeCanvas();
    // Three objects share the name. The first is switched off and the second is not interactable,
    // so the search has to go past both instead of stopping at the first match.
    RectTransform& hidden = Corner("Play", canvas, {0, 0}, {50, 50});
    hidden.GetGameObject().AddComponent<Button>();
    hidden.GetGameObject().SetActive(false);
    RectTransform& locked = Corner("Play", canvas, {100, 0}, {50, 50});
    locked.GetGameObject().AddComponent<Button>().interactable = false;
    RectTransform& live = Corner("Play", canvas, {200, 100}, {60, 40});
    AddImage(live);
    Button& button = live.GetGameObject().AddComponent<Button>();
    Corner("Label", canvas, {0, 0}, {10, 10}); // no control
    const auto point = ui.TapPoint("Play");
    ASSERT_TRUE(point.has_value());
    // The centre of 200 to 260 by 100 to 140.
    EXPECT_EQ(*point, (Vec2{230, 120}));
    // An object that exists without a control and a name that does not exist give the same empty
    // answer.
    EXPECT_FALSE(ui.TapPoint("Label").has_value());
    EXPECT_FALSE(ui.TapPoint("Missing").has_value());
    int clicks = 0;
    button.onClick.Subscribe([&] { ++clicks; });
    // Presses at the returned point to show that it really hits the button and is not just a
    // correct number.
    Pointer(point->x, point->y, true);
    Pointer(point->x, point->y, false);
    EXPECT_EQ(clicks, 1);
}

// --- scripted taps ---

// Adds a script whose taps resolve through the UI system, as the game wires it.
void AddTapScript(World& world, const std::string& text) {
    auto script = std::make_unique<ScriptedInput>(ScriptedInput::Parse(text, {}, "taps.txt"));
    // The resolver has to be set before the script is moved into the input system, which then owns
    // it and leaves this pointer empty.
    script->SetTapResolver(world.System<UiSystem>().TapResolver());
    world.System<Input>().AddSource(std::move(script));
}

TEST_F(UiTest, ScriptedTapClicksTheButtonOfThatName) {
    Canvas& canvas = MakeCanvas();
    RectTransform& rt = Corner("Play", canvas, {100, 100}, {200, 80});
    AddImage(rt);
    Button& button = rt.GetGameObject().AddComponent<Button>();
    int clicks = 0;
    button.onClick.Subscribe([&] { ++clicks; });
    // The number in front is the frame on which the tap happens, counted from 1. The comment line
    // in front takes up a line but no frame.
    AddTapScript(world, "# start\n2 tap Play\n");
    world.Frame(kDt);
    EXPECT_EQ(clicks, 0);
    world.Frame(kDt);
    EXPECT_TRUE(input.IsPointerPressed());
    // The centre of the button, which covers 100 to 300 by 100 to 180.
    EXPECT_NEAR(input.Pointer().x, 200.0f, 0.01f);
    EXPECT_NEAR(input.Pointer().y, 140.0f, 0.01f);
    EXPECT_EQ(ui.PressedObject(), &rt.GetGameObject());
    // One tap takes two frames: the press on frame 2 and the release on frame 3, and the click
    // comes with the release. The frame after that checks that the tap does not repeat.
    world.Frame(kDt);
    EXPECT_FALSE(input.IsPointerPressed());
    EXPECT_EQ(clicks, 1);
    world.Frame(kDt);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ScriptedTapOfANameNotThereFailsNamingFileLineAndName) {
    Canvas& canvas = MakeCanvas();
    RectTransform& rt = Corner("Play", canvas, {100, 100}, {200, 80});
    AddImage(rt);
    Button& button = rt.GetGameObject().AddComponent<Button>();
    struct Case {
        const char* what;
        const char* script;
        int failingFrame;
        int line;
        const char* name;
    };
    const Case cases[] = {
        {"no such name", "1 tap Play\n\n3 tap Shop Button\n", 3, 3, "Shop Button"},
        {"the button is not interactable", "2 tap Play\n", 2, 1, "Play"},
    };
    for (const Case& c : cases) {
        World w;
        w.System<UiSystem>().SetScreenSize(720, 1280);
        // The fixture's canvas serves as a prototype and is copied into the case's own world,
        // where frames and input scripts start from nothing.
        GameObject& root = w.Instantiate(canvas.GetGameObject());
        // The case is recognised by its description, so rewording that string in the table also
        // changes what this line does.
        root.FindChild("Play")->GetComponent<Button>()->interactable = std::string(c.what) != "the button is not interactable";
        AddTapScript(w, c.script);
        // Earlier frames have to pass, which shows that the error comes on the tap's own frame and
        // not when the script is read. In the first case the tap on "Play" succeeds on the way.
        for (int frame = 1; frame < c.failingFrame; ++frame) ASSERT_NO_THROW(w.Frame(kDt)) << c.what;
        try {
            w.Frame(kDt);
            // Reached only if the frame did not throw. Without it a tap that silently did nothing
            // would pass the test.
            ADD_FAILURE() << c.what << ": the tap did not fail";
        } catch (const InputScriptError& e) {
            EXPECT_EQ(e.file, "taps.txt") << c.what;
            EXPECT_EQ(e.line, c.line) << c.what;
            // The message has to contain the place as "taps.txt:3:" and the name in quotes, so
            // that someone who sees only the text can find the line.
            EXPECT_NE(std::string(e.what()).find(std::string("taps.txt:") + std::to_string(c.line) + ":"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(std::string("'") + c.name + "'"), std::string::npos) << e.what();
        }
    }
    (void)button;
}

// --- the floating joystick ---

TEST_F(UiTest, FloatingJoystickShowsWhereAFreePressLandsAndFollowsTheAxes) {
    // Scale 2: the canvas is 360x640 units on the 720x1280 screen.
    Canvas& canvas = MakeCanvas({360, 640});
    // The joystick's area covers the whole canvas, yet presses have to reach the button beneath
    // it, as the checks on (50, 50) show.
    RectTransform& area = Element("Joystick", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    RectTransform& base = Element("Base", area, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {128, 128});
    RectTransform& knob = Element("Knob", base, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {64, 64});
    AddImage(base);
    AddImage(knob);
    RectTransform& play = Corner("Play", canvas, {0, 0}, {100, 50}); // screen 0..200 x 0..100
    AddImage(play);
    auto& stick = area.GetGameObject().AddComponent<FloatingJoystick>();
    stick.base = &base;
    stick.knob = &knob;
    // In canvas units, so a full deflection moves the knob by 40 * 2 = 80 pixels on this screen.
    stick.knobRange = 40;
    // The first frame is what hides the base, which was created active.
    world.Frame(kDt);
    EXPECT_FALSE(stick.Shown());
    EXPECT_FALSE(base.GetGameObject().ActiveInHierarchy());
    // Its own images never count as interface under the pointer.
    EXPECT_FALSE(ui.IsPointerOverUi({360, 640}));
    // (500, 900) is empty screen and may start the joystick, while (50, 50) lies on the button,
    // which keeps the press for itself.
    EXPECT_TRUE(input.StartsJoystick(500, 900));
    EXPECT_FALSE(input.StartsJoystick(50, 50));

    // A press on the button is the button's.
    Pointer(50, 50, true);
    EXPECT_FALSE(stick.Shown());
    Pointer(50, 50, false);

    // A free press shows the base centred under it; the knob shows the axes the input reports.
    Pointer(500, 900, true);
    ASSERT_TRUE(stick.Shown());
    // The base is 128 units wide, so 256 pixels, and reaches 128 pixels to either side of the
    // press. The knob has half that size.
    ExpectRect(base.ScreenRect(), {500 - 128, 900 - 128, 500 + 128, 900 + 128}, "base at the press");
    ExpectRect(knob.ScreenRect(), {500 - 64, 900 - 64, 500 + 64, 900 + 64}, "knob centred");
    // The drag (60, -80) is 1.25 radii of 80 pixels: clamped to (0.6, -0.8).
    Pointer(560, 820, true);
    // The knob stops at the clamped axes: 500 + 0.6 * 80 = 548 and 900 - 0.8 * 80 = 836, although
    // the pointer is at (560, 820).
    const Vec2 c = knob.ScreenRect().Center();
    EXPECT_NEAR(c.x, 500 + 0.6f * 40 * 2, 0.01f);
    EXPECT_NEAR(c.y, 900 - 0.8f * 40 * 2, 0.01f);
    ExpectRect(base.ScreenRect(), {500 - 128, 900 - 128, 500 + 128, 900 + 128}, "base stays");

    Pointer(560, 820, false);
    EXPECT_FALSE(stick.Shown());
    EXPECT_FALSE(base.GetGameObject().ActiveInHierarchy());

    // Disabled, it gives the joystick-start hook back: every press starts the joystick again.
    stick.SetEnabled(false);
    EXPECT_TRUE(input.StartsJoystick(50, 50));
}

// --- drawing ---

std::vector<OverlayBatch> Overlay(World& world) {
    DrawList list = world.System<RenderSystem>().BuildDrawList();
    std::vector<OverlayBatch> out;
    for (auto& cam : list.cameras) {
        for (auto& b : cam.overlay) out.push_back(b);
    }
    return out;
}

struct QuadBox {
    Box pos;
    Box uv;
};

// Turns each run of six vertices, two triangles, back into one box by taking the smallest and
// largest coordinates, so the order of the vertices does not matter. Up to five vertices left over
// at the end are ignored.
std::vector<QuadBox> Quads(const OverlayBatch& batch) {
    std::vector<QuadBox> out;
    for (std::size_t i = 0; i + 6 <= batch.triangles.size(); i += 6) {
        // Starts inside out, so the first vertex replaces all four limits.
        QuadBox q{{1e9f, 1e9f, -1e9f, -1e9f}, {1e9f, 1e9f, -1e9f, -1e9f}};
        for (std::size_t k = i; k < i + 6; ++k) {
            const auto& v = batch.triangles[k];
            q.pos = {std::min(q.pos.x0, v.position.x), std::min(q.pos.y0, v.position.y), std::max(q.pos.x1, v.position.x),
                     std::max(q.pos.y1, v.position.y)};
            q.uv = {std::min(q.uv.x0, v.uv.x), std::min(q.uv.y0, v.uv.y), std::max(q.uv.x1, v.uv.x), std::max(q.uv.y1, v.uv.y)};
        }
        out.push_back(q);
    }
    return out;
}

// The same check as ExpectRect for boxes read back from triangles, which have no UiRect to start
// from.
void ExpectBox(const Box& a, const Box& b, const std::string& what) {
    EXPECT_NEAR(a.x0, b.x0, 0.01f) << what;
    EXPECT_NEAR(a.y0, b.y0, 0.01f) << what;
    EXPECT_NEAR(a.x1, b.x1, 0.01f) << what;
    EXPECT_NEAR(a.y1, b.y1, 0.01f) << what;
}

class UiDrawTest : public UiTest {
protected:
    Camera& camera;
    // The world is a member of the base and so exists before this reference is bound. There is
    // just one camera, so a canvas's batches turn up once in Overlay.
    UiDrawTest() : camera(world.CreateObject("Camera").AddComponent<Camera>()) {}
};

TEST_F(UiDrawTest, SlicedImageMakesNineQuadsFromItsBorder) {
    Canvas& canvas = MakeCanvas();
    Image& image = AddImage(Corner("Panel", canvas, {100, 100}, {200, 100}));
    image.sprite = MakeSprite("sprites/panel.png", 32, 24);
    image.type = Image::Type::Sliced;
    // Left, right, top and bottom in sprite pixels. On a 32x24 sprite, 8 and 6 are both a quarter,
    // which gives the texture cuts at 0.25 and 0.75 below.
    image.border = {8, 8, 6, 6};
    const auto batches = Overlay(world);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].image.pixels, image.sprite->pixels);
    EXPECT_FALSE(batches[0].clip.has_value());
    const auto quads = Quads(batches[0]);
    ASSERT_EQ(quads.size(), 9u);
    // The corners keep their size in pixels and only the middle stretches: 100 + 8 = 108 and 300 -
    // 8 = 292 across, 100 + 6 = 106 and 200 - 6 = 194 up.
    const float xs[4] = {100, 108, 292, 300}, ys[4] = {100, 106, 194, 200};
    const float us[4] = {0, 0.25f, 0.75f, 1}, vs[4] = {0, 0.25f, 0.75f, 1};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const std::string what = "quad " + std::to_string(i) + "," + std::to_string(j);
            // Quads come row by row from the bottom and left to right within a row, so the index
            // is j * 3 + i.
            ExpectBox(quads[j * 3 + i].pos, {xs[i], ys[j], xs[i + 1], ys[j + 1]}, what);
            ExpectBox(quads[j * 3 + i].uv, {us[i], vs[j], us[i + 1], vs[j + 1]}, what + " uv");
        }
    }
    // Smaller than its borders: they shrink together and the corners still meet.
    image.GetRectTransform()->SetSizeDelta({8, 100});
    const auto small = Quads(Overlay(world)[0]);
    ASSERT_EQ(small.size(), 6u); // the middle column has no width left
    // Borders of 8 + 8 do not fit into 8, so each becomes 4 and the left corner ends at x 104. The
    // height still has room for both borders, so the corner keeps its full 6.
    ExpectBox(small[0].pos, {100, 100, 104, 106}, "shrunk corner");
}

TEST_F(UiDrawTest, FilledImagesCutTheirQuad) {
    Canvas& canvas = MakeCanvas();
    Image& image = AddImage(Corner("Bar", canvas, {100, 300}, {200, 100}));
    image.type = Image::Type::Filled;
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount;
        Box pos;
        Box uv;
    };
    // Origin 0 fills from the left or the bottom and 1 from the right or the top. A quarter from
    // the top of 300 to 400 leaves 375 to 400. The texture is cut by the same share, so the
    // picture is uncovered and not squeezed.
    const Case cases[] = {
        {Image::FillMethod::Horizontal, 0, 0.5f, {100, 300, 200, 400}, {0, 0, 0.5f, 1}},
        {Image::FillMethod::Horizontal, 1, 0.5f, {200, 300, 300, 400}, {0.5f, 0, 1, 1}},
        {Image::FillMethod::Vertical, 1, 0.25f, {100, 375, 300, 400}, {0, 0.75f, 1, 1}},
        {Image::FillMethod::Vertical, 0, 1.0f, {100, 300, 300, 400}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        image.fillMethod = c.method;
        image.fillOrigin = c.origin;
        image.fillAmount = c.amount;
        const auto batches = Overlay(world);
        ASSERT_EQ(batches.size(), 1u);
        const auto quads = Quads(batches[0]);
        ASSERT_EQ(quads.size(), 1u);
        ExpectBox(quads[0].pos, c.pos, "fill");
        ExpectBox(quads[0].uv, c.uv, "fill uv");
    }
    image.fillAmount = 0.0f;
    // An empty fill produces no batch at all, not one with a quad of no width.
    EXPECT_TRUE(Overlay(world).empty());
}

TEST_F(UiDrawTest, RadialFillCoversItsShareOfTheRectangle) {
    Canvas& canvas = MakeCanvas();
    Image& image = AddImage(Corner("Dial", canvas, {100, 100}, {200, 100}));
    image.type = Image::Type::Filled;
    image.fillMethod = Image::FillMethod::Radial360;
    struct Case {
        int origin;
        bool clockwise;
        float amount;
        Box bounds;
    };
    // Origins 0, 1 and 2 are the bottom, the right and the top. An eighth from the right ends
    // exactly in the corner although the rectangle is 2:1, so the amount is a share of the
    // rectangle and not a true angle: the triangle of 100 by 50 / 2 = 2500 is an eighth of 20000.
    const Case cases[] = {
        {0, true, 0.5f, {100, 100, 200, 200}},   // from the bottom, clockwise: the left half
        {0, false, 0.5f, {200, 100, 300, 200}},  // anticlockwise: the right half
        {2, true, 0.25f, {200, 150, 300, 200}},  // from the top, a quarter clockwise: upper right
        {1, true, 0.125f, {200, 100, 300, 150}}, // from the right, an eighth clockwise: down to the corner
    };
    for (const Case& c : cases) {
        image.fillOrigin = c.origin;
        image.fillClockwise = c.clockwise;
        image.fillAmount = c.amount;
        const auto batches = Overlay(world);
        ASSERT_EQ(batches.size(), 1u);
        Box b{1e9f, 1e9f, -1e9f, -1e9f};
        float area = 0.0f;
        const auto& t = batches[0].triangles;
        for (std::size_t i = 0; i < t.size(); i += 3) {
            const Vec2 p = t[i].position, q = t[i + 1].position, r = t[i + 2].position;
            // Half the cross product of two sides is a triangle's area, and the absolute value
            // makes the winding irrelevant. The box alone would not notice a gap in the middle,
            // and the sum alone would not notice a fill in the wrong place.
            area += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
            for (const Vec2& v : {p, q, r}) b = {std::min(b.x0, v.x), std::min(b.y0, v.y), std::max(b.x1, v.x), std::max(b.y1, v.y)};
        }
        ExpectBox(b, c.bounds, "radial " + std::to_string(c.origin));
        EXPECT_NEAR(area, 200.0f * 100.0f * c.amount, 0.5f) << c.origin;
    }
}

TEST_F(UiDrawTest, GroupsAlphaBatchingAndTheCamerasMask) {
    Canvas& canvas = MakeCanvas();
    RectTransform& panel = Corner("Panel", canvas, {0, 0}, {720, 1280});
    // The two groups are nested and their alphas multiply: 0.5 * 0.5 = 0.25 for what lies in the
    // inner one.
    CanvasGroup& outer = panel.GetGameObject().AddComponent<CanvasGroup>();
    outer.alpha = 0.5f;
    RectTransform& inner = Corner("Inner", panel, {0, 0}, {720, 1280});
    CanvasGroup& innerGroup = inner.GetGameObject().AddComponent<CanvasGroup>();
    innerGroup.alpha = 0.5f;
    const auto sprite = MakeSprite("sprites/a.png", 4, 4);
    Image& a = AddImage(Corner("A", inner, {0, 0}, {10, 10}));
    a.sprite = sprite;
    a.color = {1, 1, 1, 0.8f};
    Image& b = AddImage(Corner("B", inner, {20, 0}, {10, 10}));
    b.sprite = sprite;
    // Has no sprite, so it cannot join its neighbours. It lies between B and C in drawing order,
    // and C must not be moved forward into the first batch, as that could change what covers what.
    Image& plain = AddImage(Corner("Plain", inner, {40, 0}, {10, 10}));
    Image& c = AddImage(Corner("C", inner, {60, 0}, {10, 10}));
    c.sprite = sprite;

    auto batches = Overlay(world);
    ASSERT_EQ(batches.size(), 3u); // A and B share one batch; the plain quad breaks the run
    EXPECT_EQ(batches[0].triangles.size(), 12u);
    EXPECT_EQ(batches[1].image.pixels, nullptr);
    EXPECT_EQ(batches[2].image.pixels, sprite->pixels);
    // A's own alpha is multiplied in, 0.8 * 0.25 = 0.2. Vertex 6 is the first one of B, whose
    // colour is left at its default.
    EXPECT_NEAR(batches[0].triangles[0].color.a, 0.8f * 0.25f, 1e-6f);
    EXPECT_NEAR(batches[0].triangles[6].color.a, 0.25f, 1e-6f);

    // A group that ignores its parents starts over; an invisible one draws nothing.
    innerGroup.ignoreParentGroups = true;
    // Only the inner group's 0.5 remains, because the outer one no longer counts.
    EXPECT_NEAR(Overlay(world)[0].triangles[6].color.a, 0.5f, 1e-6f);
    innerGroup.alpha = 0.0f;
    EXPECT_TRUE(Overlay(world).empty());
    innerGroup.alpha = 1.0f;
    plain.GetGameObject().SetActive(false);
    // With the plain quad gone, A, B and C follow one another with the same sprite and fit into
    // one batch.
    EXPECT_EQ(Overlay(world).size(), 1u);

    // Only a camera whose mask holds the canvas's layer draws it.
    camera.cullingMask = Layers::kEverything & ~Layers::MaskOf(kUiLayer);
    EXPECT_TRUE(Overlay(world).empty());
    EXPECT_EQ(canvas.WorldCamera(), nullptr);
    camera.cullingMask = Layers::MaskOf(kUiLayer);
    EXPECT_EQ(canvas.WorldCamera(), &camera);
    EXPECT_EQ(Overlay(world).size(), 1u);
}

TEST_F(UiDrawTest, NativeSizeAndPreservedAspect) {
    Canvas& canvas = MakeCanvas();
    RectTransform& rt = Element("Icon", canvas, {0, 0}, {1, 0}, {0.5f, 0.5f}, {0, 200}, {-520, 100});
    Image& image = AddImage(rt);
    image.sprite = MakeSprite("sprites/icon.png", 40, 20);
    image.preserveAspect = true;
    // A square keeps a 2:1 sprite whole by drawing it lower than the rectangle.
    rt.SetSizeDelta({-620, 100}); // 100x100
    auto quads = Quads(Overlay(world)[0]);
    ASSERT_EQ(quads.size(), 1u);
    ExpectBox(quads[0].pos, {310, 175, 410, 225}, "aspect kept inside a square");
    rt.SetPivot({0.5f, 0.0f}); // placed by the pivot: the spare height now lies above
    quads = Quads(Overlay(world)[0]);
    // The rectangle now covers 200 to 300. The spare 50 is shared out by the pivot, so at pivot 0
    // all of it goes above the picture.
    ExpectBox(quads[0].pos, {310, 200, 410, 250}, "aspect kept, pivot at the bottom");

    image.SetNativeSize();
    // The anchors have to come together, since between spread anchors the size would still depend
    // on the parent's width and could not stay at the sprite's 40x20.
    EXPECT_EQ(rt.AnchorMax(), rt.AnchorMin());
    EXPECT_EQ(rt.Rect().Size(), (Vec2{40, 20}));
}

TEST_F(UiDrawTest, TheLastCanvasToGoTakesTheOverlayWithIt) {
    Canvas& canvas = MakeCanvas();
    AddImage(Corner("A", canvas, {0, 0}, {10, 10}));
    EXPECT_EQ(Overlay(world).size(), 1u);
    world.Destroy(canvas.GetGameObject());
    // Destruction takes effect with the frame, so one has to run before the overlay is expected to
    // be empty.
    world.Frame(kDt);
    EXPECT_TRUE(Overlay(world).empty());
    Canvas& again = MakeCanvas();
    AddImage(Corner("B", again, {0, 0}, {10, 10}));
    // The overlay has to come back after it was dropped, so losing the last canvas may not be
    // final.
    EXPECT_EQ(Overlay(world).size(), 1u);
}

TEST_F(UiDrawTest, ScrollContentIsClippedToItsViewport) {
    Canvas& canvas = MakeCanvas();
    RectTransform& view = Corner("View", canvas, {100, 100}, {300, 200});
    RectTransform& content = Corner("Content", view, {0, 0}, {900, 200});
    ScrollRect& scroll = view.GetGameObject().AddComponent<ScrollRect>();
    scroll.content = &content;
    // On screen "Inside" covers x 110 to 210, "Across" 350 to 450 over the viewport's edge at 400,
    // and "Outside" 600 to 700.
    Image& inside = AddImage(Corner("Inside", content, {10, 10}, {100, 100}));
    Image& across = AddImage(Corner("Across", content, {250, 10}, {100, 100}));
    AddImage(Corner("Outside", content, {500, 10}, {100, 100}));
    Image& free = AddImage(Corner("Free", canvas, {500, 500}, {10, 10}));
    (void)free;
    const auto batches = Overlay(world);
    ASSERT_EQ(batches.size(), 2u);
    ASSERT_TRUE(batches[0].clip.has_value());
    // The clip is the viewport in screen pixels, given as a corner and a size.
    EXPECT_EQ(batches[0].clip->x, 100.0f);
    EXPECT_EQ(batches[0].clip->y, 100.0f);
    EXPECT_EQ(batches[0].clip->width, 300.0f);
    EXPECT_EQ(batches[0].clip->height, 200.0f);
    // Twelve vertices are two whole quads: "Across" is not cut in its geometry, and the clip
    // rectangle takes off the overhang when drawing.
    EXPECT_EQ(batches[0].triangles.size(), 12u); // inside and across; the one outside is left out
    EXPECT_FALSE(batches[1].clip.has_value());

    // The clip holds for the pointer as well: the part of "Across" outside the viewport is not hit.
    const auto hitIn = ui.RaycastAll({380, 150});
    ASSERT_FALSE(hitIn.empty());
    EXPECT_EQ(hitIn.front().graphic, &across);
    EXPECT_TRUE(ui.RaycastAll({420, 150}).empty());
    EXPECT_EQ(ui.RaycastAll({150, 150}).front().graphic, &inside);
}

// --- text ---

// The quads of every batch that samples a run-time image (the glyph atlas).
std::vector<QuadBox> GlyphQuads(const std::vector<OverlayBatch>& batches) {
    std::vector<QuadBox> out;
    for (const auto& b : batches) {
        if (!b.image.pixels) continue;
        const auto q = Quads(b);
        out.insert(out.end(), q.begin(), q.end());
    }
    return out;
}

// With no quads the box stays inside out, so callers check the number of quads first.
Box Bounds(const std::vector<QuadBox>& quads) {
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& q : quads) b = {std::min(b.x0, q.pos.x0), std::min(b.y0, q.pos.y0), std::max(b.x1, q.pos.x1), std::max(b.y1, q.pos.y1)};
    return b;
}

TEST_F(UiDrawTest, LabelGlyphsLieInsideItsRectangleAsAligned) {
    struct Case {
        const char* name;
        Text::HorizontalAlign h;
        Text::VerticalAlign v;
        int screenScale; // the canvas's scale factor
    };
    const Case cases[] = {
        {"upper left", Text::HorizontalAlign::Left, Text::VerticalAlign::Top, 1},
        {"middle centre", Text::HorizontalAlign::Center, Text::VerticalAlign::Middle, 1},
        {"lower right", Text::HorizontalAlign::Right, Text::VerticalAlign::Bottom, 1},
        {"middle centre at scale 2", Text::HorizontalAlign::Center, Text::VerticalAlign::Middle, 2},
        {"lower right at scale 2", Text::HorizontalAlign::Right, Text::VerticalAlign::Bottom, 2},
    };
    constexpr float kSize = 32.0f;
    for (const Case& c : cases) {
        World w;
        // The screen grows in both directions by the same factor while the reference stays, so the
        // canvas's scale factor equals screenScale whatever its match is.
        w.System<UiSystem>().SetScreenSize(720 * c.screenScale, 1280 * c.screenScale);
        w.CreateObject("Camera").AddComponent<Camera>();
        GameObject& root = w.CreateObject("Canvas");
        root.AddComponent<RectTransform>();
        Canvas& canvas = root.AddComponent<Canvas>();
        canvas.referenceResolution = {720, 1280};
        canvas.Refresh();
        GameObject& o = w.CreateObject("Label", &root.GetTransform());
        RectTransform& rt = o.AddComponent<RectTransform>();
        rt.SetAnchorMin({0, 0});
        rt.SetAnchorMax({0, 0});
        rt.SetPivot({0, 0});
        rt.SetSizeDelta({400, 100});
        rt.SetAnchoredPosition({100, 200});
        Text& label = o.AddComponent<Text>();
        label.text = "Hello";
        label.fontSize = kSize;
        label.horizontalAlign = c.h;
        label.verticalAlign = c.v;
        const auto batches = Overlay(w);
        const auto quads = GlyphQuads(batches);
        // One quad per letter of "Hello".
        ASSERT_EQ(quads.size(), 5u) << c.name;
        const float k = static_cast<float>(c.screenScale);
        const Box rect{100 * k, 200 * k, 500 * k, 300 * k};
        const Box b = Bounds(quads);
        EXPECT_GE(b.x0, rect.x0) << c.name;
        EXPECT_LE(b.x1, rect.x1) << c.name;
        EXPECT_GE(b.y0, rect.y0) << c.name;
        EXPECT_LE(b.y1, rect.y1) << c.name;
        // A glyph's side bearing and the gap between the line's and the capitals' tops are small
        // parts of the em.
        const float near = kSize * k * 0.3f;
        switch (c.h) {
        case Text::HorizontalAlign::Left: EXPECT_LT(b.x0 - rect.x0, near) << c.name; break;
        case Text::HorizontalAlign::Right: EXPECT_LT(rect.x1 - b.x1, near) << c.name; break;
        // Tighter than the other tolerances, since the side bearings at the two ends largely
        // cancel out in the middle.
        case Text::HorizontalAlign::Center: EXPECT_NEAR((b.x0 + b.x1) * 0.5f, (rect.x0 + rect.x1) * 0.5f, kSize * k * 0.1f) << c.name; break;
        }
        switch (c.v) {
        case Text::VerticalAlign::Top: EXPECT_LT(rect.y1 - b.y1, near) << c.name; break;
        case Text::VerticalAlign::Bottom: EXPECT_LT(b.y0 - rect.y0, near) << c.name; break;
        case Text::VerticalAlign::Middle: EXPECT_NEAR((b.y0 + b.y1) * 0.5f, (rect.y0 + rect.y1) * 0.5f, near) << c.name; break;
        }
        // Glyphs are drawn 1:1 at the canvas's scale: "Hello" at 32 units is some 80 units wide.
        EXPECT_GT(b.x1 - b.x0, 60 * k) << c.name;
        EXPECT_LT(b.x1 - b.x0, 100 * k) << c.name;
    }
}

TEST_F(UiDrawTest, ColourTagsTintTheTailOfALabel) {
    Canvas& canvas = MakeCanvas();
    Text& label = Corner("Count", canvas, {10, 10}, {300, 60}).GetGameObject().AddComponent<Text>();
    // The tag itself draws nothing, which leaves the five glyphs of "12/40". It holds until the
    // end of the text, and its last two digits are the alpha: hexadecimal 80 is 128 out of 255.
    label.text = "12<#ffffff80>/40";
    label.color = {1, 1, 1, 1};
    const auto batches = Overlay(world);
    std::vector<float> alphas; // one per quad, in text order
    for (const auto& b : batches) {
        if (!b.image.pixels) continue;
        // The first vertex of each quad is enough to stand for its glyph.
        for (std::size_t i = 0; i < b.triangles.size(); i += 6) alphas.push_back(b.triangles[i].color.a);
    }
    ASSERT_EQ(alphas.size(), 5u);
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        EXPECT_NEAR(alphas[i], i < 2 ? 1.0f : 128.0f / 255.0f, 1e-3f) << "glyph " << i;
    }
}

TEST_F(UiDrawTest, LabelsShareTheFontsAtlasAndOneBatch) {
    Canvas& canvas = MakeCanvas();
    Corner("A", canvas, {10, 10}, {300, 60}).GetGameObject().AddComponent<Text>().text = "Score";
    Corner("B", canvas, {10, 100}, {300, 60}).GetGameObject().AddComponent<Text>().text = "Gems";
    const auto batches = Overlay(world);
    // Two labels in one batch is possible only if they sample the same image.
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_TRUE(batches[0].image.pixels);
    EXPECT_GT(batches[0].image.version, 0u);
    // Five letters of "Score" and four of "Gems", six vertices each.
    EXPECT_EQ(batches[0].triangles.size(), 9u * 6u);
    // UVs point into the atlas as it is now: every one lies inside it.
    for (const auto& v : batches[0].triangles) {
        EXPECT_GE(v.uv.x, 0.0f);
        EXPECT_LE(v.uv.x, 1.0f);
        EXPECT_GE(v.uv.y, 0.0f);
        EXPECT_LE(v.uv.y, 1.0f);
    }
}

TEST_F(UiTest, LabelPreferredSizeDrivesAContentSizeFitter) {
    Canvas& canvas = MakeCanvas();
    auto makeLabel = [&](const char* name, const char* text) -> RectTransform& {
        // Starts at 10 by 10, much smaller than any of the texts, so a fitter that did nothing
        // would be noticed.
        RectTransform& rt = Corner(name, canvas, {0, 0}, {10, 10});
        Text& t = rt.GetGameObject().AddComponent<Text>();
        t.text = text;
        t.fontSize = 40;
        auto& fit = rt.GetGameObject().AddComponent<ContentSizeFitter>();
        fit.horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
        fit.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
        return rt;
    };
    RectTransform& one = makeLabel("One", "Hello");
    RectTransform& two = makeLabel("Two", "Hello Hello");
    RectTransform& lines = makeLabel("Lines", "Hello\nHello");
    world.Frame(kDt);
    const Vec2 p = one.GetGameObject().GetComponent<Text>()->PreferredSize();
    EXPECT_GT(p.x, 40.0f);
    EXPECT_NEAR(one.Rect().width, p.x, 0.01f);
    EXPECT_NEAR(one.Rect().height, p.y, 0.01f);
    // The fitted width did not wrap the longer label: it is one line, twice as wide and a space.
    EXPECT_GT(two.Rect().width, 2 * p.x);
    EXPECT_LT(two.Rect().width, 2 * p.x + 40 * 0.5f);
    EXPECT_NEAR(two.Rect().height, p.y, 0.01f);
    EXPECT_NEAR(lines.Rect().width, p.x, 0.01f);
    // Asks for clearly more than one line but not exactly twice, as the distance between lines
    // need not equal the height of a single one.
    EXPECT_GT(lines.Rect().height, 1.8f * p.y);
}

// Lays the interface out from its disable call, as a view that measures itself on the way out may.
class LayoutOnDisable final : public Component {
public:
    // Starts a layout pass while its own object is on the way out, so the pass meets a hierarchy
    // that is just being taken apart.
    void OnDisable() override { GetWorld().System<UiSystem>().UpdateLayout(); }
};

// The layout pass finds the fitters and layout groups of a canvas again whenever the hierarchy
// changes, and reaches only those whose objects are active all the way up, as a walk would.
TEST_F(UiTest, FittersAndLayoutGroupsRunWhereverTheyCameFrom) {
    struct Scene {
        World& w;
        Canvas* canvas = nullptr;
        RectTransform* panel = nullptr; // the label's parent
        RectTransform* label = nullptr;
        RectTransform* other = nullptr; // another fitted label beside it
        RectTransform* row = nullptr;   // a horizontal group with one child of width 50
    };
    struct Case {
        const char* what;
        // False only for the case that adds the fitter itself after the layout has already run.
        bool fitterAtStart;
        std::function<void(Scene&)> before; // after the first frames, then one frame
        std::function<void(Scene&)> change; // then one frame, and the label is fitted
    };
    // Declared before the table because the cases capture it by reference, and it has to live as
    // long as they do.
    const auto text = [](Scene& s) -> Text& { return *s.label->GetGameObject().GetComponent<Text>(); };
    const auto addFitter = [](RectTransform& rt) {
        rt.GetGameObject().AddComponent<ContentSizeFitter>().horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    };
    const std::vector<Case> cases = {
        {"a fitter added after the first frames", false, nullptr, [&](Scene& s) { addFitter(*s.label); }},
        {"the label moved under the canvas from outside it", true,
         [&](Scene& s) {
             // The text changes while the label is outside the canvas, where the canvas's pass
             // does not reach it. Its width is therefore out of date on return and the pass has
             // visible work to do. The next two cases do the same with a panel that is off and a
             // fitter that is disabled.
             s.label->GetTransform().SetParent(nullptr, false);
             text(s).text = "Hello Hello";
         },
         [](Scene& s) { s.label->GetTransform().SetParent(&s.panel->GetTransform(), false); }},
        {"the label's panel switched off, then on again", true,
         [&](Scene& s) {
             s.panel->GetGameObject().SetActive(false);
             text(s).text = "Hello Hello";
         },
         [](Scene& s) { s.panel->GetGameObject().SetActive(true); }},
        {"the fitter disabled, then enabled again", true,
         [&](Scene& s) {
             s.label->GetGameObject().GetComponent<ContentSizeFitter>()->SetEnabled(false);
             text(s).text = "Hello Hello";
         },
         [](Scene& s) { s.label->GetGameObject().GetComponent<ContentSizeFitter>()->SetEnabled(true); }},
        {"another fitted label destroyed", true,
         [](Scene& s) { s.w.Destroy(s.other->GetGameObject()); },
         [&](Scene& s) { text(s).text = "Hello Hello Hello"; }},
        {"another fitted label destroyed, laying the canvas out on its way", true,
         [](Scene& s) {
             s.other->GetGameObject().AddComponent<LayoutOnDisable>();
             s.w.Destroy(s.other->GetGameObject());
             s.w.Frame(kDt); // it goes at the end of this one; the next lays out without it
         },
         [&](Scene& s) { text(s).text = "Hello Hello Hello"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.System<UiSystem>().SetScreenSize(720, 1280);
        Scene s{w};
        GameObject& root = w.CreateObject("Canvas");
        root.AddComponent<RectTransform>();
        s.canvas = &root.AddComponent<Canvas>();
        s.canvas->referenceResolution = {720, 1280};
        s.panel = &w.CreateObject("Panel", &root.GetTransform()).AddComponent<RectTransform>();
        s.label = &w.CreateObject("Label", &s.panel->GetTransform()).AddComponent<RectTransform>();
        s.label->SetSizeDelta({10, 10});
        s.label->GetGameObject().AddComponent<Text>().text = "Hello";
        if (c.fitterAtStart) addFitter(*s.label);
        s.other = &w.CreateObject("Other", &s.panel->GetTransform()).AddComponent<RectTransform>();
        s.other->GetGameObject().AddComponent<Text>().text = "Other";
        // The second fitted label is what two of the cases destroy. The first label still has to
        // be fitted afterwards, although the list it was found in has changed.
        addFitter(*s.other);
        s.row = &w.CreateObject("Row", &root.GetTransform()).AddComponent<RectTransform>();
        s.row->SetSizeDelta({600, 100});
        // Without forced expansion the children stay packed one after the other, so the distance
        // between two of them is simply the first one's width.
        s.row->GetGameObject().AddComponent<HorizontalLayoutGroup>().childForceExpandWidth = false;
        RectTransform& first = w.CreateObject("First", &s.row->GetTransform()).AddComponent<RectTransform>();
        first.SetSizeDelta({50, 50});
        w.Frame(kDt);
        w.Frame(kDt);
        // A case without preparation leaves this empty, and calling an empty std::function would
        // throw.
        if (c.before) {
            c.before(s);
            w.Frame(kDt);
        }
        // Kept for the last-but-one check: if the label already had its final width here, the
        // change would have proved nothing.
        const float widthBefore = s.label->Rect().width;
        c.change(s);
        // A new child of the group, too: the group places it after the first.
        RectTransform& second = w.CreateObject("Second", &s.row->GetTransform()).AddComponent<RectTransform>();
        second.SetSizeDelta({50, 50});
        w.Frame(kDt);
        const float preferred = text(s).PreferredSize().x;
        EXPECT_NEAR(s.label->Rect().width, preferred, 0.01f);
        EXPECT_NE(widthBefore, preferred);
        // The first child is 50 wide, so a second one placed by the group begins 50 further on.
        // Left where it was created, it would not stand there.
        EXPECT_NEAR(second.ScreenRect().x - first.ScreenRect().x, 50.0f, 0.01f);
    }
}

TEST_F(UiTest, ALabelIsDrawnByTheGlBackEndInsideItsRectangle) {
    RenderSystem& render = world.System<RenderSystem>();
    // Gives back the reason when no off-screen rendering can be had and an empty string on
    // success, so a machine without it skips the test instead of failing it.
    const std::string unavailable = QuorvaneTest::StartOffscreen(render, 240, 120);
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    // The fixture set 720x1280, which would not match the 240x120 picture being read back.
    ui.SetScreenSize(240, 120);
    Camera& camera = world.CreateObject("Camera").AddComponent<Camera>();
    camera.clearColor = {0, 0, 1, 1};
    Canvas& canvas = MakeCanvas({240, 120});
    Text& label = Corner("Label", canvas, {20, 30}, {200, 60}).GetGameObject().AddComponent<Text>();
    label.text = "Hi <#ff0000>there";
    label.fontSize = 40;
    label.verticalAlign = Text::VerticalAlign::Middle;
    world.Frame(kDt);
    const FrameImage frame = render.ReadFrame();
    int white = 0, red = 0, outside = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // Rows in the picture count from the top while interface coordinates count from the
            // bottom, hence the turned index.
            const std::uint8_t* p = frame.Pixel(x, frame.height - 1 - y);
            // Anything noticeably different from the blue background counts as drawn, including
            // faint pixels at the edges of glyphs. They are neither white nor red enough to be
            // counted below, but still have to lie in the rectangle.
            const bool clear = p[0] < 8 && p[1] < 8 && p[2] > 247;
            if (clear) continue;
            // The label's rectangle: 20 + 200 = 220 across and 30 + 60 = 90 up.
            const bool in = x >= 20 && x < 220 && y >= 30 && y < 90;
            if (!in) ++outside;
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++white;
            if (p[0] > 200 && p[1] < 60 && p[2] < 60) ++red;
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(white, 40);  // "Hi" in the base colour
    EXPECT_GT(red, 100);   // "there" in the tag's
}

TEST_F(UiTest, AnElementsCanvasIsTheNearestOneThatIsNotBeingDestroyed) {
    Canvas& outer = MakeCanvas();
    RectTransform& panel = Corner("Panel", outer, {0, 0}, {300, 300});
    // A second canvas in the middle of the tree, on an element of the outer one.
    Canvas& inner = panel.GetGameObject().AddComponent<Canvas>();
    RectTransform& label = Corner("Label", panel, {10, 10}, {100, 40});
    GameObject& bare = world.CreateObject("NoRect", &label.GetTransform()); // an object without a rectangle between
    // The parent passed in is a plain transform, so the search for a canvas has to climb through
    // an object that has no rectangle instead of ending there.
    RectTransform& deep = Corner("Deep", bare.GetTransform(), {0, 0}, {10, 10});
    world.Frame(kDt);
    EXPECT_EQ(outer.GetGameObject().GetComponent<RectTransform>()->GetCanvas(), &outer);
    EXPECT_EQ(panel.GetCanvas(), &inner);
    EXPECT_EQ(label.GetCanvas(), &inner);
    EXPECT_EQ(deep.GetCanvas(), &inner);
    world.Destroy(inner);
    // No frame has run since Destroy, so the inner canvas still exists and is merely marked. The
    // answer has to change at once, and the frame afterwards must not change it again.
    EXPECT_EQ(label.GetCanvas(), &outer) << "marked for destruction, the inner canvas no longer counts";
    EXPECT_EQ(deep.GetCanvas(), &outer);
    world.Frame(kDt);
    EXPECT_EQ(label.GetCanvas(), &outer);
}

// A small canvas of the shipped sprites, drawn by the GL back end and checked pixel by pixel where
// each element must be (no stored picture to compare with). QUORVANE_UI_PICTURE=FILE keeps it.
TEST_F(UiTest, ATestCanvasIsDrawnWhereItsElementsAre) {
    constexpr int kW = 360, kH = 640;
    RenderSystem& render = world.System<RenderSystem>();
    const std::string unavailable = QuorvaneTest::StartOffscreen(render, kW, kH);
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    ui.SetScreenSize(kW, kH);
    ContentStore shipped{QUORVANE_CONTENT_DIR};
    // Loads a sprite through the content store and fills in both the asset and its path, as
    // MakeSprite does for sprites made in memory.
    const auto sprite = [&](const char* path) {
        AssetRef<Sprite> s;
        s.asset = shipped.LoadAsset<Sprite>(path);
        s.path = path;
        return s;
    };
    Camera& camera = world.CreateObject("Camera").AddComponent<Camera>();
    camera.clearColor = {0, 0, 1, 1};
    Canvas& canvas = MakeCanvas({kW, kH}); // one canvas unit per pixel

    Image& panel = AddImage(Corner("Panel", canvas, {20, 20}, {320, 600}));
    panel.sprite = sprite("sprites/ui/panel.png");
    panel.type = Image::Type::Sliced;
    panel.border = {32, 32, 32, 32};
    // Multiplied by 255 this is 51, 64 and 89 after rounding, the panelFill colour the spots are
    // compared with.
    panel.color = {0.2f, 0.25f, 0.35f, 1};
    RectTransform& panelRect = *panel.GetRectTransform();

    // Children of the panel count from its corner at (20, 20), so this rectangle covers 40 to 320
    // by 520 to 600 on screen.
    Text& label = Corner("Label", panelRect, {20, 500}, {280, 80}).GetGameObject().AddComponent<Text>();
    label.text = "SCORE";
    label.fontSize = 48;
    label.bold = true;
    label.horizontalAlign = Text::HorizontalAlign::Center;
    label.verticalAlign = Text::VerticalAlign::Middle;

    // On screen the button covers 80 to 280 by 380 to 480.
    RectTransform& buttonRect = Corner("Play", panelRect, {60, 360}, {200, 100});
    Image& buttonImage = AddImage(buttonRect);
    buttonImage.sprite = sprite("sprites/ui/button.png");
    buttonImage.type = Image::Type::Sliced;
    buttonImage.border = {.left = 40, .right = 40, .top = 44, .bottom = 48};
    buttonImage.color = {0.2f, 0.8f, 0.3f, 1};
    buttonRect.GetGameObject().AddComponent<Button>();

    Image& half = AddImage(Corner("Half", panelRect, {20, 240}, {280, 80}));
    half.color = {1, 0, 0, 1};
    half.type = Image::Type::Filled;
    half.fillMethod = Image::FillMethod::Horizontal;
    // The image covers x 40 to 320, so half of it ends at 180. The spots at 176 and 300 lie on
    // either side of that edge.
    half.fillAmount = 0.5f;

    // The bars are authored for their image's height, 32 px: their ends stay round.
    RectTransform& sliderRect = Corner("Slider", panelRect, {20, 100}, {280, 32});
    Image& back = AddImage(sliderRect);
    back.sprite = sprite("sprites/ui/bar_bg.png");
    back.type = Image::Type::Sliced;
    back.border = {.left = 16, .right = 16};
    back.color = {0.5f, 0.5f, 0.5f, 1};
    RectTransform& fillRect = Element("Fill", sliderRect, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Image& fill = AddImage(fillRect);
    fill.sprite = sprite("sprites/ui/bar_fill.png");
    fill.type = Image::Type::Sliced;
    fill.border = {.left = 16, .right = 16};
    fill.color = {1, 0.85f, 0, 1};
    Slider& slider = sliderRect.GetGameObject().AddComponent<Slider>();
    slider.fillRect = Ref<RectTransform>(&fillRect);
    // A quarter of the 280 wide bar is 70, so the fill ends at x 110. The spots at 104 and 130 lie
    // just before and just after it.
    slider.SetValue(0.25f);

    world.Frame(kDt);
    const FrameImage frame = render.ReadFrame();
    ASSERT_EQ(frame.width, kW);
    // Written before the pixel checks, so the picture is there to look at when they fail. Without
    // the variable getenv gives null and nothing is written.
    if (const char* keep = std::getenv("QUORVANE_UI_PICTURE")) WritePng(frame, keep);

    // x, y in screen pixels from the bottom-left.
    const auto at = [&](int x, int y) {
        const std::uint8_t* p = frame.Pixel(x, kH - 1 - y);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Returns an assertion result and not a bool, so a failing spot prints the colour that was
    // found.
    const auto near = [](std::array<int, 3> got, std::array<int, 3> want, int tol) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[i] - want[i]) > tol) return testing::AssertionFailure() << got[0] << "," << got[1] << "," << got[2];
        return testing::AssertionSuccess();
    };
    const std::array<int, 3> clear{0, 0, 255}, panelFill{51, 64, 89};
    // Points are picked well inside flat areas, or one pixel in from a rounded corner, where what
    // lies behind must show through. The corner spots would fail if the borders were stretched or
    // the sprites drawn as plain rectangles.
    struct Spot {
        const char* what;
        int x, y;
        std::array<int, 3> color;
    } spots[] = {
        {"outside the panel, left", 8, 320, clear},
        {"outside the panel, top", 180, 632, clear},
        {"the panel's rounded corner", 21, 21, clear},
        {"the button's rounded corner", 81, 381, panelFill},
        {"panel, below the slider", 180, 70, panelFill},
        {"panel, between image and slider", 180, 200, panelFill},
        {"button face", 180, 450, {51, 204, 77}},
        {"filled half, left", 80, 300, {255, 0, 0}},
        {"filled half, just inside", 176, 300, {255, 0, 0}},
        {"filled half, the empty right", 300, 300, panelFill},
        {"slider fill", 80, 136, {255, 217, 0}},
        {"slider fill, its end at a quarter", 104, 136, {255, 217, 0}},
        {"slider background past the fill", 130, 136, {128, 128, 128}},
        {"slider background", 260, 136, {128, 128, 128}},
        {"slider background, its round end", 318, 122, panelFill},
    };
    for (const Spot& s : spots) EXPECT_TRUE(near(at(s.x, s.y), s.color, 12)) << s.what;

    // The label: light glyph pixels inside its rectangle, none above or below it on the panel.
    int glyphs = 0, stray = 0;
    for (int y = 500; y < 620; ++y) {
        for (int x = 40; x < 320; ++x) {
            const auto c = at(x, y);
            const bool light = c[0] > 200 && c[1] > 200 && c[2] > 200;
            // Light pixels count as the label's only from y 540, although its rectangle begins at
            // 520. The text is centred around 560 and has no letters that reach below the line, so
            // the lowest 20 rows have to stay empty as well.
            if (y >= 540 && y < 600) glyphs += light;
            else stray += light;
        }
    }
    EXPECT_GT(glyphs, 400);
    EXPECT_EQ(stray, 0);
}

// --- content ---

class UiContentTest : public ::testing::Test {
protected:
    // Templates name their components as text, so the types have to be registered before anything
    // is loaded. This fixture has no world of its own, and each test makes what it needs.
    void SetUp() override { RegisterUiTypes(); }
};

TEST_F(UiContentTest, CanvasTemplateLoadsAndLaysOut) {
    ContentStore store(std::filesystem::path(QUORVANE_FIXTURES_DIR) / "ui");
    GameObject* tmpl = store.LoadTemplate("templates/Hud.json");
    ASSERT_NE(tmpl, nullptr);
    World world;
    world.System<UiSystem>().SetScreenSize(720, 1280);
    GameObject& hud = world.Instantiate(*tmpl);
    world.Frame(kDt);
    Canvas* canvas = hud.GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sortOrder, 2);
    // The 720x1280 screen is two thirds of a 1080x1920 reference in both directions.
    EXPECT_NEAR(canvas->ScaleFactor(), 2.0f / 3.0f, 1e-5f);
    EXPECT_EQ(hud.Layer(), kUiLayer);

    GameObject* panel = hud.FindChild("Panel");
    ASSERT_NE(panel, nullptr);
    // In canvas units the panel runs from 40 to 1040 by 40 to 340, and times 2/3 that is 80/3 to
    // 720 - 80/3 by 80/3 to 680/3.
    ExpectRect(panel->GetComponent<RectTransform>()->ScreenRect(), {80.0f / 3, 80.0f / 3, 720 - 80.0f / 3, 680.0f / 3}, "panel");
    const Image* panelImage = panel->GetComponent<Image>();
    EXPECT_EQ(panelImage->type, Image::Type::Sliced);
    EXPECT_EQ(panelImage->border.top, 6.0f);
    ASSERT_TRUE(panelImage->sprite);
    EXPECT_EQ(panelImage->sprite->width, 32);

    const Button* button = hud.FindChild("Panel/Play")->GetComponent<Button>();
    // The button's target has to be the image in the copy itself, so references between components
    // must be carried over to the new objects.
    EXPECT_EQ(button->TargetGraphic(), hud.FindChild("Panel/Play")->GetComponent<Image>());
    const Slider* slider = hud.FindChild("Panel/Health")->GetComponent<Slider>();
    EXPECT_EQ(slider->Value(), 10.0f);
    // Nobody calls SetValue here, so the fill has to be put in place from the loaded value when
    // the slider comes to life.
    EXPECT_NEAR(hud.FindChild("Panel/Health/Fill")->GetComponent<RectTransform>()->AnchorMax().x, 0.25f, 1e-6f);

    GameObject* content = hud.FindChild("Shop/Content");
    EXPECT_NEAR(content->GetComponent<RectTransform>()->Rect().width, 780.0f, 0.01f);
    const ScrollRect* scroll = hud.FindChild("Shop")->GetComponent<ScrollRect>();
    // Again compared with the copy's own content object: a reference that still pointed into the
    // template would fail.
    EXPECT_EQ(scroll->content.Get(), content->GetComponent<RectTransform>());
    EXPECT_EQ(scroll->movementType, ScrollRect::MovementType::Clamped);
}

TEST_F(UiContentTest, BadFieldsAreRejectedNamingFileAndField) {
    struct Case {
        const char* component;
        const char* fieldPath;
        const char* problem;
    };
    // Each row breaks one rule. Some limits depend on a second field: with fillMethod 0 the origin
    // may only be 0 or 1, and a maximum is judged against the minimum, with the blame put on
    // maxValue. The two referenceResolution rows tell a wrong value from a wrong number of values.
    const Case cases[] = {
        {R"({"type": "Image", "fields": {"fillAmount": 1.5}})", "fields.fillAmount", "must lie in 0..1"},
        {R"({"type": "Image", "fields": {"type": 4}})", "fields.type", "must be 0..2"},
        {R"({"type": "Image", "fields": {"fillMethod": 0, "fillOrigin": 3}})", "fields.fillOrigin", "must be 0..1"},
        {R"({"type": "Canvas", "fields": {"referenceResolution": [1080, 0]}})", "fields.referenceResolution", "above 0"},
        {R"({"type": "Canvas", "fields": {"referenceResolution": [1080]}})", "fields.referenceResolution", "2 numbers"},
        {R"({"type": "Slider", "fields": {"minValue": 5, "maxValue": 1}})", "fields.maxValue", "must not be below"},
        {R"({"type": "ScrollRect", "fields": {"decelerationRate": 2}})", "fields.decelerationRate", "must lie in 0..1"},
        {R"({"type": "CanvasGroup", "fields": {"alpha": -1}})", "fields.alpha", "must lie in 0..1"},
        {R"({"type": "Text", "fields": {"text": "Hi", "fontSize": 0}})", "fields.fontSize", "must lie in 1..1024"},
        {R"({"type": "Text", "fields": {"overflow": 3}})", "fields.overflow", "must be 0..2"},
    };
    for (const Case& c : cases) {
        // A new directory and a new store for each case, so no file or loaded template is left
        // over from the one before.
        QuorvaneTest::ScratchDir dir("ui");
        QuorvaneTest::WriteText(dir.path / "templates/Bad.json",
                                std::string(R"({"kind": "template", "root": {"name": "Bad", "components": [)") + c.component + "]}}");
        ContentStore store(dir.path);
        try {
            store.LoadTemplate("templates/Bad.json");
            // Reached only if loading went through. A bad field that is accepted has to count as a
            // failure.
            ADD_FAILURE() << "accepted " << c.component;
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file, "templates/Bad.json") << c.component;
            // Searched for as a part and not compared whole, because the full path also says where
            // in the template the component stands.
            EXPECT_NE(e.fieldPath.find(c.fieldPath), std::string::npos) << e.what();
            EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.what();
        }
    }
}

} // namespace
