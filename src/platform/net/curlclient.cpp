#include "platform/net/curlclient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Net {
namespace {

std::once_flag curlGlobal;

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
    if (t->response.body.size() + n > t->request.maxBytes) {
        t->tooBig = true;
        return 0;  // makes curl stop with a write error
    }
    t->response.body.append(data, n);
    return n;
}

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

    CURLM* multi = nullptr;
    std::thread worker;

    void Start(Transfer& t) {
        t.easy = curl_easy_init();
        const Request& q = t.request;
        curl_easy_setopt(t.easy, CURLOPT_URL, q.url.c_str());
        curl_easy_setopt(t.easy, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(t.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(t.easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(t.easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(std::max(0.001, q.timeoutSeconds) * 1000));
        curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(t.easy, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(t.easy, CURLOPT_HEADERDATA, &t);
        if (q.method == "GET") {
            curl_easy_setopt(t.easy, CURLOPT_HTTPGET, 1L);
        } else if (q.method == "HEAD") {
            curl_easy_setopt(t.easy, CURLOPT_NOBODY, 1L);
        } else {
            curl_easy_setopt(t.easy, CURLOPT_CUSTOMREQUEST, q.method.c_str());
        }
        if (!q.body.empty() || (q.method != "GET" && q.method != "HEAD")) {
            curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(q.body.size()));
            curl_easy_setopt(t.easy, CURLOPT_POSTFIELDS, q.body.data());
        }
        t.headers = curl_slist_append(t.headers, "Expect:");  // no 100-continue round trip
        for (const auto& [name, value] : q.headers)
            t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
        curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.headers);
        curl_multi_add_handle(multi, t.easy);
    }

    static void Release(CURLM* multi, Transfer& t) {
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        curl_slist_free_all(t.headers);
    }

    void Run() {
        std::unordered_map<uint64_t, std::unique_ptr<Transfer>> active;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                for (auto it = active.begin(); it != active.end();) {
                    if (it->first > cancelUpTo) {
                        ++it;
                        continue;
                    }
                    Release(multi, *it->second);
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
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
                Response r = std::move(t->response);
                if (msg->data.result == CURLE_OK) {
                    long status = 0;
                    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
                    r.status = static_cast<int>(status);
                } else {
                    r.status = 0;
                    r.body.clear();
                    r.error = t->tooBig
                                  ? "answer longer than " + std::to_string(t->request.maxBytes) + " bytes"
                                  : curl_easy_strerror(msg->data.result);
                }
                uint64_t id = t->id;
                Release(multi, *t);
                active.erase(id);
                std::lock_guard lock(mutex);
                finished.emplace_back(id, std::move(r));
                answered.notify_all();
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& [id, t] : active)
            Release(multi, *t);
    }
};

CurlClient::CurlClient() : impl_(std::make_unique<Impl>()) {
    std::call_once(curlGlobal, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl_->multi = curl_multi_init();
    impl_->worker = std::thread([this] { impl_->Run(); });
}

CurlClient::~CurlClient() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    curl_multi_wakeup(impl_->multi);
    impl_->worker.join();
    curl_multi_cleanup(impl_->multi);
}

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
    curl_multi_wakeup(impl_->multi);
}

void CurlClient::Poll() {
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
        impl_->cancelUpTo = impl_->nextId - 1;
        impl_->finished.clear();
    }
    curl_multi_wakeup(impl_->multi);
}

bool CurlClient::Online() const {
    return impl_->online;
}

bool CurlClient::WaitForAnswer(std::chrono::milliseconds timeout) {
    if (!impl_->local.empty()) return true;
    std::unique_lock lock(impl_->mutex);
    return impl_->answered.wait_for(lock, timeout, [&] { return !impl_->finished.empty(); });
}

}  // namespace Net
