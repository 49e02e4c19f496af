// What a tick of the logger pays to keep systemd informed: its status line
// composed and compared, and a message only when something changed or the
// watchdog is due. Without NOTIFY_SOCKET (started by hand), and with a
// manager's socket that receives every message.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <string>

#include "notify_socket.h"
#include "service_manager.h"
#include "service_status.h"
#include "temporary_folder.h"

namespace {

const ServiceState STATE{true, "/var/lib/pegelblick/2026-12-16.csv", false, "broker.lab:1883", true};

// A tick whose status is as before: nothing to send.
void BM_TickWithoutChange(benchmark::State& state, bool underManager) {
    TemporaryFolder folder("service-notify-bench");
    NotifySocket manager(folder.path() + "/notify");
    if (underManager)
        setenv("NOTIFY_SOCKET", (folder.path() + "/notify").c_str(), 1);
    else
        unsetenv("NOTIFY_SOCKET");
    ServiceManager service;
    for (auto _ : state) service.tickDone(serviceStatus(STATE));
    unsetenv("NOTIFY_SOCKET");
}
BENCHMARK_CAPTURE(BM_TickWithoutChange, by_hand, false);
BENCHMARK_CAPTURE(BM_TickWithoutChange, under_systemd, true);

// A tick whose status changed: one datagram to the manager (received here too).
void BM_TickWithAChangedStatus(benchmark::State& state) {
    TemporaryFolder folder("service-notify-bench");
    NotifySocket manager(folder.path() + "/notify");
    setenv("NOTIFY_SOCKET", (folder.path() + "/notify").c_str(), 1);
    ServiceManager service;
    ServiceState changing = STATE;
    for (auto _ : state) {
        changing.boardPresent = !changing.boardPresent;
        service.tickDone(serviceStatus(changing));
        benchmark::DoNotOptimize(manager.receive(0));
    }
    unsetenv("NOTIFY_SOCKET");
}
BENCHMARK(BM_TickWithAChangedStatus);

}  // namespace

BENCHMARK_MAIN();
