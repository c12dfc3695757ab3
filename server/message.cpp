/*
 * Looks up request headers and builds JSON answers, with Error going through Json.
 */
#include "message.h"

namespace Server {

std::string HttpRequest::Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

HttpResponse Json(int status, const nlohmann::json& body) {
    HttpResponse r;
    r.status = status;
    // Invalid UTF-8 in a string comes out as U+FFFD; dump's default handler would throw instead.
    r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return r;
}

HttpResponse Error(int status, const std::string& reason) {
    return Json(status, {{"error", reason}});
}

}  // namespace Server
