/*
 * Runs HTTP requests on a worker thread and hands the answers back on the frame thread. Send()
 * gives a request an id, keeps its callback on the frame side and queues a Transfer; the worker
 * starts it on the curl multi handle, collects headers and body through two curl callbacks and
 * puts the Response in `finished`. Poll() takes those answers and finds the callbacks by id. The
 * mutex guards the state both threads touch, and the worker has to be woken after a change to it,
 * or it may sleep on.
 */
#include "platform/net/curlclient.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Net {
namespace {

// libcurl is opened, not linked: with the TLS and Kerberos libraries it brings, it is 25 libraries
// and 6.5 ms before main, ahead of a window's first frame.
struct CurlApi {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_cleanup) multi_cleanup;
};

// The library's functions, or null with `error` saying why: opened once per process and name, and
// kept open.
const CurlApi* LoadCurl(const std::string& library, std::string* error) {
    // The outcome for one library name, good or bad. A failure is kept like a success, so a later
    // call with the same name returns the same reason without trying again.
    struct Loaded {
        CurlApi api{};
        std::string why;  // empty when loaded
    };
    static std::mutex mutex;
    // A std::map does not move its entries, so the pointer returned to `api` stays valid when
    // another name is added.
    static std::map<std::string, Loaded> libraries;
    std::lock_guard lock(mutex);
    auto [it, fresh] = libraries.try_emplace(library);
    Loaded& l = it->second;
    if (fresh) {
        void* lib = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* e = dlerror();
            l.why = "cannot load " + library + ": " + (e ? e : "unknown error");
        }
        auto get = [&](auto& fn, const char* name) {
            // Once a reason is set the remaining look-ups do nothing: `lib` may be null by then,
            // and the first missing name is the one reported.
            if (!l.why.empty()) return;
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            if (!fn) l.why = library + " has no " + name;
        };
        CurlApi& api = l.api;
        get(api.global_init, "curl_global_init");
        get(api.easy_init, "curl_easy_init");
        get(api.easy_setopt, "curl_easy_setopt");
        get(api.easy_getinfo, "curl_easy_getinfo");
        get(api.easy_cleanup, "curl_easy_cleanup");
        get(api.easy_strerror, "curl_easy_strerror");
        get(api.slist_append, "curl_slist_append");
        get(api.slist_free_all, "curl_slist_free_all");
        get(api.multi_init, "curl_multi_init");
        get(api.multi_add_handle, "curl_multi_add_handle");
        get(api.multi_remove_handle, "curl_multi_remove_handle");
        get(api.multi_perform, "curl_multi_perform");
        get(api.multi_info_read, "curl_multi_info_read");
        get(api.multi_poll, "curl_multi_poll");
        get(api.multi_wakeup, "curl_multi_wakeup");
        get(api.multi_cleanup, "curl_multi_cleanup");
        if (l.why.empty() && api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            l.why = library + " did not start";
    }
    if (!l.why.empty()) {
        if (error) *error = l.why;
        return nullptr;
    }
    return &l.api;
}

// One request on its way. curl holds raw pointers to this object and to the body inside `request`,
// so it must stay at one address until Release(); that is why a unique_ptr owns it while it moves
// from queue to map.
struct Transfer {
    uint64_t id = 0;
    Request request;
    Response response;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    bool tooBig = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // The limit is tested before appending: with maxBytes 10 and 8 bytes held, a chunk of 2 fits
    // and a chunk of 3 (11 > 10) ends the transfer.
    if (t->response.body.size() + n > t->request.maxBytes) {
        t->tooBig = true;
        return 0;  // makes curl stop with a write error
    }
    t->response.body.append(data, n);
    return n;
}

// curl calls this once per header line. Each path returns the full byte count, since another value
// would abort the transfer. A line `Content-Type: text/html` is stored as content-type with the
// value text/html; a repeated name keeps its last value.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string line(data, n);
    // A redirect or a 100 Continue starts a new header block: keep only the last one.
    if (line.rfind("HTTP/", 0) == 0) {
        t->response.headers.clear();
        return n;
    }
    auto colon = line.find(':');
    if (colon == std::string::npos) return n;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    auto begin = line.find_first_not_of(" \t", colon + 1);
    auto end = line.find_last_not_of(" \t\r\n");
    // For `X-Empty:` plus the line end, `begin` lands on the carriage return at 8 and `end` on the
    // colon at 7, so end < begin gives an empty value.
    t->response.headers[name] =
        begin == std::string::npos || end < begin ? "" : line.substr(begin, end - begin + 1);
    return n;
}

Response Unanswered(std::string why) {
    Response r;
    r.error = std::move(why);
    return r;
}

}  // namespace

struct CurlClient::Impl {
    // Frame thread only.
    std::unordered_map<uint64_t, Callback> pending;
    std::vector<std::pair<uint64_t, Response>> local;  // answered without the network (offline)
    uint64_t nextId = 1;
    bool online = true;

    // Shared with the worker, under `mutex`.
    std::mutex mutex;
    std::condition_variable answered;
    std::deque<std::unique_ptr<Transfer>> queued;
    std::vector<std::pair<uint64_t, Response>> finished;
    uint64_t cancelUpTo = 0;  // transfers with this id or lower are dropped (gone offline)
    bool stopping = false;

    std::string library;  // opened as the client is made, or by the worker once a held one starts
    bool held = false;    // under `mutex`: not opened before Start()
    bool opened = false;  // under `mutex`, with `failure` when it could not
    std::string failure;
    std::condition_variable work;  // wakes the worker before it has a multi handle to wake
    const CurlApi* api = nullptr;  // set with `multi`
    CURLM* multi = nullptr;        // set once, under `mutex`, by Open(); freed by the destructor
    std::thread worker;

    // Tells the worker there is something to do (from any thread but the worker).
    void Wake() {
        CURLM* m = nullptr;
        {
            // `api` is written in the same locked step as `multi`, so a non-null copy here means
            // `api` can be read below. Callers must have released the mutex, which is not
            // recursive.
            std::lock_guard lock(mutex);
            m = multi;
        }
        if (m)
            api->multi_wakeup(m);
        else
            work.notify_all();
    }

    void Start(Transfer& t) {
        t.easy = api->easy_init();
        const Request& q = t.request;
        api->easy_setopt(t.easy, CURLOPT_URL, q.url.c_str());
        api->easy_setopt(t.easy, CURLOPT_PRIVATE, &t);
        api->easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
        api->easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR, "http,https");
        api->easy_setopt(t.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        api->easy_setopt(t.easy, CURLOPT_FOLLOWLOCATION, 1L);
        api->easy_setopt(t.easy, CURLOPT_MAXREDIRS, 5L);
        // curl takes 0 as no time limit, so the value is kept at 1 ms or more: 2.5 s gives 2500, 0
        // or a negative number gives 1.
        api->easy_setopt(t.easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(std::max(0.001, q.timeoutSeconds) * 1000));
        api->easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, OnBody);
        api->easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
        api->easy_setopt(t.easy, CURLOPT_HEADERFUNCTION, OnHeader);
        api->easy_setopt(t.easy, CURLOPT_HEADERDATA, &t);
        if (q.method == "GET") {
            api->easy_setopt(t.easy, CURLOPT_HTTPGET, 1L);
        } else if (q.method == "HEAD") {
            api->easy_setopt(t.easy, CURLOPT_NOBODY, 1L);
        } else {
            api->easy_setopt(t.easy, CURLOPT_CUSTOMREQUEST, q.method.c_str());
        }
        if (!q.body.empty() || (q.method != "GET" && q.method != "HEAD")) {
            // curl does not copy the body: it reads from `request` while sending. The explicit
            // size lets the body hold zero bytes, and a POST with an empty body still goes out
            // with length 0.
            api->easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(q.body.size()));
            api->easy_setopt(t.easy, CURLOPT_POSTFIELDS, q.body.data());
        }
        t.headers = api->slist_append(t.headers, "Expect:");  // no 100-continue round trip
        for (const auto& [name, value] : q.headers)
            t.headers = api->slist_append(t.headers, (name + ": " + value).c_str());
        api->easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.headers);
        api->multi_add_handle(multi, t.easy);
    }

    // The order matters: the easy handle leaves the multi handle before it is freed, and the
    // header list goes last because the easy handle refers to it. The Transfer itself is freed by
    // its owner.
    void Release(Transfer& t) {
        api->multi_remove_handle(multi, t.easy);
        api->easy_cleanup(t.easy);
        api->slist_free_all(t.headers);
    }

    // Opens the library and a multi handle; without them `failure` says why.
    void Open() {
        // Loading runs without `mutex`, so a slow load does not stall Send() or Poll(); the lock
        // is taken just to publish the four results together.
        std::string why;
        const CurlApi* loaded = LoadCurl(library, &why);
        CURLM* m = loaded ? loaded->multi_init() : nullptr;
        if (loaded && !m) why = "curl_multi_init failed";
        std::lock_guard lock(mutex);
        api = loaded;
        multi = m;
        failure = why;
        opened = true;
    }

    // A held client opens the library once started, at its first request; without it every request
    // is answered with the reason.
    bool Load() {
        std::unique_lock lock(mutex);
        work.wait(lock, [&] { return stopping || opened || (!held && !queued.empty()); });
        if (stopping) return false;
        if (!opened) {
            lock.unlock();
            Open();
            lock.lock();
        }
        if (multi) return true;
        while (!stopping) {
            for (auto& t : queued)
                if (t->id > cancelUpTo) finished.emplace_back(t->id, Unanswered(failure));
            queued.clear();
            answered.notify_all();
            work.wait(lock, [&] { return stopping || !queued.empty(); });
        }
        return false;
    }

    void Run() {
        if (!Load()) return;
        std::unordered_map<uint64_t, std::unique_ptr<Transfer>> active;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                // Lets go of transfers cancelled by going offline. If ids 1 to 5 were sent,
                // cancelUpTo is 5, and a request sent later gets 6 or more and stays.
                for (auto it = active.begin(); it != active.end();) {
                    if (it->first > cancelUpTo) {
                        ++it;
                        continue;
                    }
                    Release(*it->second);
                    it = active.erase(it);
                }
                std::erase_if(queued, [&](const auto& t) { return t->id <= cancelUpTo; });
                while (!queued.empty()) {
                    auto t = std::move(queued.front());
                    queued.pop_front();
                    Start(*t);
                    uint64_t id = t->id;
                    active.emplace(id, std::move(t));
                }
            }
            int running = 0;
            api->multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = api->multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                api->easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
                Response r = std::move(t->response);
                // CURLE_OK means that an answer arrived, not that it was a good one: a 404 comes
                // through here with its status and body.
                if (msg->data.result == CURLE_OK) {
                    long status = 0;
                    api->easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
                    r.status = static_cast<int>(status);
                } else {
                    r.status = 0;
                    r.body.clear();
                    r.error = t->tooBig
                                  ? "answer longer than " + std::to_string(t->request.maxBytes) + " bytes"
                                  : api->easy_strerror(msg->data.result);
                }
                // The id is copied first, because erase() frees `t`; `msg` is not usable either
                // once Release() has taken the handle off.
                uint64_t id = t->id;
                Release(*t);
                active.erase(id);
                std::lock_guard lock(mutex);
                finished.emplace_back(id, std::move(r));
                answered.notify_all();
            }
            // Sleeps until there is socket activity or a wakeup, for at most one second. curl
            // remembers a wakeup sent before this call, so a request queued since the locked block
            // is not left waiting.
            api->multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& [id, t] : active)
            Release(*t);
    }
};

CurlClient::CurlClient(std::string library, bool held) : impl_(std::make_unique<Impl>()) {
    impl_->library = std::move(library);
    impl_->held = held;
    // Not held, it is ready before the first request, as a linked library would be: answers come
    // as soon after a request as ever (headless runs and tests).
    if (!held) impl_->Open();
    impl_->worker = std::thread([this] { impl_->Run(); });
}

void CurlClient::Start() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->held = false;
    }
    impl_->work.notify_all();
}

// The flag is set under the lock, then the worker is woken and joined; the multi handle is freed
// after that, when the worker has released its transfers and no longer uses it.
CurlClient::~CurlClient() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->Wake();
    impl_->worker.join();
    if (impl_->multi) impl_->api->multi_cleanup(impl_->multi);
}

// The callback is stored before the request can reach the worker, and does not run from inside
// Send(): an offline answer too waits in `local` for the next Poll().
void CurlClient::Send(Request request, Callback done) {
    uint64_t id = impl_->nextId++;
    impl_->pending.emplace(id, std::move(done));
    if (!impl_->online) {
        impl_->local.emplace_back(id, Unanswered("offline"));
        return;
    }
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->request = std::move(request);
    {
        std::lock_guard lock(impl_->mutex);
        impl_->queued.push_back(std::move(t));
    }
    impl_->Wake();
}

void CurlClient::Poll() {
    // Answers are moved out first and the callbacks run without the lock, so a callback may call
    // Send(); an offline answer this adds to `local` is left for the next Poll().
    std::vector<std::pair<uint64_t, Response>> ready;
    ready.swap(impl_->local);
    {
        std::lock_guard lock(impl_->mutex);
        for (auto& f : impl_->finished)
            ready.push_back(std::move(f));
        impl_->finished.clear();
    }
    for (auto& [id, response] : ready) {
        auto it = impl_->pending.find(id);
        if (it == impl_->pending.end()) continue;  // already answered as offline
        // Removed from `pending` before the call, since the callback may insert there and
        // InFlight() should no longer count it.
        Callback done = std::move(it->second);
        impl_->pending.erase(it);
        if (done) done(response);
    }
}

size_t CurlClient::InFlight() const {
    return impl_->pending.size();
}

void CurlClient::SetOnline(bool online) {
    if (impl_->online == online) return;
    impl_->online = online;
    if (online) return;
    // Everything not yet answered answers as unreachable; the worker drops its transfers.
    std::vector<uint64_t> ids;
    for (const auto& [id, done] : impl_->pending)
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());  // in the order they were sent
    for (uint64_t id : ids)
        if (std::none_of(impl_->local.begin(), impl_->local.end(),
                         [id](const auto& l) { return l.first == id; }))
            impl_->local.emplace_back(id, Unanswered("offline"));
    {
        std::lock_guard lock(impl_->mutex);
        // Covers each id handed out so far; answers not yet polled are dropped in favour of the
        // offline ones above.
        impl_->cancelUpTo = impl_->nextId - 1;
        impl_->finished.clear();
    }
    impl_->Wake();
}

bool CurlClient::Online() const {
    return impl_->online;
}

// Looks at `local` first, as the worker does not signal for those. The answers stay where they are
// for Poll(), so this can be called again without losing one.
bool CurlClient::WaitForAnswer(std::chrono::milliseconds timeout) {
    if (!impl_->local.empty()) return true;
    std::unique_lock lock(impl_->mutex);
    return impl_->answered.wait_for(lock, timeout, [&] { return !impl_->finished.empty(); });
}

}  // namespace Net
