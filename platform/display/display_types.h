// Plain values shared by the display-core model and the display configuration: rational rates,
// adapter identifiers and the few enumeration values the callers use.
#pragma once

#include <cstdint>

namespace telvo::display {

// A frequency as an exact fraction in hertz. A zero denominator means "unknown".
struct Rational {
    uint32_t numerator = 0;
    uint32_t denominator = 0;
    friend bool operator==(const Rational&, const Rational&) = default;
};

// A vertical sync rate and how many vertical syncs make one presented frame.
struct PresentationRate {
    Rational vertical_sync_rate;
    int32_t vertical_syncs_per_presentation = 0;
    friend bool operator==(const PresentationRate&, const PresentationRate&) = default;
};

// Locally unique adapter identifier.
struct Luid {
    uint32_t low_part = 0;
    int32_t high_part = 0;
    friend bool operator==(const Luid&, const Luid&) = default;
};

struct SizeInt32 {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const SizeInt32&, const SizeInt32&) = default;
};

// How a monitor is attached.
enum ConnectionKind : int32_t {
    kConnectionInternal = 0,
    kConnectionWired = 1,
    kConnectionWireless = 2,
    kConnectionVirtual = 3,
};

// Options of the manager; only the virtual-refresh-rate awareness is used.
enum DisplayManagerOptions : uint32_t {
    kManagerOptionsNone = 0,
    kManagerOptionsEnforceSourceOwnership = 1,
    kManagerOptionsVirtualRefreshRateAware = 2,
};

enum DisplayModeQueryOptions : uint32_t {
    kModeQueryNone = 0,
    kModeQueryOnlyPreferredResolution = 1,
};

// Property key under which paths and modes hold the lowest rate the display can run variably
// (a boxed PresentationRate).
inline constexpr const char* kMinVariableRateProperty = "{d2db8e11-6861-4d69-912c-eee5590e1980}";

}  // namespace telvo::display
