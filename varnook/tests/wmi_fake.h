// A WMI connection for unit tests: canned rows per query text, every query recorded, and
// connection or query failures on demand.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/wmi/locator.h"

namespace telvo::varnook::testing {

class FakeServices final : public wmi::Services {
  public:
    std::map<std::string, std::vector<wmi::Row>> answers;  // query text -> rows
    std::vector<std::string> queries;

    Result<std::vector<wmi::Row>> exec_query(std::string_view language,
                                             std::string_view query) override {
        queries.emplace_back(query);
        if (language != "WQL") return Error{"Invalid query language"};
        const auto it = answers.find(std::string(query));
        if (it == answers.end()) return Error{"Not found"};
        return it->second;
    }
};

class FakeLocator final : public wmi::Locator {
  public:
    std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>();
    bool fail = false;
    std::vector<std::string> namespaces;

    Result<std::shared_ptr<wmi::Services>> connect_server(std::string_view name_space) override {
        namespaces.emplace_back(name_space);
        if (fail) return Error{"Access denied"};
        return std::shared_ptr<wmi::Services>(services);
    }
};

}  // namespace telvo::varnook::testing
