/*
 * Obtains the geolocation document by HTTP or from preset fields and passes it, unparsed, to the
 * caller's callback in a GeoResult.
 */
#include "platform/geolocation.h"

void ServerGeolocation::Locate(Done done) {
    Net::Request r;
    r.url = url_;
    r.maxBytes = 64u << 10;  // a few tags; anything longer is not this service
    r.timeoutSeconds = 10;
    http_.Send(std::move(r), [done = std::move(done)](const Net::Response& a) {
        GeoResult out;
        if (a.ok()) {
            out.ok = true;
            out.body = a.body;
        } else {
            // A status takes precedence over the error text: 404 gives "HTTP 404", while 0 with no
            // text gives "no answer".
            out.error = a.status          ? "HTTP " + std::to_string(a.status)
                        : a.error.empty() ? "no answer"
                                          : a.error;
        }
        done(out);
    });
}

void ScriptedGeolocation::Locate(Done done) {
    ++asked;
    GeoResult out;
    if (!Online()) {
        out.error = "offline";
    } else if (!failWith.empty()) {
        out.error = failWith;
    } else {
        out.ok = true;
        out.body = body;
    }
    Later([done = std::move(done), out] { done(out); });
}
