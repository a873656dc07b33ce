// Opened on the return to the hub after a battle that moved the player to a new chapter.
#pragma once

#include "UI/Common/BasePopup.h"

namespace Quorvane::Configuration {
class ChapterConfig;
}

namespace Quorvane::UI::Popups {

class ChapterChangedPopup : public Common::BasePopup {
public:
    // The new chapter's configuration; the popup shows its authored content.
    void Setup(const Configuration::ChapterConfig& chapterConfig);

    static void Describe(engine::TypeBuilder<ChapterChangedPopup>& t) {
        t.Name("ChapterChangedPopup").Base<Common::BasePopup>();
    }
};

} // namespace Quorvane::UI::Popups
