// The service objects that live for the whole run: the service object (with the advertising and
// community controllers on it) and cross-promotion; and their dump members `opened`, `shared` and
// `remote`. The social login is a part of the leaderboard object.
#pragma once

namespace Layout {
// Does nothing for the objects that already exist.
void BuildServices();
}  // namespace Layout
