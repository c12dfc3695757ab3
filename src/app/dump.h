// The state dump of the headless mode: one JSON object per `dump` line. Subsystems add members
// through the registry; none is ever renamed.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace Dump {
using Member = std::function<nlohmann::ordered_json()>;
// Adds (or replaces) a top-level member, written after the built-in ones in registration order.
void AddMember(const std::string& name, Member fn);
// Adds a panel to the "panels" member: true while it is shown.
void AddPanel(const std::string& name, std::function<bool()> shown);
nlohmann::ordered_json State();
}  // namespace Dump
