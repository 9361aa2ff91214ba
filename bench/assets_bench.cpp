// One asset request of the local page server: the start page decompressed from its table entry.
// Goal: median at most 50 us per request (reported, never enforced).
#include <benchmark/benchmark.h>

#include "generated/start_page_assets.h"
#include "shell/assets.h"

namespace {

void BM_StartPageRequest(benchmark::State &state) {
  const shell::EmbeddedAssets assets = kovrem::generated::start_page_asset_table();
  for (auto _ : state) {
    auto response = shell::serve_local_request(assets, "/index.html");
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK(BM_StartPageRequest)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
