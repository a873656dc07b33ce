/*
 * Runs the screen, popup and animated-button code in a real engine world, one simulated frame at a
 * time. The fixture instantiates a canvas from a template, and the tests then go through
 * ScreenController, which makes views from templates and puts them under the canvas's Screens and
 * Popups children. Clicks are raised directly on a button's onClick event, while the animated
 * buttons get pointer-down and pointer-up calls. Templates live in the fixture's content store, so
 * a template must be changed before the view under test is made from it. Effects of destruction
 * and animation are checked after frames have run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <memory>
#include <stdexcept>
#include <vector>

#include "App/Game.h"
#include "UI/Buttons/BounceClickAnimationButton.h"
#include "UI/Common/BaseCallbackPopup.h"
#include "UI/Common/BasePopup.h"
#include "UI/Common/BaseScreen.h"
#include "UI/Common/ScreenController.h"
#include "UI/Tools/CanvasTools.h"
#include "engine/animation/Animation.h"
#include "engine/content/Content.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Render.h"
#include "engine/ui/Ui.h"

using Quorvane::UI::Common::ScreenController;
using Quorvane::UI::Common::BaseCallbackPopup;
using Quorvane::UI::Common::BasePopup;
using Quorvane::UI::Common::BaseScreen;
using Quorvane::UI::Common::MissingViewTemplateError;
using Quorvane::UI::Tools::CanvasTools;
using engine::Vec2;

namespace {

// One frame at 60 frames per second, so Frames(30) covers half a second. The frame counts in the
// tests are chosen against clip lengths in seconds and shift in meaning if this step changes.
constexpr float kDt = 1.0f / 60.0f;

// Counts its own enable and disable calls and the clicks it receives, so a test can tell a view
// that was hidden and shown again from one that was merely left on.
class MenuScreen : public BaseScreen {
public:
    int clicks = 0;
    int enables = 0;
    int disables = 0;
    int runs = 0; // a field that must survive hiding
    // Filled from the template through the "play" field named in Describe. It is a Ref, so it can
    // outlive the button, which one test destroys while the screen lives on.
    engine::Ref<engine::Button> play;

    engine::Button& Play() const { return *play; }
    // The callback is registered once, here, but its attachment follows visibility: disabling the
    // view detaches it and enabling the view attaches it again. The tests below check this by
    // counting clicks and subscribers.
    void Awake() override {
        BaseScreen::Awake();
        AddOnEnableSubscription(*play, [this] { ++clicks; });
    }
    // The base call comes first and is required, because the base class does the attaching; the
    // override adds only the count.
    void OnEnable() override { BaseScreen::OnEnable(); ++enables; }
    void OnDisable() override { BaseScreen::OnDisable(); ++disables; }
    // A second callback on an event that has one already.
    void SubscribeAgain() { AddOnEnableSubscription(*play, [this] { clicks += 100; }); }

    static void Describe(engine::TypeBuilder<MenuScreen>& t) {
        t.Name("ScreensTest.MenuScreen").Base<BaseScreen>().Field("play", &MenuScreen::play);
    }
};

class ShopScreen : public BaseScreen {
public:
    static void Describe(engine::TypeBuilder<ShopScreen>& t) { t.Name("ScreensTest.ShopScreen").Base<BaseScreen>(); }
};

// Has no template: only the exact class of a template matches.
class SaleScreen : public ShopScreen {};

class InfoPopup : public BasePopup {
public:
    engine::Animator& Anim() const { return *animator; }
    static void Describe(engine::TypeBuilder<InfoPopup>& t) { t.Name("ScreensTest.InfoPopup").Base<BasePopup>(); }
};

class CallbackPopup : public BaseCallbackPopup {
public:
    // Makes Setup callable from a test. The callback has to be handed over after ShowPopup has
    // returned the popup and before the popup closes.
    void Open(std::function<void()> callback) { Setup(std::move(callback)); }
    static void Describe(engine::TypeBuilder<CallbackPopup>& t) {
        t.Name("ScreensTest.CallbackPopup").Base<BaseCallbackPopup>();
    }
};

// Shared ground for all tests here: a canvas 540 by 1150 units large, shown on a 1080 by 2300
// pixel screen, with a safe area that leaves out 100 pixels at each end of the height.
class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Types are registered before any template is loaded, so that the loader can already match
        // a template's components and fields to these classes.
        Quorvane::App::RegisterGameTypes();
        engine::RegisterType<MenuScreen>();
        engine::RegisterType<ShopScreen>();
        engine::RegisterType<InfoPopup>();
        engine::RegisterType<CallbackPopup>();
        ui.SetScreenSize(1080, 2300);
        ui.SetSafeArea({0, 100, 1080, 2100});
        // The shipped popup animation drives the popups' open and close.
        const auto controller = shipped.LoadAsset<engine::AnimatorController>("animation/PopupController.json");
        // The controller is set on the stored templates, not on popups, so every popup made later
        // carries it. This relies on LoadTemplate handing back the same stored template on each
        // later call for that path.
        for (const char* path : {"templates/InfoPopup.json", "templates/CallbackPopup.json"})
            store.LoadTemplate(path)->GetComponent<engine::Animator>()->SetController(controller);
        // The canvas comes last, when screen size, types and templates are ready, and one frame
        // then runs before the test body starts.
        root = &world.Instantiate(*store.LoadTemplate("templates/Canvas.json"));
        Frames(1);
    }

    // Dereferences the instance without a check, so it may be called only while a canvas is alive.
    // The test that destroys the canvas compares Instance() itself.
    ScreenController& Screens() const { return *ScreenController::Instance(); }
    // Looks at direct children of the canvas only. A missing name throws, so a renamed object in
    // the fixture template ends the test with that name instead of a null access.
    engine::Transform& Child(const char* name) const {
        for (const auto& c : root->Children())
            if (c->Name() == name) return c->GetTransform();
        throw std::logic_error(name);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }
    // Sets editor fields on a template, as an author would.
    template <typename T>
    void Author(const char* path, const engine::Json& fields) {
        // Writes into the stored template, so views that already exist keep their old values and
        // only a view made afterwards shows the change. Fields missing from the JSON are meant to
        // stay as authored.
        engine::ReadContext ctx;
        engine::TypeOf<T>().ReadFields(fields, store.LoadTemplate(path)->GetComponent<T>(), ctx);
    }

    // Declared before ui, whose initializer asks this world for the system; members are
    // initialized in declaration order.
    engine::World world;
    engine::UiSystem& ui = world.System<engine::UiSystem>();
    // Two stores: test templates come from the fixtures directory, while the popup controller
    // comes from the shipped content, so a change to the shipped animation is felt by the popup
    // tests.
    engine::ContentStore store{std::filesystem::path(QUORVANE_FIXTURES_DIR) / "screens"};
    engine::ContentStore shipped{QUORVANE_CONTENT_DIR};
    // Not owned: the world owns the object. A test that destroys the canvas and goes on must point
    // this at the new one, since Child searches below it.
    engine::GameObject* root = nullptr;
};

TEST_F(ScreensTest, ControllerExposesCanvasHeaderAndTheCameraThatDrawsTheCanvas) {
    ASSERT_NE(ScreenController::Instance(), nullptr);
    EXPECT_EQ(Screens().Canvas(), root->GetComponent<engine::Canvas>());
    EXPECT_EQ(Screens().HeaderView(), Child("Header").GetGameObject().GetComponent<Quorvane::UI::Views::HeaderView>());
    EXPECT_EQ(Screens().UICamera(), Child("UiCamera").GetGameObject().GetComponent<engine::Camera>());
    // Two pixels make one canvas unit, which is why 1080 pixels of width appear as 540 units in
    // the safe-area cases.
    EXPECT_FLOAT_EQ(CanvasTools::Instance()->CanvasScaleFactor(), 2.0f);
}

// The safe-area rectangle covers the safe area on the fitted axes and the whole screen on the
// others: anchored position = the centre of that area, size delta = its size, both in canvas units.
TEST_F(ScreensTest, SafeAreaRectangleIsFittedPerAxis) {
    // Take safe area {80, 100, 1000, 2100}. Its centre is (80 + 500, 100 + 1050) = (580, 1150)
    // pixels, or (290, 575) units, and its size is (500, 1050) units. With the vertical fit off,
    // the height becomes the full 2300 pixels, 1150 units. The centre stays at 575 because the
    // area is inset by 100 pixels at both ends.
    struct Case {
        bool horizontal, vertical;
        engine::UiRect safeArea;
        Vec2 position, size;
        engine::UiRect screenRect; // pixels
    } cases[] = {
        {true, true, {0, 100, 1080, 2100}, {270, 575}, {540, 1050}, {0, 100, 1080, 2100}},
        {true, true, {80, 100, 1000, 2100}, {290, 575}, {500, 1050}, {80, 100, 1000, 2100}},
        {true, false, {80, 100, 1000, 2100}, {290, 575}, {500, 1150}, {80, 0, 1000, 2300}},
        {false, true, {80, 100, 1000, 2100}, {270, 575}, {540, 1050}, {0, 100, 1080, 2100}},
        {false, false, {80, 100, 1000, 2100}, {270, 575}, {540, 1150}, {0, 0, 1080, 2300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << c.vertical << " x=" << c.safeArea.x);
        // Safe area and template fields are both set before the canvas is rebuilt, so the new
        // screen starts with the values of this case and nothing carries over from the previous
        // one.
        ui.SetSafeArea(c.safeArea);
        Author<MenuScreen>("templates/MenuScreen.json",
                           {{"horizontalSafeArea", c.horizontal}, {"verticalSafeArea", c.vertical}});
        // A new canvas each time, so each case gets a new screen made from the authored template.
        world.Destroy(*root);
        // The old canvas must be gone before the new one is made: after this frame
        // ScreenController::Instance() and CanvasTools::Instance() are null, and the new canvas
        // can take their place.
        Frames(1);
        root = &world.Instantiate(*store.LoadTemplate("templates/Canvas.json"));
        Frames(1);
        MenuScreen& screen = Screens().ShowScreen<MenuScreen>();
        Frames(1);
        engine::RectTransform& rect = *screen.SafeArea();
        // With the upper anchor at zero the rectangle does not stretch with its parent, so the
        // position and size delta below can be read as plain canvas units.
        EXPECT_EQ(rect.AnchorMax(), (Vec2{0, 0}));
        EXPECT_EQ(rect.AnchoredPosition(), c.position);
        EXPECT_EQ(rect.SizeDelta(), c.size);
        // Checks the way back to pixels. For the second case the left edge is 290 - 500 / 2 = 40
        // units, which is 80 pixels, and the lower edge is 575 - 1050 / 2 = 50 units, which is 100
        // pixels.
        EXPECT_EQ(rect.ScreenRect(), c.screenRect);
    }
}

TEST_F(ScreensTest, ShowScreenHidesTheCurrentOneAndCallbacksFollowTheShownScreen) {
    MenuScreen& menu = Screens().ShowScreen<MenuScreen>();
    Frames(1);
    EXPECT_EQ(Screens().CurrentScreen(), &menu);
    EXPECT_EQ(menu.GetGameObject().Parent(), &Child("Screens").GetGameObject());
    menu.Play().onClick.Raise();
    EXPECT_EQ(menu.clicks, 1);

    // Marks this instance. A screen rebuilt from the template would come back with 0, so the later
    // check for 7 proves that hiding kept the object and its state.
    menu.runs = 7;
    ShopScreen& shop = Screens().ShowScreen<ShopScreen>();
    Frames(1);
    EXPECT_FALSE(menu.GetGameObject().ActiveSelf());
    EXPECT_TRUE(shop.GetGameObject().ActiveSelf());
    EXPECT_EQ(Screens().CurrentScreen(), &shop);
    // Raising the event directly bypasses any check of whether the button can be hit, so an
    // unchanged count means the callback itself was detached when the screen was hidden.
    menu.Play().onClick.Raise();
    EXPECT_EQ(menu.clicks, 1) << "a hidden screen answers no click";

    EXPECT_EQ(&Screens().ShowScreen<MenuScreen>(), &menu) << "the cached instance comes back";
    EXPECT_EQ(menu.runs, 7);
    menu.Play().onClick.Raise();
    // Exactly one more than before: a callback attached twice on return would give 3, and one not
    // attached again would leave 1.
    EXPECT_EQ(menu.clicks, 2);
}

// Showing the current screen again runs a full hide and show on the same instance. The counts are
// compared with a baseline taken after the first show, so the test does not depend on how often
// creation itself enables the view.
TEST_F(ScreensTest, ShowingTheCurrentScreenAgainAttachesItsCallbacksExactlyOnce) {
    MenuScreen& menu = Screens().ShowScreen<MenuScreen>();
    const int enables = menu.enables, disables = menu.disables;
    EXPECT_EQ(&Screens().ShowScreen<MenuScreen>(), &menu);
    Frames(1);
    EXPECT_EQ(menu.enables, enables + 1);
    EXPECT_EQ(menu.disables, disables + 1);
    // Disable has to detach before enable attaches. If it did not, this would be 2 and a single
    // click would count twice.
    EXPECT_EQ(menu.Play().onClick.SubscriberCount(), 1);
    menu.Play().onClick.Raise();
    EXPECT_EQ(menu.clicks, 1);
}

TEST_F(ScreensTest, AButtonDestroyedBeforeItsViewIsLeftAloneWhenTheViewHides) {
    MenuScreen& menu = Screens().ShowScreen<MenuScreen>();
    Frames(1);
    // Only the button goes; the screen that holds a callback on it stays alive and has to cope
    // with the dead reference both when it hides and when it is shown again.
    world.Destroy(menu.Play().GetGameObject());
    Frames(1);
    // Hiding the view detaches its callbacks: the gone button's event is not touched.
    Screens().ShowScreen<ShopScreen>();
    Frames(1);
    EXPECT_FALSE(menu.IsActiveAndEnabled());
    Screens().ShowScreen<MenuScreen>();
    Frames(1);
    EXPECT_TRUE(menu.IsActiveAndEnabled());
    EXPECT_EQ(menu.clicks, 0);
}

// GetScreen makes and caches a screen under the Screens object but leaves the current screen
// alone. The later ShowScreen returns that same instance and activates it.
TEST_F(ScreensTest, GetScreenMakesTheScreenInItsTemplatesStateWithoutShowingIt) {
    MenuScreen& menu = Screens().ShowScreen<MenuScreen>();
    ShopScreen& shop = Screens().GetScreen<ShopScreen>();
    Frames(1);
    EXPECT_FALSE(shop.GetGameObject().ActiveSelf()) << "its template is inactive";
    EXPECT_EQ(shop.GetGameObject().Parent(), &Child("Screens").GetGameObject());
    EXPECT_EQ(Screens().CurrentScreen(), &menu);
    EXPECT_TRUE(menu.GetGameObject().ActiveSelf());
    EXPECT_EQ(&Screens().ShowScreen<ShopScreen>(), &shop);
    EXPECT_TRUE(shop.GetGameObject().ActiveSelf());
}

// The cached screen is destroyed behind the controller's back. The first request afterwards must
// notice this, make a new screen and put it in the cache; if the cache were not updated, the
// second request would make yet another one.
TEST_F(ScreensTest, AScreenDestroyedFromOutsideIsMadeAgainOnceNotOnEveryRequest) {
    MenuScreen& first = Screens().ShowScreen<MenuScreen>();
    world.Destroy(first.GetGameObject());
    Frames(1);
    MenuScreen& second = Screens().GetScreen<MenuScreen>();
    MenuScreen& third = Screens().GetScreen<MenuScreen>();
    EXPECT_EQ(&second, &third);
    EXPECT_EQ(world.FindObjectsOfType<MenuScreen>(true).size(), 1u);
}

// Matching works by exact class in both directions: a template of the base ShopScreen does not
// serve SaleScreen, and a template of the derived CallbackPopup does not serve BaseCallbackPopup.
// The refused popup must also leave no entry in the popup list.
TEST_F(ScreensTest, ClassesWithoutATemplateAreRefused) {
    EXPECT_THROW(Screens().ShowScreen<SaleScreen>(), MissingViewTemplateError);
    EXPECT_THROW(Screens().ShowPopup<BaseCallbackPopup>(), MissingViewTemplateError);
    EXPECT_TRUE(Screens().CurrentPopups().empty());
}

TEST_F(ScreensTest, PopupOpensAndClosesThroughIsOpenAndIsDestroyedWhenItsCloseAnimationEnds) {
    InfoPopup& popup = Screens().ShowPopup<InfoPopup>();
    EXPECT_EQ(popup.GetGameObject().Parent(), &Child("Popups").GetGameObject());
    EXPECT_TRUE(popup.IsShowed());
    EXPECT_TRUE(popup.Anim().GetBool("IsOpen"));
    // Half a second is well past the length of the close clip, so a popup that wrongly started
    // closing by itself would be gone by now.
    Frames(30);
    ASSERT_NE(world.FindObjectOfType<InfoPopup>(), nullptr) << "an open popup stays";

    // The Ref turns false when its object is destroyed, while the plain reference would dangle.
    // After the next 30 frames only ref may be used.
    engine::Ref<InfoPopup> ref(&popup);
    popup.Close();
    EXPECT_FALSE(popup.IsShowed());
    EXPECT_FALSE(popup.Anim().GetBool("IsOpen"));
    // At 60 frames per second 0.2 s is 12 frames, so 30 leave room for the transition and the
    // destruction that follows the event.
    Frames(30); // the close clip runs 0.2 s, then raises its event
    EXPECT_FALSE(ref) << "destroyed once the close animation has run";
}

TEST_F(ScreensTest, CloseButtonsCloseThePopupAndItStaysListedUntilTheNextShowPopup) {
    InfoPopup& popup = Screens().ShowPopup<InfoPopup>();
    // The fixture template fixes the order of the children: index 0 is the area button and index 1
    // the close button. Reordering them there breaks the popup tests.
    engine::Button* close = popup.GetGameObject().Children()[1]->GetComponent<engine::Button>();
    engine::Button* area = popup.GetGameObject().Children()[0]->GetComponent<engine::Button>();
    close->onClick.Raise();
    EXPECT_FALSE(popup.IsShowed());
    // Both buttons are detached as soon as closing begins, not when the animation ends, so a
    // second click during the animation finds no subscriber.
    EXPECT_FALSE(close->onClick.HasSubscribers());
    EXPECT_FALSE(area->onClick.HasSubscribers());
    // Closing does not remove the popup from the list. The next ShowPopup drops closed entries
    // before it adds its own, so code that reads the list has to ask IsShowed as well.
    EXPECT_EQ(Screens().CurrentPopups(), std::vector<BasePopup*>{&popup});
    InfoPopup& next = Screens().ShowPopup<InfoPopup>();
    EXPECT_EQ(Screens().CurrentPopups(), std::vector<BasePopup*>{&next});
}

// ClosePopup picks the first popup of the class that is still open. The older one remains listed
// after the first call, so the second call reaches the newer one only because closed entries are
// passed over.
TEST_F(ScreensTest, TwoPopupsOfOneClassCloseOldestFirst) {
    InfoPopup& older = Screens().ShowPopup<InfoPopup>();
    InfoPopup& newer = Screens().ShowPopup<InfoPopup>();
    EXPECT_NE(&older, &newer);
    EXPECT_TRUE(Screens().ClosePopup<InfoPopup>());
    EXPECT_FALSE(older.IsShowed());
    EXPECT_TRUE(newer.IsShowed());
    EXPECT_TRUE(Screens().ClosePopup<InfoPopup>());
    EXPECT_FALSE(newer.IsShowed());
}

// An InfoPopup is listed but already closed, and the only open popup is of another class.
// ClosePopup must then return false, log an error and leave the open popup and the list as they
// were.
TEST_F(ScreensTest, ClosingAPopupThatIsNotOpenIsReportedAndChangesNothing) {
    engine::LogCapture log;
    CallbackPopup& other = Screens().ShowPopup<CallbackPopup>();
    InfoPopup& closed = Screens().ShowPopup<InfoPopup>();
    closed.Close();
    EXPECT_FALSE(Screens().ClosePopup<InfoPopup>());
    EXPECT_EQ(Screens().CurrentPopups(), (std::vector<BasePopup*>{&other, &closed}));
    EXPECT_TRUE(other.IsShowed());
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().level, engine::LogLevel::Error);
}

// The ways are a click on the area button, Close on the popup itself, and ClosePopup on the
// controller. Each round shows a new popup, and those of earlier rounds are closed by then, so the
// controller can only pick the current one.
TEST_F(ScreensTest, CallbackPopupCallsBackOnceOnEachWayOfClosing) {
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        CallbackPopup& popup = Screens().ShowPopup<CallbackPopup>();
        int calls = 0;
        popup.Open([&calls] { ++calls; });
        engine::Button* area = popup.GetGameObject().Children()[0]->GetComponent<engine::Button>();
        if (way == 0) area->onClick.Raise();
        if (way == 1) popup.Close();
        if (way == 2) Screens().ClosePopup<CallbackPopup>();
        // One extra click after closing: if the button were still attached, calls would reach 2.
        area->onClick.Raise(); // detached by now
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(popup.IsShowed());
    }
}

// A popup whose parent is hidden and shown again while it is open must still close once per click.
TEST_F(ScreensTest, PopupEnabledAgainClosesAndCallsBackOncePerClick) {
    CallbackPopup& popup = Screens().ShowPopup<CallbackPopup>();
    int calls = 0;
    popup.Open([&calls] { ++calls; });
    // Switching the parent off and on disables and enables the popup without closing it, so its
    // button callbacks are detached and attached again. A missing detach would show as two
    // subscribers below.
    Child("Popups").GetGameObject().SetActive(false);
    Child("Popups").GetGameObject().SetActive(true);
    Frames(1);
    engine::Button* close = popup.GetGameObject().Children()[1]->GetComponent<engine::Button>();
    EXPECT_EQ(close->onClick.SubscriberCount(), 1);
    close->onClick.Raise();
    EXPECT_EQ(calls, 1);
}

// The second callback adds 100, so the count tells the outcomes apart: 1 means the first was kept,
// 100 that it was replaced, and 101 that both ran.
TEST_F(ScreensTest, ASecondCallbackForOneEventIsReportedAndTheFirstStays) {
    engine::LogCapture log;
    MenuScreen& menu = Screens().ShowScreen<MenuScreen>();
    menu.SubscribeAgain();
    menu.Play().onClick.Raise();
    EXPECT_EQ(menu.clicks, 1);
    EXPECT_EQ(menu.Play().onClick.SubscriberCount(), 1);
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(log.Entries().back().level, engine::LogLevel::Error);
}

// Only the bit of the UI layer may change. The mask is compared as a whole, so a switch that
// cleared or restored other layers would fail, and the second call must bring back the exact
// starting mask.
TEST_F(ScreensTest, SwitchUiVisibilityTogglesTheUiLayerOnTheCamera) {
    engine::Camera& camera = *Child("UiCamera").GetGameObject().GetComponent<engine::Camera>();
    const engine::LayerMask before = camera.cullingMask;
    const int uiLayer = engine::Layers::NameToLayer("UI");
    ASSERT_TRUE(camera.Draws(uiLayer));
    CanvasTools::Instance()->SwitchUiVisibility();
    EXPECT_FALSE(camera.Draws(uiLayer));
    EXPECT_EQ(camera.cullingMask, before & ~engine::Layers::MaskOf(uiLayer));
    Frames(1);
    CanvasTools::Instance()->SwitchUiVisibility();
    EXPECT_EQ(camera.cullingMask, before);
}

TEST_F(ScreensTest, CanvasToolsInstanceIsGoneWithItsObject) {
    ASSERT_NE(CanvasTools::Instance(), nullptr);
    world.Destroy(*root);
    Frames(1);
    EXPECT_EQ(CanvasTools::Instance(), nullptr);
    EXPECT_EQ(ScreenController::Instance(), nullptr);
}

// --- click-animation buttons ---

class ClickAnimationButtonTest : public ScreensTest {
protected:
    // The button is placed under the canvas and gets one frame before the test touches it. That
    // frame counts in the timing of the bounce test.
    engine::GameObject& Make(const char* path) {
        engine::GameObject& button = world.Instantiate(*store.LoadTemplate(path), &Child("Screens"));
        Frames(1);
        return button;
    }
    // Reads x alone as the measure of the whole scale.
    static float Scale(const engine::GameObject& o) { return o.GetTransform().LocalScale().x; }
    template <typename T>
    static void Down(engine::GameObject& o) {
        engine::PointerEventData data;
        o.GetComponent<T>()->OnPointerDown(data);
    }
    template <typename T>
    static void Up(engine::GameObject& o) {
        engine::PointerEventData data;
        o.GetComponent<T>()->OnPointerUp(data);
    }
    // Runs n frames and returns the smallest and largest scale seen.
    std::pair<float, float> Watch(const engine::GameObject& o, int n) {
        // The scale before the first frame counts too, so a result of {1, 1} means that the button
        // was at 1 at the start and after each frame.
        float lo = Scale(o), hi = Scale(o);
        for (int i = 0; i < n; ++i) {
            Frames(1);
            lo = std::min(lo, Scale(o));
            hi = std::max(hi, Scale(o));
        }
        return {lo, hi};
    }
};

using Quorvane::UI::Buttons::BounceClickAnimationButton;
using Quorvane::UI::Buttons::ClickAnimationButton;

// Press and release arrive with no frame between them. The release waits until the press has run
// to its last key, so 0.8 is still reached, and the scale then returns to 1 within the same 30
// frames.
TEST_F(ClickAnimationButtonTest, AShortTapRunsThePressToItsEndAndThenTheReleaseAtOnce) {
    engine::GameObject& button = Make("templates/ClickButton.json");
    Down<ClickAnimationButton>(button);
    Up<ClickAnimationButton>(button);
    const auto [lo, hi] = Watch(button, 30);
    EXPECT_FLOAT_EQ(lo, 0.8f);
    EXPECT_FLOAT_EQ(hi, 1.0f);
    EXPECT_FLOAT_EQ(Scale(button), 1.0f);
}

TEST_F(ClickAnimationButtonTest, HoldingKeepsTheLastKeyScaleUntilRelease) {
    engine::GameObject& button = Make("templates/ClickButton.json");
    Down<ClickAnimationButton>(button);
    Frames(30);
    EXPECT_FLOAT_EQ(Scale(button), 0.8f);
    Up<ClickAnimationButton>(button);
    Frames(30);
    EXPECT_FLOAT_EQ(Scale(button), 1.0f);
}

// The check covers the release as well: a release animation without a press before it would also
// move the scale.
TEST_F(ClickAnimationButtonTest, ANonInteractableButtonDoesNotAnimate) {
    engine::GameObject& button = Make("templates/ClickButton.json");
    button.GetComponent<engine::Button>()->interactable = false;
    Down<ClickAnimationButton>(button);
    EXPECT_EQ(Watch(button, 20), (std::pair{1.0f, 1.0f}));
    Up<ClickAnimationButton>(button);
    EXPECT_EQ(Watch(button, 20), (std::pair{1.0f, 1.0f}));
}

TEST_F(ClickAnimationButtonTest, PressingDuringTheReleaseResumesFromThePresentCurvePosition) {
    engine::GameObject& button = Make("templates/ClickButton.json");
    Down<ClickAnimationButton>(button);
    Frames(30);
    Up<ClickAnimationButton>(button);
    // Three frames must land inside the release animation. The two assertions below guard that;
    // with a much shorter curve the test would stop here instead of checking nothing.
    Frames(3); // part of the way back
    const float midway = Scale(button);
    ASSERT_GT(midway, 0.8f);
    ASSERT_LT(midway, 1.0f);
    Down<ClickAnimationButton>(button);
    EXPECT_LT(Scale(button), 1.0f) << "not restarted from the curve's start";
    // Restarting the press curve would jump the scale back to 1. The tolerance of 0.05 allows for
    // finding the matching position on another curve.
    EXPECT_NEAR(Scale(button), midway, 0.05f);
    Frames(30);
    EXPECT_FLOAT_EQ(Scale(button), 0.8f);
}

// Frames add up from creation: 1 in Make and 25 watched without a bounce, then 25 that hold a
// whole bounce, then 40 that reach the next one. The windows are fitted to the period and the
// bounce length in the template and must move with them.
TEST_F(ClickAnimationButtonTest, BounceRepeatsWhileIdleAndStopsWhilePressed) {
    engine::GameObject& button = Make("templates/BounceButton.json");
    EXPECT_EQ(Watch(button, 25), (std::pair{1.0f, 1.0f})) << "nothing before the first period";
    const auto [lo, hi] = Watch(button, 25);
    EXPECT_GT(hi, 1.1f);
    EXPECT_FLOAT_EQ(Scale(button), 1.0f);
    EXPECT_GT(Watch(button, 40).second, 1.1f) << "bounces again a period later";

    Frames(20); // past the bounce in progress
    Down<BounceClickAnimationButton>(button);
    // Ninety frames, 1.5 s, are longer than the gap between the two bounces seen above, so a
    // bounce that went on during the press would fall inside this window.
    const auto held = Watch(button, 90);
    EXPECT_LE(held.second, 1.0f) << "no bounce while held";
    EXPECT_FLOAT_EQ(Scale(button), 0.8f);
    Up<BounceClickAnimationButton>(button);
    Frames(20);
    EXPECT_FLOAT_EQ(Scale(button), 1.0f);
    EXPECT_GT(Watch(button, 40).second, 1.1f) << "bouncing again after the release";
}

} // namespace
