#include "httpserver.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace Server {
namespace {

thread_local bool handled = false;  // the request went through App::Handle and was logged there

void LogLine(const std::string& remote, const std::string& method, const std::string& path, int status,
             size_t bytes, double ms, const std::string& uid, const std::string& note) {
    // The path only: no query, no headers, so no token ever reaches the log.
    std::string safePath;
    for (unsigned char c : path.substr(0, 200))
        safePath += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    std::fprintf(stderr, "%s %s %s %d %zu %.1fms%s%s%s%s\n", remote.c_str(), method.c_str(), safePath.c_str(),
                 status, bytes, ms, uid.empty() ? "" : " uid=", uid.c_str(), note.empty() ? "" : " ",
                 note.c_str());
}

HttpRequest FromHttplib(const httplib::Request& req, std::string body) {
    HttpRequest r;
    r.method = req.method;
    r.path = req.path;
    for (const auto& [k, v] : req.params)
        r.query.emplace(k, v);
    for (const auto& [k, v] : req.headers) {
        std::string name = k;
        for (auto& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        r.headers[name] = v;
    }
    r.body = std::move(body);
    r.remoteAddr = req.remote_addr;
    return r;
}

// Connections the accept loop has handed over that no worker has begun yet: the library's stop()
// closes those unanswered, so a stop waits until every one of them has started.
class CountingPool : public httplib::TaskQueue {
  public:
    CountingPool(size_t threads, std::atomic<int>& notStarted) : pool_(threads), notStarted_(notStarted) {}
    void enqueue(std::function<void()> fn) override {
        ++notStarted_;
        pool_.enqueue([this, fn = std::move(fn)] {
            --notStarted_;
            fn();
        });
    }
    void shutdown() override { pool_.shutdown(); }

  private:
    httplib::ThreadPool pool_;
    std::atomic<int>& notStarted_;
};

}  // namespace

void BlockStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int Serve(App& app) {
    const Options& options = app.options();
    httplib::Server server;
    int threads = options.threads;
    std::atomic<int> notStarted = 0;  // outlives the pool, which the library deletes in listen
    server.new_task_queue = [threads, &notStarted] { return new CountingPool(threads, notStarted); };
    server.set_payload_max_length(kMaxBody);
    server.set_read_timeout(options.clientTimeoutSeconds, 0);
    server.set_write_timeout(options.clientTimeoutSeconds, 0);
    server.set_keep_alive_timeout(2);
    server.set_tcp_nodelay(true);  // headers and body go out as separate writes
    // The library closes a connection after 5 requests by default: a new handshake and a new worker
    // for every few requests of a busy client.
    server.set_keep_alive_max_count(1000);
    int listening = -1;
    server.set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });

    auto respond = [&app](const httplib::Request& req, httplib::Response& res, std::string body) {
        auto start = std::chrono::steady_clock::now();
        // Ranges are answered by the /files route itself; the library must not cut the body again.
        const_cast<httplib::Request&>(req).ranges.clear();
        HttpResponse answer = app.Handle(FromHttplib(req, std::move(body)));
        std::string note;
        if (auto it = answer.headers.find("X-Log"); it != answer.headers.end()) {
            note = it->second;
            answer.headers.erase(it);
        }
        res.status = answer.status;
        for (const auto& [k, v] : answer.headers)
            res.set_header(k, v);
        size_t bytes = answer.body.size();
        if (answer.file) {
            FileSlice slice = *answer.file;
            bytes = slice.length;
            auto in = std::make_shared<std::ifstream>(slice.path, std::ios::binary);
            in->seekg(static_cast<std::streamoff>(slice.offset));
            res.set_content_provider(slice.length, answer.contentType,
                                     [in, slice](size_t offset, size_t length, httplib::DataSink& sink) {
                                         char buffer[64 * 1024];
                                         in->seekg(static_cast<std::streamoff>(slice.offset + offset));
                                         size_t n = std::min(length, sizeof buffer);
                                         in->read(buffer, static_cast<std::streamsize>(n));
                                         if (in->gcount() <= 0)
                                             return false;  // the file shrank: drop the connection
                                         sink.write(buffer, static_cast<size_t>(in->gcount()));
                                         return true;
                                     });
        } else {
            res.set_content(answer.body, answer.contentType);
        }
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        LogLine(req.remote_addr, req.method, req.path, answer.status, bytes, ms, answer.uid, note);
        handled = true;
    };
    auto handler = [&respond](const httplib::Request& req, httplib::Response& res) { respond(req, res, ""); };
    // The library's own limit holds only for a body with a Content-Length: a chunked or compressed
    // one it would hold whole in memory. Read here, what comes past the limit is read and dropped
    // (so the connection stays in step for its next request), and the request is answered 413.
    auto reading = [&respond](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) {
        std::string body;
        // Parts of a form are not told apart: every route takes the body as it came.
        const_cast<httplib::Request&>(req).headers.erase("Content-Type");
        bool read = reader([&body](const char* data, size_t length) {
            body.append(data, std::min(length, kMaxBody + 1 - body.size()));
            return true;
        });
        if (!read) {
            if (res.status != 413) return;   // unreadable: the library answers 400
            body.assign(kMaxBody + 1, ' ');  // a Content-Length over the limit, skipped by the library
        }
        respond(req, res, std::move(body));
    };
    const std::string any = R"(/.*)";
    server.Get(any, handler);
    server.Post(any, reading);
    server.Put(any, reading);
    server.Delete(any, reading);
    server.Patch(any, reading);
    server.Options(any, handler);
    // Requests the library refused itself (too large, unreadable) still get their log line.
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        if (!handled) LogLine(req.remote_addr, req.method, req.path, res.status, res.body.size(), 0, "", "");
        handled = false;
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content(Error(res.status, "bad request").body, "application/json");
    });

    std::string host = options.listen, port = "8787";
    if (auto colon = options.listen.rfind(':'); colon != std::string::npos) {
        host = options.listen.substr(0, colon);
        port = options.listen.substr(colon + 1);
    }
    std::string bindHost = host.size() > 1 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
    int bound = -1;
    try {
        int wanted = std::stoi(port);
        if (wanted < 0 || wanted > 65535) throw std::out_of_range("port");
        bound = wanted == 0 ? server.bind_to_any_port(bindHost)
                            : (server.bind_to_port(bindHost, wanted) ? wanted : -1);
    } catch (const std::exception&) {
        std::fprintf(stderr, "tumbloo-server: --listen takes HOST:PORT, not '%s'\n", options.listen.c_str());
        return 2;
    }
    if (bound <= 0) {
        std::fprintf(stderr, "tumbloo-server: cannot listen on %s\n", options.listen.c_str());
        return 1;
    }
    // The library listens with a backlog of 5; with more clients connecting at once the rest wait
    // for a retransmission (a second) or fail.
    if (listening >= 0) ::listen(listening, SOMAXCONN);
    std::printf("listening on http://%s:%d\n", host.c_str(), bound);
    std::fflush(stdout);

    std::atomic<bool> loopDone = false, signalled = false;
    std::thread signals([&] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGINT);
        int sig = 0;
        sigwait(&set, &sig);
        if (loopDone) return;
        signalled = true;
        // stop() only takes effect once the loop runs; it may not have started yet.
        while (!server.is_running() && !loopDone)
            std::this_thread::yield();
        // Requests already accepted are in flight: let each one reach its worker (bounded, so a
        // flood cannot hold the exit), and give the last one a moment to begin reading.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (notStarted > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        server.stop();
    });
    bool ok = server.listen_after_bind();
    loopDone = true;
    if (!signalled) kill(getpid(), SIGTERM);  // wakes the signal thread; the signal stays blocked here
    signals.join();
    std::fprintf(stderr, "tumbloo-server: stopped\n");
    return ok ? 0 : 1;
}

}  // namespace Server
