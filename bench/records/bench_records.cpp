// Costs of the update-server client's pieces: version parsing and rules, body decoding, the
// strict record reader, and a whole fetch against the in-process test server on loopback.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "telvo/src/utils/srv_info.h"
#include "telvo/src/utils/update_client.h"
#include "telvo/src/utils/utf8_text.h"
#include "telvo/src/utils/version_rules.h"
#include "tests/update_server/update_server.h"

namespace {

// The decode, read and fetch benchmarks all use this one record. Its nested notes hold non-ASCII
// text, an array and a null, so the reader must walk more than flat string fields.
const std::string kRecord =
    R"({"ap_version":"1.02.3.5","ap_path":"/APup/02/Brindlehub_1.02.3.5.zip",)"
    R"("notes":{"zh":"修复了若干问题","items":[1,2,3,{"a":null}]},)"
    R"("ap_checksum":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"})";

void BM_ParseBhuVersion(benchmark::State& state) {
    // The input is shaped like a line of registry query output, with padding around the value.
    const std::string text = "AppVersion    REG_SZ    1.02.123.4\r\n";
    for (auto _ : state) benchmark::DoNotOptimize(telvo::parse_bhu_version(text));
}
BENCHMARK(BM_ParseBhuVersion);

void BM_UpdateRules(benchmark::State& state) {
    for (auto _ : state) {
        // Each iteration times both rules, each given a pair whose second version is the newer
        // one.
        benchmark::DoNotOptimize(telvo::bhu_update_available("1.02.3.4", "1.02.3.5"));
        benchmark::DoNotOptimize(telvo::uefi_update_available("N.1.07ABC05", "N.1.07ABC06"));
    }
}
BENCHMARK(BM_UpdateRules);

void BM_DecodeBody(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(telvo::text_from_utf8_lossy(kRecord));
    // Reports throughput as iterations multiplied by the record's byte size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecord.size()));
}
BENCHMARK(BM_DecodeBody);

void BM_ReadRecord(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(telvo::read_bhu_srv_info(kRecord));
}
BENCHMARK(BM_ReadRecord);

void BM_FetchOverLoopback(benchmark::State& state) {
    const auto root = std::filesystem::temp_directory_path() /
                      ("telvo_bench_records_" + std::to_string(::getpid()));
    // The record file sits under APup/02, and the same "02" is passed to fetch_bhu_info.
    std::filesystem::create_directories(root / "APup" / "02");
    std::ofstream(root / "APup" / "02" / "APUpdate.json") << kRecord;
    auto server = telvo::testing::UpdateServer::start({.root = root});
    if (!server) {
        // If the server cannot start, the benchmark is skipped with the server's error message.
        state.SkipWithError(server.error().message.c_str());
        return;
    }
    const std::string address = telvo::server_address("127.0.0.1", (*server)->port());
    for (auto _ : state) {
        auto record = telvo::fetch_bhu_info("02", address);
        if (!record) state.SkipWithError(record.error().message.c_str());
        benchmark::DoNotOptimize(record);
    }
    // Releases the server before the folder it serves is removed.
    server->reset();
    std::filesystem::remove_all(root);
}
// Measures wall time, because much of each fetch is spent waiting on the loopback socket rather
// than on this thread's CPU.
BENCHMARK(BM_FetchOverLoopback)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
