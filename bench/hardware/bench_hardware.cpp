// Costs of the hardware libraries' work over fixture trees: the firmware-variable read and
// rewrite on files laid out as efivarfs lays them out, and the storage-link probe over a machine
// with three drives and a PCI tree of 40 functions (six WQL association queries, each reading
// /sys/block and the PCI tree, plus the adapter enumeration).
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "platform/firmware/firmware_variables.h"
#include "platform/firmware/token_privileges.h"
#include "platform/wmi/locator.h"
#include "platform/wmi/testing/storage_tree.h"
#include "tests/fixtures/fixture_tree.h"
#include "varnook/src/device_setup.h"
#include "varnook/src/high_speed_ssd.h"
#include "varnook/src/uefi_variable_access.h"

namespace {

using telvo::SystemPaths;
using telvo::testing::FixtureTree;

void efivars(const FixtureTree& tree) {
    std::string content = std::string("\x07\0\0\0", 4) + std::string(100, '\x5a');
    tree.write("firmware/efi/efivars/OemMagicVariable-9f33f85c-13ca-4fd1-9c4a-96217722c593",
               content);
}

// The privilege step passes, so the figures are those of the file work.
class Granted final : public telvo::firmware::TokenPrivileges {
  public:
    std::uint32_t open_process_token() override { return 0; }
    std::uint32_t lookup_privilege_value(std::string_view) override { return 0; }
    std::uint32_t adjust_token_privileges(std::span<const std::string_view>) override { return 0; }
};

void BM_ReadUefi(benchmark::State& state) {
    FixtureTree tree;
    efivars(tree);
    auto variables = telvo::firmware::make_system_firmware_variables(SystemPaths{tree.root()});
    Granted token;
    std::array<std::uint8_t, 512> shared{};
    std::FILE* out = std::tmpfile();
    telvo::varnook::UefiVariableAccess access(*variables, token, shared, out);
    for (auto _ : state) benchmark::DoNotOptimize(access.read_uefi());
    std::fclose(out);
}
BENCHMARK(BM_ReadUefi);

void BM_WriteUefi(benchmark::State& state) {
    FixtureTree tree;
    efivars(tree);
    auto variables = telvo::firmware::make_system_firmware_variables(SystemPaths{tree.root()});
    Granted token;
    std::array<std::uint8_t, 512> shared{};
    std::FILE* out = std::tmpfile();
    telvo::varnook::UefiVariableAccess access(*variables, token, shared, out);
    const std::array<std::uint8_t, 8> data{1, 2, 3, 4, 5, 6, 7, 8};
    for (auto _ : state) access.write_uefi(10, 17, data.data());
    std::fclose(out);
}
BENCHMARK(BM_WriteUefi);

void BM_IsHighSpeedSSD(benchmark::State& state) {
    FixtureTree tree;
    telvo::wmi::testing::StorageTree storage(tree);
    for (int i = 0; i < 37; ++i) {
        char address[16];
        std::snprintf(address, sizeof address, "0000:80:%02x.0", i + 1);
        storage.pci(std::string("pci0000:80/") + address, {.cls = "0x060400"});
    }
    const auto ahci = storage.pci("pci0000:00/0000:00:17.0", {.cls = "0x010601"});
    storage.disk("sda", ahci + "/ata1/host0/target0:0:0/0:0:0:0", "SATA SSD");
    storage.disk("sdb", ahci + "/ata2/host1/target1:0:0/1:0:0:0", "SATA HDD");
    const auto nvme = storage.pci("pci0000:00/0000:00:1d.0/0000:3d:00.0", {.cls = "0x010802"});
    storage.link(nvme, "8.0 GT/s PCIe", "4", "8.0 GT/s PCIe", "4");
    storage.disk("nvme0n1", nvme + "/nvme/nvme0", "NVMe SSD");
    const SystemPaths paths{tree.root()};
    auto locator = telvo::wmi::system_locator(paths);
    auto setup = telvo::varnook::make_system_device_setup(paths);
    std::FILE* out = std::tmpfile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(telvo::varnook::IsHighSpeedSSD(*locator, *setup, out));
    }
    std::fclose(out);
}
BENCHMARK(BM_IsHighSpeedSSD)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
