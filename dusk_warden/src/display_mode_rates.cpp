/*
 * Hertz arithmetic on presentation rates. It computes a rate's value, folds syncs per presentation
 * into the fraction, and picks the syncs per presentation that bring a vertical sync near 60 Hz
 * for dynamic refresh.
 */
#include "dusk_warden/src/display_mode_rates.h"

#include <cmath>
#include <cstdint>

namespace telvo {

double rate_hz(const PresentationRate& rate) {
    const display::Rational& r = rate.vertical_sync_rate;
    if (r.denominator == 0) return 0.0;
    return static_cast<double>(r.numerator) / static_cast<double>(r.denominator);
}

PresentationRate normalize_rate(PresentationRate rate) {
    int32_t v = rate.vertical_syncs_per_presentation;
    if (v >= 2) {
        uint32_t syncs = static_cast<uint32_t>(v);
        display::Rational& r = rate.vertical_sync_rate;
        // With 3 syncs, a denominator of 1431655765 or more would overflow when multiplied, so
        // 100/1431655765 becomes 33/1431655765 instead.
        if (r.denominator >= UINT32_MAX / syncs)
            r.numerator /= syncs;
        else
            r.denominator *= syncs;
    }
    rate.vertical_syncs_per_presentation = 1;
    return rate;
}

PresentationRate dynamic_presentation_rate(PresentationRate rate, bool interlaced, double floor) {
    const double d = rate_hz(rate);
    const PresentationRate t = rate;
    if (interlaced) return t;
    // Below about 119 Hz there is no 60 Hz class to offer. 119 Hz still passes, since round(59.5)
    // is 60.
    if (std::round(d / 2) < 60) return t;
    // d is finite, not negative and below 2^32, so the conversion is defined.
    const auto n = static_cast<uint32_t>(d / 60);
    const PresentationRate sixty_class{{60 * n, 1}, static_cast<int32_t>(n)};
    if (n != 1 && d == 60.0 * n && floor <= 60) return sixty_class;
    // One more sync is tried before n itself. 119 Hz gives n 1 and q 59.5, so two syncs. 144 Hz
    // gives q 48 and then 72, so it falls to the 120 Hz class.
    double q = d / (n + 1.0);
    if (std::round(q) == 60 && floor <= q)
        return {t.vertical_sync_rate, static_cast<int32_t>(n + 1)};
    if (n == 1) return t;
    q = d / n;
    if (std::round(q) == 60 && floor <= q) return {t.vertical_sync_rate, static_cast<int32_t>(n)};
    return sixty_class;
}

}  // namespace telvo
