// The WMI connection, shaped like IWbemLocator / IWbemServices: connect to a namespace, then run
// WQL queries on it. Abstract so that tests can hand in a locator over fixture trees or one that
// fails on demand.
//
// - `Locator::connect_server` accepts the namespace "ROOT\CIMV2" (ASCII case ignored; a
//   "\\.\" machine prefix and "/" separators are allowed) and fails for every other namespace.
// - `Services::exec_query` runs one query; `language` must be "WQL". Its failures are those of
//   QueryEngine (query_engine.h).
// Both are safe to call from any thread at the same time.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/system_paths.h"
#include "platform/wmi/provider_set.h"
#include "platform/wmi/wmi_value.h"

namespace telvo::wmi {

class Services {
  public:
    virtual ~Services() = default;
    virtual Result<std::vector<Row>> exec_query(std::string_view language,
                                                std::string_view query) = 0;
};

class Locator {
  public:
    virtual ~Locator() = default;
    virtual Result<std::shared_ptr<Services>> connect_server(std::string_view name_space) = 0;
};

using LocatorPtr = std::shared_ptr<Locator>;

// True for the names of the one namespace this layer serves.
bool is_cimv2(std::string_view name_space);

// A locator whose ROOT\CIMV2 namespace is served by `providers`.
LocatorPtr make_provider_locator(ProviderSet providers);

// The machine's own classes, read under `paths` (linux_providers.cpp lists them).
LocatorPtr system_locator(const SystemPaths& paths = {});

}  // namespace telvo::wmi
