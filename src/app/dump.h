// The state dump of the headless mode: one JSON object per `dump` line, assembled from what the
// game's units registered (platform/dumpregistry.h) and what the runtime itself knows.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/dumpregistry.h"

namespace Dump {
// time, the units' members in the order they registered, then panels, store, sounds and paused.
nlohmann::ordered_json State();
}  // namespace Dump
