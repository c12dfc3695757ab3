// Serves an App over HTTP until SIGTERM or SIGINT; the first line on standard output is
// "listening on http://HOST:PORT", then one log line per request on standard error.
#pragma once

#include "app.h"

namespace Server {

// Call first in main, before any thread starts, so only the serving loop sees the two signals.
void BlockStopSignals();
// Returns the exit code: 0 after a signal, 1 when the address cannot be bound.
int Serve(App& app);

}  // namespace Server
