// Opened on the return to the hub after a battle that moved the player to a new chapter: the new
// chapter's large picture under the popup's authored title.
#pragma once

#include "UI/Common/BasePopup.h"
#include "engine/ui/Ui.h"

namespace Quorvane::Configuration {
class ChapterConfig;
}

namespace Quorvane::UI::Popups {

class ChapterChangedPopup : public Common::BasePopup {
public:
    // Shows the new chapter's large icon.
    void Setup(const Configuration::ChapterConfig& chapterConfig);

    engine::Image* ChapterImage() const { return chapterImage.Get(); }

    static void Describe(engine::TypeBuilder<ChapterChangedPopup>& t) {
        t.Name("ChapterChangedPopup").Base<Common::BasePopup>().Field("chapterImage", &ChapterChangedPopup::chapterImage);
    }

private:
    engine::Ref<engine::Image> chapterImage;
};

} // namespace Quorvane::UI::Popups
