/*
 * Makes eight component types known to the engine so content can use them; each type brings its
 * own name and fields through its Describe function.
 */
#include "UI/Controls/ControlTypes.h"

#include "UI/Controls/FingerView.h"
#include "UI/Controls/LevelProgress.h"
#include "UI/Controls/MultilayerText.h"
#include "UI/Controls/ProgressBarSlider.h"
#include "UI/Controls/SaveRotation.h"
#include "UI/Controls/TelemetryView.h"
#include "UI/Controls/TimerView.h"

namespace Quorvane::UI::Controls {

void RegisterControlTypes() {
    // WaveItem is declared with LevelProgress, whose waveItemPrefab is a template of it.
    engine::RegisterType<WaveItem>();
    engine::RegisterType<LevelProgress>();
    engine::RegisterType<TelemetryView>();
    engine::RegisterType<TimerView>();
    engine::RegisterType<MultilayerText>();
    engine::RegisterType<ProgressBarSlider>();
    engine::RegisterType<SaveRotation>();
    engine::RegisterType<Gameplay::FingerView>();
}

} // namespace Quorvane::UI::Controls
