// The advertising objects that live for the whole run.
#pragma once

namespace Layout {
// Creates the advertising controller and, unless the game runs with --ads off (or a test has put
// its own SDK in), the test advertiser whose pictures go on their own canvas above everything.
// Does nothing when the controller already exists.
void BuildAdvertising();
}  // namespace Layout
