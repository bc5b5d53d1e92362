// Any byte string as WQL: parsing and evaluating never crash, hang or leak, and a text that
// parses also runs (or fails as a value) against a small set of classes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/wmi/query_engine.h"
#include "platform/wmi/wql_parser.h"

namespace {

using namespace telvo::wmi;

// A class provider that serves the same five-property schema and the same two rows under whatever
// name it is given, keyed by DeviceID. The second row sets only DeviceID and Size, so queries meet
// absent values as well as every declared type.
class Fixed final : public ClassProvider {
  public:
    explicit Fixed(std::string name) : name_(std::move(name)) {}
    std::string_view class_name() const override { return name_; }
    const std::vector<PropertyDecl>& properties() const override {
        // A function-local static, built once and shared by both instances.
        static const std::vector<PropertyDecl> decls{{"DeviceID", CimType::String},
                                                     {"PNPClass", CimType::String},
                                                     {"BatteryStatus", CimType::UInt16},
                                                     {"Size", CimType::UInt32},
                                                     {"NetEnabled", CimType::Boolean}};
        return decls;
    }
    std::string_view key_property() const override { return "DeviceID"; }
    telvo::Result<std::vector<Row>> instances() const override {
        return std::vector<Row>{
            Row{{"DeviceID", std::string("A")},
                {"PNPClass", std::string("Firmware")},
                {"BatteryStatus", std::uint16_t{2}},
                {"NetEnabled", true}},
            Row{{"DeviceID", std::string("\\\\.\\PhysicalDrive0")}, {"Size", std::uint32_t{7}}},
        };
    }

  private:
    std::string name_;
};

// One association whose two ends, "A" and the drive key, are keys of rows the two Fixed providers
// return, so association queries have a link that resolves.
class Links final : public AssociationProvider {
  public:
    std::string_view class_name() const override { return "Win32_SCSIControllerDevice"; }
    telvo::Result<std::vector<Association>> links() const override {
        return std::vector<Association>{
            {{"Win32_PnPEntity", "A"}, {"Win32_DiskDrive", "\\\\.\\PhysicalDrive0"}}};
    }
};

// Built on the first input and kept for the whole run, so every input queries the same providers.
// The ProviderSet owns them and is moved into the engine.
const QueryEngine& engine() {
    static const QueryEngine e = [] {
        ProviderSet set;
        set.classes.push_back(std::make_unique<Fixed>("Win32_PnPEntity"));
        set.classes.push_back(std::make_unique<Fixed>("Win32_DiskDrive"));
        set.associations.push_back(std::make_unique<Links>());
        return QueryEngine(std::move(set));
    }();
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Only texts that parse reach the engine. run takes the raw text, and its result, error or
    // not, is dropped.
    if (parse_wql(text).ok()) (void)engine().run(text);
    return 0;
}
