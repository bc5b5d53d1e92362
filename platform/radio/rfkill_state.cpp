/*
 * Reads the soft-block flag: exactly "1" or "0", with at most one trailing newline removed;
 * anything else gives nullopt.
 */
#include "platform/radio/rfkill_state.h"

namespace telvo::radio {

std::optional<bool> parse_soft_blocked(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (text == "1") return true;
    if (text == "0") return false;
    return std::nullopt;
}

}  // namespace telvo::radio
