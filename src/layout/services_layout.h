// The service objects that live for the whole run: the service object (with the advertising and
// community controllers on it), cross-promotion and social login; and their dump members
// `opened`, `shared` and `remote`.
#pragma once

namespace Layout {
// Does nothing for the objects that already exist.
void BuildServices();
}  // namespace Layout
