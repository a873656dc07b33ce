// The chapter-changed popup of the shipped canvas, opened the way the return to the hub opens it.
#include "Configuration/BattleConfig.h"
#include "Configuration/ChapterConfig.h"
#include "Configuration/GameConfig.h"
#include "HubFixture.h"
#include "UI/Popups/ChapterChangedPopup.h"
#include "engine/ui/Ui.h"

using namespace Quorvane;
using UI::Popups::ChapterChangedPopup;

namespace {

// Checks the popup in a started game, from opening through content to removal. One test hands it
// chapter configs directly and compares the picture shown; the other lets a scripted tap close it
// and counts frames until the object is gone.
class ChapterChangedPopupTest : public QuorvaneTest::HubFixture {};

TEST_F(ChapterChangedPopupTest, ShowsTheNewChaptersLargePicture) {
    StartGame();
    const auto& battle = game->Config().Battle();
    // No frames are run between passes, so each popup opens before the previous one's closing
    // animation has had frames to play.
    for (int chapter : {1, 2, 0}) {
        SCOPED_TRACE(chapter);
        ChapterChangedPopup& popup = Screens().ShowPopup<ChapterChangedPopup>();
        popup.Setup(battle.GetChapterConfig(chapter));
        EXPECT_EQ(popup.GetGameObject().Parent(), &Screens().PopupsRoot()->GetGameObject());
        EXPECT_TRUE(popup.IsShowed());
        ASSERT_NE(popup.ChapterImage(), nullptr);
        EXPECT_EQ(popup.ChapterImage()->sprite.path, battle.GetChapterConfig(chapter).ChapterLargeIcon().path);
        // Matching paths alone would also pass for a picture that never loaded.
        EXPECT_TRUE(popup.ChapterImage()->sprite) << "the picture is loaded";
        popup.Close();
    }
    // Every chapter has a picture of its own.
    EXPECT_NE(battle.GetChapterConfig(0).ChapterLargeIcon().path, battle.GetChapterConfig(1).ChapterLargeIcon().path);
    EXPECT_NE(battle.GetChapterConfig(1).ChapterLargeIcon().path, battle.GetChapterConfig(2).ChapterLargeIcon().path);
}

TEST_F(ChapterChangedPopupTest, ItsContinueButtonClosesItAndItIsGoneAfterTheClosingAnimation) {
    StartGame("20 tap Continue\n");
    ChapterChangedPopup& opened = Screens().ShowPopup<ChapterChangedPopup>();
    opened.Setup(game->Config().Battle().GetChapterConfig(1));
    // Tells whether the popup still exists; the plain reference would dangle once it is destroyed.
    const engine::Ref<ChapterChangedPopup> popup(&opened);
    Frames(17);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->IsShowed());
    Frames(2); // pressed, then released over the button
    // Closing clears the shown state at once, while the object lives on for its animation.
    EXPECT_FALSE(popup->IsShowed());
    Frames(30);
    EXPECT_FALSE(popup) << "destroyed once the closing animation has run";
}

} // namespace
