// What the headless `dump` line prints, filled by the game's units as they are built: each adds its
// own members (and its panels to "panels"), so the dump knows no game class. Members are written
// in the order they were first added; a name added again replaces its function in place. None is
// ever renamed.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace Dump {
using Member = std::function<nlohmann::ordered_json()>;
void AddMember(const std::string& name, Member fn);
// Adds a panel to the "panels" member: true while it is shown.
void AddPanel(const std::string& name, std::function<bool()> shown);
const std::vector<std::pair<std::string, Member>>& Members();
const std::vector<std::pair<std::string, std::function<bool()>>>& Panels();
}  // namespace Dump
