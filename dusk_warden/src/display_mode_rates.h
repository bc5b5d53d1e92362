// The rates of one display mode or path, and the arithmetic on presentation rates that the
// listing and the rate change share.
#pragma once

#include "platform/display/display_types.h"

namespace telvo {

using display::PresentationRate;

struct DisplayModeRates {
    PresentationRate presentation;
    // The rate at which the display is actually driven.
    PresentationRate physical;
    // The 60 Hz class rate for dynamic refresh; all zero in the record of a path.
    PresentationRate dynamic;
    // In the record of a path: the presentation rate is not the physical one.
    bool differs = false;
    friend bool operator==(const DisplayModeRates&, const DisplayModeRates&) = default;
};

// Numerator / denominator in hertz; 0 for a zero denominator. Syncs per presentation do not
// count. Rates compare equal exactly when these doubles do.
double rate_hz(const PresentationRate& rate);

// Folds the syncs per presentation into the fraction and sets them to 1. When multiplying the
// denominator could overflow, the numerator is divided instead (remainder dropped).
PresentationRate normalize_rate(PresentationRate rate);

// The 60 Hz class rate that dynamic refresh runs a mode of `rate` at: the same vertical sync
// with as many syncs per presentation as bring it near 60 Hz, provided the display's lowest
// variable rate `floor` allows it. `rate` is normalised.
PresentationRate dynamic_presentation_rate(PresentationRate rate, bool interlaced, double floor);

}  // namespace telvo
