#include "UI/Controls/LevelProgress.h"

#include <algorithm>

#include "engine/core/World.h"

namespace Quorvane::UI::Controls {

namespace {
void SetActive(const engine::Ref<engine::GameObject>& object, bool value) {
    if (object) object->SetActive(value);
}

std::string Format(const std::string& format, int value) {
    const std::string number = std::to_string(value);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = format.find("{0}"); at != std::string::npos; at = format.find("{0}", from)) {
        out.append(format, from, at - from).append(number);
        from = at + 3;
    }
    return out.append(format, from);
}
} // namespace

void WaveItem::SetState(State state) {
    SetActive(completed, state == State::Completed);
    SetActive(blocked, state == State::Blocked);
    SetActive(current, state == State::Current);
}

std::vector<WaveItem*> LevelProgress::WaveItems() const {
    std::vector<WaveItem*> out;
    for (const auto& item : waveItems) out.push_back(item.Get());
    return out;
}

float LevelProgress::SpacingFor(int markers, int minWavesCount, int maxWavesCount) const {
    // A stage whose fewest and most waves are the same number has no range to blend across: it
    // takes the wide spacing up to that number and the narrow one beyond, instead of a NaN.
    const float t = maxWavesCount == minWavesCount
                        ? (markers > maxWavesCount ? 1.0f : 0.0f)
                        : std::clamp(static_cast<float>(markers - minWavesCount) /
                                         static_cast<float>(maxWavesCount - minWavesCount),
                                     0.0f, 1.0f);
    return maxWavesSpacing + t * (minWavesSpacing - maxWavesSpacing);
}

void LevelProgress::Setup(const Description& description, int currentLevel) {
    if (!created) {
        created = true;
        engine::Transform* parent = wavesContainer ? &wavesContainer->GetGameObject().GetTransform() : nullptr;
        for (int i = 0; i < description.LevelsInStage() && waveItemPrefab; ++i)
            waveItems.emplace_back(&GetWorld().Instantiate(*waveItemPrefab.Get(), parent));
    }
    const int n = static_cast<int>(waveItems.size());
    // A strip without markers has no current one (and the remainder by 0 is undefined).
    if (n > 0) {
        const int current = (currentLevel - 1) % n; // keeps the sign: a level below 1 blocks all
        for (int i = 0; i < n; ++i) {
            if (!waveItems[i]) continue;
            waveItems[i]->SetState(i < current    ? WaveItem::State::Completed
                                   : i == current ? WaveItem::State::Current
                                                  : WaveItem::State::Blocked);
        }
    }
    if (wavesContainer) wavesContainer->spacing = SpacingFor(n, description.MinWavesCount(), description.MaxWavesCount());
    if (levelNumber) levelNumber->SetText(Format(levelNumberFormat, currentLevel));
    if (currentStageImage) currentStageImage->SetSprite(description.CurrentStageIcon());
    if (nextStageImage) nextStageImage->SetSprite(description.NextStageIcon());
}

} // namespace Quorvane::UI::Controls
