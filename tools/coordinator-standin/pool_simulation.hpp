#pragma once

#include <nlohmann/json.hpp>

namespace tarnwick::standin {

// The simulated pool as the observability paths report it, `seconds` after the coordinator
// started. The figures drift smoothly with time, so polling screens see them move; the
// summary, the city list and the job list at one moment agree with each other.

nlohmann::json fleet_summary(double seconds);  // FleetSummary
nlohmann::json fleet_geo(double seconds);      // list of FleetGeoEntry
nlohmann::json jobs_list(double seconds);      // JobsList

}  // namespace tarnwick::standin
