#include "service_status.h"

#include "value_text.h"

std::string serviceStatus(const ServiceState& state) {
    // The board's words are the ones the journal and the window show.
    std::string status = state.boardPresent ? STATUS_BOARD_FOUND : STATUS_BOARD_NOT_FOUND;
    status += (state.rowsWaiting ? " | rows (waiting): " : " | rows: ") + state.rowsTarget;
    if (!state.broker.empty())
        status +=
            std::string(" | MQTT: ") + (state.brokerConnected ? "connected to " : "not connected to ") + state.broker;
    return status;
}
