// The shape of the master mix, the one place that says it: the software mix and the sound card's
// both end in it, so a loud moment sounds the same in a window and in --audio-out.
//
// Overlapping sounds sum past full scale (a kill is a hit, a death, a coin and a swing at once), and
// a hard clip there crackles. Below the knee nothing changes, not one bit: every clip alone (made at
// 0.7 of full scale) stays exactly as it was made. Above it the mix bends smoothly (the slope is 1 at
// the knee and falls to 0) toward a ceiling that it never reaches, so no sum, however large, lands
// on full scale.
#pragma once

#include <cmath>

namespace engine::audio_detail {

// In full-scale units (1 = full scale): -2.5 dBFS and -0.26 dBFS.
inline constexpr float kMixKnee = 0.75f;
inline constexpr float kMixCeiling = 0.97f;

// x in full-scale units; the result lies strictly inside (-kMixCeiling, kMixCeiling).
inline float ShapeMix(float x) {
    const float size = std::fabs(x);
    if (!(size > kMixKnee)) return x;
    constexpr float room = kMixCeiling - kMixKnee;
    return std::copysign(kMixKnee + room * std::tanh((size - kMixKnee) / room), x);
}

} // namespace engine::audio_detail
