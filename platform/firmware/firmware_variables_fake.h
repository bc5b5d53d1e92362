// In-memory firmware variables for unit tests: variables are set up directly, every write is
// recorded, and writes can be made to fail.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/firmware/firmware_variables.h"

namespace telvo::firmware {

class FakeFirmwareVariables final : public FirmwareVariables {
  public:
    struct Variable {
        std::uint32_t attributes = kDefaultAttributes;
        std::vector<std::uint8_t> data;
    };
    struct Write {
        std::string name;
        std::string guid;
        std::vector<std::uint8_t> data;
    };

    void put(std::string_view name, std::string_view guid, std::vector<std::uint8_t> data,
             std::uint32_t attributes = kDefaultAttributes);
    // The variable, or nullptr when it does not exist.
    const Variable* find(std::string_view name, std::string_view guid) const;

    std::size_t get_variable(std::string_view name, std::string_view guid,
                             std::span<std::uint8_t> buffer) override;
    Status set_variable(std::string_view name, std::string_view guid,
                        std::span<const std::uint8_t> data) override;

    // Every set_variable call, failed ones included, in order.
    const std::vector<Write>& writes() const { return writes_; }
    std::size_t reads() const { return reads_; }
    void fail_writes(bool fail) { fail_writes_ = fail; }

  private:
    static std::string key(std::string_view name, std::string_view guid);

    std::map<std::string, Variable> variables_;
    std::vector<Write> writes_;
    std::size_t reads_ = 0;
    bool fail_writes_ = false;
};

}  // namespace telvo::firmware
