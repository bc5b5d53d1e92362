// Chosen storage adapters for unit tests: instance identifiers and 32-bit property values;
// every property read is recorded.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "varnook/src/device_setup.h"

namespace telvo::varnook::testing {

class FakeDeviceSetup final : public DeviceSetup {
  public:
    struct Device {
        std::string instance_id;
        std::map<std::uint32_t, std::uint32_t> properties;  // PCI property id -> value
        std::string class_guid = std::string(kScsiAdapterClass);
    };

    std::vector<Device> devices;
    bool fail = false;
    std::vector<std::pair<std::string, std::uint32_t>> property_reads;  // instance id, property

    std::unique_ptr<DeviceInfoSet> present_class_devices(std::string_view class_guid) override {
        if (fail) return nullptr;
        std::vector<const Device*> present;
        for (const Device& d : devices) {
            if (d.class_guid == class_guid) present.push_back(&d);
        }
        return std::make_unique<Set>(std::move(present), property_reads);
    }

  private:
    class Set final : public DeviceInfoSet {
      public:
        Set(std::vector<const Device*> present,
            std::vector<std::pair<std::string, std::uint32_t>>& reads)
            : present_(std::move(present)), reads_(reads) {}

        bool enum_device_info(std::uint32_t index) override { return index < present_.size(); }
        std::optional<std::string> device_instance_id(std::uint32_t index,
                                                      std::size_t capacity) override {
            const std::string& id = present_.at(index)->instance_id;
            if (id.size() + 1 > capacity) return std::nullopt;
            return id;
        }
        bool device_property(std::uint32_t index, const DevicePropertyKey& key,
                             std::span<std::uint8_t> buffer) override {
            const Device& d = *present_.at(index);
            reads_.emplace_back(d.instance_id, key.id);
            const auto it = d.properties.find(key.id);
            if (key.property_set != kPciDevicePropertySet || it == d.properties.end()) {
                return false;
            }
            for (std::size_t i = 0; i < 4; ++i) {
                buffer[i] = static_cast<std::uint8_t>(it->second >> (8 * i));
            }
            return true;
        }

      private:
        std::vector<const Device*> present_;
        std::vector<std::pair<std::string, std::uint32_t>>& reads_;
    };
};

}  // namespace telvo::varnook::testing
