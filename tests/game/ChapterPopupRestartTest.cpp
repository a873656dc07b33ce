// A game closed during the delay after a chapter's last wave keeps the win; the next start shows
// the new chapter's popup that the closed game never reached.
#include <gtest/gtest.h>

#include "HubFixture.h"
#include "Model/Prefs.h"
#include "UI/Popups/ChapterChangedPopup.h"

namespace {

class ChapterPopupRestartTest : public QuorvaneTest::HubFixture {
protected:
    int ChapterPopups() const {
        int n = 0;
        for (auto* popup : Screens().CurrentPopups()) n += dynamic_cast<Quorvane::UI::Popups::ChapterChangedPopup*>(popup) ? 1 : 0;
        return n;
    }
};

const std::string kSecondChapterStart = R"({"battle":{"ChapterLevel":1,"WaveLevel":0,"EnemiesInputDamageMultiplier":1}})";

TEST_F(ChapterPopupRestartTest, TheNextStartShowsThePopupOfAChapterWonJustBeforeTheGameClosed) {
    StoreSave(kSecondChapterStart);
    QuorvaneTest::WriteText(dir / "prefs" / Quorvane::Model::Prefs::ChapterChangedKey, "1");
    StartGame();
    EXPECT_EQ(ChapterPopups(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs" / Quorvane::Model::Prefs::ChapterChangedKey));

    // Shown once: the start after that is a plain one.
    game.reset();
    StartGame();
    EXPECT_EQ(ChapterPopups(), 0);
}

} // namespace
