// Requests and answers as the handlers see them: plain values, free of the socket library, so the
// same handlers run under the HTTP server, in tests and under the fuzzer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Server {

struct HttpRequest {
    std::string method;
    std::string path;  // decoded, without the query
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string remoteAddr;

    std::string Header(const std::string& lowerName) const;
};

// A file answered by streaming it from disk rather than from `body`.
struct FileSlice {
    std::string path;
    uint64_t offset = 0, length = 0;
};

struct HttpResponse {
    int status = 200;
    std::map<std::string, std::string> headers;
    std::string body;
    std::string contentType = "application/json";
    std::optional<FileSlice> file;
    std::string uid;  // who made the request, for the log line; never a token
};

HttpResponse Json(int status, const nlohmann::json& body);
HttpResponse Error(int status, const std::string& reason);  // {"error": reason}

}  // namespace Server
