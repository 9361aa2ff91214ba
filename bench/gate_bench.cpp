// One command-gate decision: the start page calling a table key, the panel refused, an own command.

#include <benchmark/benchmark.h>

#include "shell/command_gate.h"
#include "src/lib/yetki_tablosu.h"

namespace {

// Built once on the first call and then shared by all three benchmarks, so later iterations time
// only the decision.
const shell::CommandGate &gate() {
  static const shell::CommandGate g(
      shell::GateSettings{"kovrem", {}, "3f9c2a77e1d04b5e8a6f0c1d2e3f4a5b", "ipc://localhost/"},
      *kovrem::yetki_otoritesi());
  return g;
}

void decide(benchmark::State &state, const char *uri, const char *origin) {
  // Built once, outside the timed loop. Its key string is the same as the one in the gate's
  // settings.
  const shell::IpcRequest request{
      "POST", uri, origin, "3f9c2a77e1d04b5e8a6f0c1d2e3f4a5b", "application/json", "{}", "main", "main"};
  // Each iteration times one decide call. DoNotOptimize keeps the result from being discarded.
  for (auto _ : state)
    benchmark::DoNotOptimize(gate().decide(request));
}

} // namespace

// The URI names a percent-encoded table key, and the origin is the start page's scheme.
BENCHMARK_CAPTURE(decide, table_key_from_start_page, "ipc://localhost/plugin%3Awindow%7Ctitle",
                  "kovrem://localhost")
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
// One of the application's own command names, asked for from the panel's https origin.
BENCHMARK_CAPTURE(decide, own_command_from_panel, "ipc://localhost/panel_adresi", "https://panel.kovrem.test")
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(decide, own_command_from_start_page, "ipc://localhost/panel_ulasilabilir",
                  "kovrem://localhost")
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
