// Runs WQL text against a ProviderSet.
//
// Failures, as WMI reports them (the message names the kind):
// - "Invalid query: ..." for text outside the subset, or a property the class does not declare;
// - "Invalid class: <name>" for a class that no provider serves;
// - "Not found: ..." for an ASSOCIATORS OF source that does not exist;
// - a provider's own error when reading the machine fails.
// SELECT rows carry the selected properties in the order written (all declared ones for `*`);
// ASSOCIATORS OF rows carry every declared property of the associated instance.
// String comparisons ignore ASCII letter case; a comparison with null is false.
//
// Thread safety: run() may be called from many threads at once.
#pragma once

#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/wmi/provider_set.h"
#include "platform/wmi/wmi_value.h"

namespace telvo::wmi {

class QueryEngine {
  public:
    explicit QueryEngine(ProviderSet providers) : providers_(std::move(providers)) {}

    Result<std::vector<Row>> run(std::string_view wql) const;

  private:
    ProviderSet providers_;
};

}  // namespace telvo::wmi
