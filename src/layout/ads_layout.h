// The advertising objects that live for the whole run.
#pragma once

namespace Layout {
// Creates the advertising controller over the services' SDK: the test advertiser, whose pictures go
// on their own canvas above everything, none (--ads off), or a test's own.
// Does nothing when the controller already exists.
void BuildAdvertising();
}  // namespace Layout
