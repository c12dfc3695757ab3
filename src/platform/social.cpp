/*
 * Answers the social calls in two ways. The server login turns each one into an HTTP request and
 * passes it to Call, which adds the kept token where needed, sends it and builds the SocialResult.
 * A successful Login stores the token in the secret file; Logout, or a 401 to an authorised
 * request, empties it, and LoggedIn only looks at whether one is there. The scripted login works
 * from its maps instead and hands its results to Answer, which defers them.
 */
#include "platform/social.h"

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/net/url.h"
#include "platform/secretfile.h"
#include "tumbloo_types/jsondepth.h"

namespace {
constexpr const char* kSocialToken = "social_token";

// An answer nested far deeper than any the network sends counts as not understood.
nlohmann::json ParseAnswer(const std::string& body) {
    return Json::ParseWithin(body, Json::kMaxAnswerDepth);
}

// Status 0 means no HTTP answer came, so the transport's own error is used. Otherwise the server's
// "error" string wins, and without one a 503 reads "HTTP 503".
std::string ErrorOf(const Net::Response& a) {
    if (!a.status) return a.error.empty() ? "no answer" : a.error;
    auto body = ParseAnswer(a.body);
    if (body.is_object() && body.contains("error") && body["error"].is_string()) return body["error"];
    return "HTTP " + std::to_string(a.status);
}

Net::Request JsonPost(const std::string& url, nlohmann::json body) {
    Net::Request r;
    r.method = "POST";
    r.url = url;
    r.headers["Content-Type"] = "application/json";
    r.body = body.dump();
    return r;
}

bool ReadUser(const std::string& text, SocialUser* user) {
    auto j = ParseAnswer(text);
    // The object check comes first because indexing an array by name throws. A missing field is
    // read as null and so fails is_string.
    if (!j.is_object() || !j["id"].is_string() || !j["name"].is_string()) return false;
    user->id = j["id"];
    user->name = j["name"];
    return true;
}
}  // namespace

ServerSocialLogin::ServerSocialLogin(Net::Client& http, std::string baseUrl, SecretFile& secrets)
    : http_(http), base_(std::move(baseUrl)), secrets_(secrets) {}

bool ServerSocialLogin::LoggedIn() const {
    return !secrets_.Get(kSocialToken).empty();
}

// `read` runs only for a successful answer and may set `ok` back to false. Without a token an
// authorised call sends nothing and runs `done` before returning; otherwise `done` runs from the
// client's callback, which uses `this`, so the object must outlive its requests.
void ServerSocialLogin::Call(Net::Request r, bool authorised,
                             std::function<void(const Net::Response&, SocialResult&)> read, Done done) {
    if (authorised) {
        std::string token = secrets_.Get(kSocialToken);
        if (token.empty()) {
            SocialResult out;
            out.error = "not logged in";
            done(out);
            return;
        }
        r.headers["Authorization"] = "Bearer " + token;
    }
    http_.Send(std::move(r),
               [this, authorised, read = std::move(read), done = std::move(done)](const Net::Response& a) {
                   SocialResult out;
                   if (a.ok()) {
                       out.ok = true;
                       read(a, out);
                   } else {
                       out.error = ErrorOf(a);
                       // For a request sent without a token, 401 or 429 counts as a refusal, while
                       // a 500 is only an error. With a token, a 401 is about the token instead
                       // and `denied` stays false.
                       out.denied = !authorised && (a.status == 401 || a.status == 429);
                       // A login the network no longer knows is over.
                       if (authorised && a.status == 401) secrets_.Set(kSocialToken, "");
                   }
                   done(out);
               });
}

void ServerSocialLogin::Login(const std::string& account, const std::string& password, Done done) {
    Call(
        JsonPost(base_ + "/social/login", {{"name", account}, {"password", password}}), false,
        [this](const Net::Response& a, SocialResult& out) {
            auto j = ParseAnswer(a.body);
            // Call has already set `ok`, so it is taken back here. The token is stored only once
            // the user was read too, so a half-understood answer leaves an earlier login as it
            // was.
            if (!j.is_object() || !j["token"].is_string() || !ReadUser(a.body, &out.user)) {
                out.ok = false;
                out.error = "the login answer is not understood";
                return;
            }
            secrets_.Set(kSocialToken, j["token"].get<std::string>());
            LogInfo("social: logged in as " + out.user.name);
        },
        std::move(done));
}

void ServerSocialLogin::Logout() {
    // Nothing is sent to the server; the login is only forgotten here.
    secrets_.Set(kSocialToken, "");
}

void ServerSocialLogin::Me(Done done) {
    Net::Request r;
    r.url = base_ + "/social/me";
    Call(
        std::move(r), true,
        [](const Net::Response& a, SocialResult& out) {
            if (!ReadUser(a.body, &out.user)) {
                out.ok = false;
                out.error = "the profile answer is not understood";
            }
        },
        std::move(done));
}

void ServerSocialLogin::Picture(const std::string& userId, Done done) {
    Net::Request r;
    // The player's own picture needs the token, as the path names nobody; another user's goes out
    // without it. Escaping keeps an id holding a slash within its one path segment.
    r.url = base_ + (userId.empty() ? "/social/me/picture"
                                    : "/social/" + Net::EscapePathSegment(userId) + "/picture");
    r.maxBytes = 1u << 20;
    Call(
        std::move(r), userId.empty(), [](const Net::Response& a, SocialResult& out) { out.bytes = a.body; },
        std::move(done));
}

void ServerSocialLogin::ShareLink(const std::string& link, Done done) {
    Call(
        JsonPost(base_ + "/social/share", {{"link", link}}), true,
        [](const Net::Response& a, SocialResult& out) {
            auto j = ParseAnswer(a.body);
            if (j.is_object() && j.contains("id"))
                out.postId = j["id"].is_string() ? j["id"].get<std::string>() : j["id"].dump();
        },
        std::move(done));
}

// ---- scripted ----

void ScriptedSocialLogin::Answer(SocialResult r, Done done) {
    // Being offline replaces whatever result the caller worked out, so the callers must not change
    // their state while offline.
    if (!Online()) r = SocialResult{false, "offline", false, {}, {}, {}};
    Later([r, done = std::move(done)] { done(r); });
}

void ScriptedSocialLogin::Login(const std::string& account, const std::string& password, Done done) {
    SocialResult r;
    auto it = accounts.find(account);
    if (it == accounts.end()) {
        r.error = "no account with that name";
    } else if (auto p = passwords.find(account); password != (p == passwords.end() ? "" : p->second)) {
        r.error = "wrong password";
        r.denied = true;
    } else if (Online()) {
        // `me_` changes at once, so LoggedIn is true before `done` has run. A failed or offline
        // attempt keeps the previous login.
        r.ok = true;
        r.user = it->second.user;
        me_ = account;
    }
    Answer(r, std::move(done));
}

void ScriptedSocialLogin::Me(Done done) {
    SocialResult r;
    if (auto it = accounts.find(me_); it != accounts.end()) {
        r.ok = true;
        r.user = it->second.user;
    } else {
        r.error = "not logged in";
    }
    Answer(r, std::move(done));
}

void ScriptedSocialLogin::Picture(const std::string& userId, Done done) {
    SocialResult r;
    r.error = "no picture";
    // Accounts are keyed by name but asked for by user id, hence the search. An account with an
    // empty picture is passed over and ends as "no picture".
    for (auto& [name, a] : accounts)
        if ((userId.empty() ? name == me_ : a.user.id == userId) && !a.picture.empty()) {
            r = SocialResult{true, "", false, a.user, a.picture, ""};
            break;
        }
    Answer(r, std::move(done));
}

void ScriptedSocialLogin::ShareLink(const std::string& link, Done done) {
    SocialResult r;
    if (me_.empty()) {
        r.error = "not logged in";
    } else if (Online()) {
        shared.push_back(link);
        r.ok = true;
        // The id is the count after adding: the first link gets "1", the second "2".
        r.postId = std::to_string(shared.size());
    }
    Answer(r, std::move(done));
}
