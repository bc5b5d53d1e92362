/*
 * Keeps variables in a map keyed by name and GUID, and counts every read. Each write is recorded
 * before its outcome is decided, so tests can check both the calls made and the stored state.
 * Reads return 0 for missing, empty or oversized data, and a refused write leaves the stored
 * variable as it was.
 */
#include "platform/firmware/firmware_variables_fake.h"

#include <algorithm>

namespace telvo::firmware {

std::string FakeFirmwareVariables::key(std::string_view name, std::string_view guid) {
    std::string k(name);
    // The newline separator keeps ("ab", "c") and ("a", "bc") on different keys.
    k += '\n';
    k += guid;
    return k;
}

void FakeFirmwareVariables::put(std::string_view name, std::string_view guid,
                                std::vector<std::uint8_t> data, std::uint32_t attributes) {
    variables_[key(name, guid)] = Variable{attributes, std::move(data)};
}

const FakeFirmwareVariables::Variable* FakeFirmwareVariables::find(std::string_view name,
                                                                   std::string_view guid) const {
    const auto it = variables_.find(key(name, guid));
    return it == variables_.end() ? nullptr : &it->second;
}

std::size_t FakeFirmwareVariables::get_variable(std::string_view name, std::string_view guid,
                                                std::span<std::uint8_t> buffer) {
    // Counted before the lookup, so reads that return 0 count too.
    ++reads_;
    const Variable* v = find(name, guid);
    if (v == nullptr || v->data.empty() || v->data.size() > buffer.size()) return 0;
    std::copy(v->data.begin(), v->data.end(), buffer.begin());
    return v->data.size();
}

Status FakeFirmwareVariables::set_variable(std::string_view name, std::string_view guid,
                                           std::span<const std::uint8_t> data) {
    // Recorded before either refusal, which is why writes() lists failed calls.
    writes_.push_back(Write{std::string(name), std::string(guid), {data.begin(), data.end()}});
    if (fail_writes_) return Error{"write refused"};
    if (data.empty()) return Error{"refusing to write an empty firmware variable"};
    // operator[] creates a missing variable with kDefaultAttributes; only the data is assigned, so
    // an existing variable keeps its attributes.
    auto& v = variables_[key(name, guid)];
    v.data.assign(data.begin(), data.end());
    return Status::success();
}

}  // namespace telvo::firmware
