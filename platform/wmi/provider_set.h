// The classes a query engine knows: an ordered list of class and association providers.
#pragma once

#include <memory>
#include <vector>

#include "platform/wmi/class_provider.h"

namespace telvo::wmi {

struct ProviderSet {
    std::vector<std::unique_ptr<ClassProvider>> classes;
    std::vector<std::unique_ptr<AssociationProvider>> associations;
};

}  // namespace telvo::wmi
