/*
 * Puts a query engine behind the Locator and Services interfaces. ProviderLocator takes ownership
 * of a ProviderSet and builds one const QueryEngine from it. Each successful connect_server
 * returns a new EngineServices that shares that engine through a shared_ptr. exec_query checks the
 * language and forwards the text to QueryEngine::run, and is_cimv2 normalizes namespace names for
 * the connection check.
 */
#include "platform/wmi/locator.h"

#include <string>
#include <utility>

#include "platform/wmi/query_engine.h"

namespace telvo::wmi {

namespace {

class EngineServices final : public Services {
  public:
    explicit EngineServices(std::shared_ptr<const QueryEngine> engine)
        : engine_(std::move(engine)) {}

    Result<std::vector<Row>> exec_query(std::string_view language,
                                        std::string_view query) override {
        // Compared with iequals, as the namespace is, so "wql" passes too.
        if (!iequals(language, "WQL"))
            return Error{"Invalid query language: " + std::string(language)};
        return engine_->run(query);
    }

  private:
    std::shared_ptr<const QueryEngine> engine_;
};

class ProviderLocator final : public Locator {
  public:
    explicit ProviderLocator(ProviderSet providers)
        : engine_(std::make_shared<const QueryEngine>(std::move(providers))) {}

    Result<std::shared_ptr<Services>> connect_server(std::string_view name_space) override {
        if (!is_cimv2(name_space)) return Error{"Invalid namespace: " + std::string(name_space)};
        // Each connection gets its own EngineServices, but all of them share the one engine built
        // when the locator was made.
        return std::shared_ptr<Services>(std::make_shared<EngineServices>(engine_));
    }

  private:
    std::shared_ptr<const QueryEngine> engine_;
};

}  // namespace

bool is_cimv2(std::string_view name_space) {
    // Works on a copy so that "/" can become "\": "root/cimv2" turns into "root\cimv2" before the
    // comparison.
    std::string normal(name_space);
    for (char& c : normal) {
        if (c == '/') c = '\\';
    }
    std::string_view rest = normal;
    // Only the local-machine prefix "\\.\" is dropped. "\\host\ROOT\CIMV2" keeps its prefix and
    // fails the comparison.
    if (rest.starts_with("\\\\.\\")) rest.remove_prefix(4);
    return iequals(rest, "ROOT\\CIMV2");
}

LocatorPtr make_provider_locator(ProviderSet providers) {
    return std::make_shared<ProviderLocator>(std::move(providers));
}

}  // namespace telvo::wmi
