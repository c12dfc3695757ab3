// The advertising objects that live for the whole run.
#pragma once

class Object;

namespace Layout {
// Creates the advertising controller over the services' SDK: the test advertiser, whose pictures go
// on their own canvas above everything, none (--ads off), or a test's own.
// Does nothing when the controller already exists. It goes on `host` (the service object) when
// given, else on an object of its own.
void BuildAdvertising(Object* host = nullptr);
}  // namespace Layout
