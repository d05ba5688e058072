#pragma once

#include "tarnwick/standin/listen_address.hpp"

namespace tarnwick::standin {

// Serves the coordinator paths the app uses, and the geolocation lookup, until the process
// ends. Announces the bound address on standard output. Returns only when the address cannot
// be bound: the exit code.
int run_coordinator(const ListenAddress& address);

}  // namespace tarnwick::standin
