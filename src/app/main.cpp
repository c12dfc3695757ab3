// The game executable: a window played with the mouse, or the headless script mode.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/autoplay.h"
#include "app/cli.h"
#include "app/replayview.h"
#include "app/script.h"
#include "app/session.h"
#include "layout/layout.h"
#include "layout/sounds.h"
#include "platform/files.h"
#include "platform/localservices.h"
#include "platform/log.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_clipboard.h"
#include "platform/sdl/sdl_haptics.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_window.h"
#include "services/bridgecontroller.h"

namespace {
using SteadyClock = std::chrono::steady_clock;

double MsSince(SteadyClock::time_point started) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count();
}

// A start-up figure the benchmarks read: flushed at once, a timer may be waiting on it.
void PrintStartup(const char* frame, SteadyClock::time_point started) {
    std::cout << "first " << frame << " after " << MsSince(started) << " ms" << std::endl;
}

// A headless run stopped by Ctrl+C, SIGTERM or a closed terminal ends as a finished one does (its
// last saves written, its temporary folder removed) instead of where the signal found it. The
// signals wait, blocked in every thread, for one thread of their own; a second one ends the run at once.
void StopOnSignals() {
    static sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // before any thread starts, so all inherit it
    std::thread([] {
        for (;;) {
            int s = 0;
            if (sigwait(&set, &s) != 0) continue;
            if (Session::stopSignal.exchange(s) != 0) _exit(128 + s);
        }
    }).detach();
}

int RunHeadless(const CommandLine& cl, SteadyClock::time_point started, Services& services) {
    SessionOptions so;
    so.services = &services;
    so.dataDir = cl.dataDir;
    so.seed = cl.seedGiven ? cl.seed : 1;
    uint32_t so_seed = so.seed;
    so.headless = true;
    so.recordReplays = true;
    so.screenW = cl.windowW;
    so.screenH = cl.windowH;
    so.fpsOverlay = cl.fpsOverlay;
    Session session(std::move(so));

    std::vector<ScriptLine> lines;
    ScriptError err;
    if (!cl.script.empty()) {
        auto text = Files::ReadAll(cl.script);
        if (!text) {
            std::cerr << "tumbloo: cannot read script '" << cl.script << "'\n";
            return 2;
        }
        if (!ParseScript(*text, &lines, &err)) {
            std::cerr << err.Text() << "\n";
            return 2;
        }
    }
    std::string rendererError;
    std::unique_ptr<SdlRenderer> renderer;
    bool needRenderer = !cl.screenshot.empty();
    for (auto& l : lines)
        needRenderer = needRenderer || l.command == "screenshot";
    if (needRenderer) {
        renderer = SdlRenderer::CreateSoftware(&rendererError);
        if (!renderer) {
            std::cerr << "tumbloo: no drawing back end: " << rendererError << "\n";
            return 1;
        }
        session.rt().SetCaptureRenderer(renderer.get());  // the game's own screenshots (sharing)
    }
    ScriptRunner runner(session, std::cout, renderer.get());
    size_t first = 0;
    if (!runner.ApplyLeading(lines, &first, &err)) {
        std::cerr << err.Text() << "\n";
        return 2;
    }
    if (!cl.style.empty()) session.rt().store().SetString("style", cl.style);
    session.Start();
    if (cl.autoplay > 0) {
        auto strategy = cl.strategy == "random" ? AutoPlayer::Strategy::Random : AutoPlayer::Strategy::Greedy;
        std::cout << RunAutoplay(session, cl.autoplay, strategy, so_seed) << "\n";
        return 0;
    }
    if (cl.exitAfterFirstFrame) {
        while (session.rt().screens.current() != "GamePlay")
            session.Frame();
        session.Frame();
        PrintStartup("GamePlay frame", started);
        return 0;
    }
    if (!runner.Run(lines, first, &err)) {
        std::cerr << err.Text() << "\n";
        return 2;
    }
    if (lines.empty() && !cl.screenshot.empty()) session.Advance(3.0);
    if (!cl.screenshot.empty()) {
        std::string e;
        if (!renderer->SavePng(session.rt().BuildFrame(), cl.screenshot, &e)) {
            std::cerr << "tumbloo: screenshot failed: " << e << "\n";
            return 1;
        }
    }
    return 0;
}

int RunWindow(const CommandLine& cl, SteadyClock::time_point started, LocalServices& services) {
    // The loader's titles are composed while the window opens, at the scale of a window of the
    // size asked for; one that opens at another size composes them in its first frame.
    std::jthread titles([w = cl.windowW, h = cl.windowH] {
        SdlRenderer::ComposeTexts(Layout::LoaderTexts(), Layout::LoaderScale(w, h));
    });
    SdlWindow window;
    std::string error;
    if (!window.Open(cl.windowW, cl.windowH, "Tumbloo", &error)) {
        std::cerr << "tumbloo: cannot open the window: " << error << "\n";
        return 1;
    }
    if (std::getenv("TUMBLOO_STARTUP_TRACE"))
        std::cerr << "window open after " << MsSince(started) << " ms\n";
    SessionOptions so;
    so.services = &services;
    so.dataDir = cl.dataDir;
    so.seed = cl.seedGiven ? cl.seed : static_cast<uint32_t>(SteadyClock::now().time_since_epoch().count());
    so.headless = false;
    so.recordReplays = true;
    WindowSize size = window.Size();
    so.screenW = size.w;
    so.screenH = size.h;
    so.fpsOverlay = cl.fpsOverlay;
    so.audio = std::make_unique<SdlAudio>();
    Session session(std::move(so));
    Runtime& rt = session.rt();
    rt.SetRenderer(window.renderer());
    if (!cl.style.empty()) rt.store().SetString("style", cl.style);
    session.Start();
    std::unique_ptr<AutoPlayer> bot;
    if (cl.autoplay > 0)
        bot = std::make_unique<AutoPlayer>(
            session, cl.strategy == "random" ? AutoPlayer::Strategy::Random : AutoPlayer::Strategy::Greedy,
            so.seed);
    // The first step is due at once: the loader shows without waiting a frame's time first.
    auto last = SteadyClock::now() - std::chrono::duration_cast<SteadyClock::duration>(
                                         std::chrono::duration<double>(Session::kFrame));
    bool reported = false, presented = false;
    double shotAt = 3.0;
    // Game time advances in fixed 1/60 s steps as the wall clock passes, vsync or not; only the
    // last step of a catch-up is drawn.
    FixedStepPacer pacer(Session::kFrame);
    while (!rt.quitRequested()) {
        std::vector<InputEvent> events;
        window.PollEvents(events);
        for (auto& e : events)
            rt.Queue(e);
        auto now = SteadyClock::now();
        int steps = pacer.Advance(std::chrono::duration<double>(now - last).count());
        last = now;
        if (steps == 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(pacer.untilNextStep()));
            continue;
        }
        for (int i = 0; i < steps; ++i) {
            rt.SetRenderer(i + 1 == steps ? window.renderer() : nullptr);
            if (bot) {
                bot->Step();
                if (bot->finished(cl.autoplay)) return 0;
            } else {
                session.Frame(Session::kFrame);
            }
        }
        if (std::getenv("TUMBLOO_STARTUP_TRACE") && rt.time.frameCount < 30)
            std::cerr << "frame " << rt.time.frameCount << " " << rt.screens.current() << " at "
                      << MsSince(started) << " ms\n";
        if (!presented) {
            presented = true;
            // Opened earlier, the network library would hold the dynamic loader's lock while this
            // frame's shader compiler waits for it.
            services.StartNetwork();
            // The first frame the player sees (the loader's): the whole process's start-up ends here.
            if (cl.exitAfterFirstFrame) PrintStartup("frame", started);
        }
        if (!reported && rt.screens.current() == "GamePlay") {
            reported = true;
            if (cl.exitAfterFirstFrame) {
                PrintStartup("GamePlay frame", started);
                return 0;
            }
        }
        if (!cl.screenshot.empty() && rt.time.time >= shotAt) {
            std::string e;
            if (window.renderer()->SavePng(rt.BuildFrame(), cl.screenshot, &e)) return 0;
            std::cerr << "tumbloo: screenshot failed: " << e << "\n";
            return 1;
        }
    }
    return 0;
}

int RunReplayWindow(const CommandLine& cl) {
    SdlWindow window;
    std::string error;
    if (!window.Open(cl.windowW, cl.windowH, "Tumbloo replay", &error)) {
        std::cerr << "tumbloo: cannot open the window: " << error << "\n";
        return 1;
    }
    Replay::Window w;
    w.renderer = window.renderer();
    w.screenshot = cl.screenshot;
    w.poll = [&window](std::vector<InputEvent>& events) { window.PollEvents(events); };
    w.seconds = [] { return std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count(); };
    w.sleep = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
    return Replay::PlayInWindow(cl.replay, cl.replaySpeed, w, std::cerr);
}
}  // namespace

int main(int argc, char** argv) {
    auto started = SteadyClock::now();
    // Pictures of a megabyte or so come and go at start-up (made, uploaded, let go): allocated apart,
    // each gives its pages back when freed instead of staying in the heap.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto cl = ParseCommandLine(args, &error);
    if (!cl) {
        std::cerr << "tumbloo: " << error << "\n" << Usage();
        return 2;
    }
    if (cl->help) {
        std::cout << Usage();
        return 0;
    }
    if (cl->headless) StopOnSignals();
    // A headless run is a tool: without --data-dir it plays in a folder of its own, gone when it
    // ends, and never on the player's saved game and settings (it would replace them, unlocked).
    // Declared before the services, so it goes after them.
    Files::ScratchFolder scratch;
    std::string dirError;
    if (cl->headless && cl->replay.empty() && cl->dataDir.empty() &&
        !scratch.Make("tumbloo-run-", &dirError)) {
        std::cerr << "tumbloo: cannot make a data folder for the run: " << dirError << "\n";
        return 1;
    }
    std::string dataDir = !cl->dataDir.empty()      ? cl->dataDir
                          : !scratch.path().empty() ? scratch.path()
                                                    : Files::DefaultDataDir();
    cl->dataDir = dataDir;  // the session's folder too
    if (!Files::EnsureDir(dataDir, &dirError)) {
        std::cerr << "tumbloo: cannot use the data folder '" << dataDir << "': " << dirError << "\n";
        return 1;
    }
    // A replay in the window keeps the game's chatter in the log file.
    Log::Init(scratch.path().empty() ? Files::Join(dataDir, "tumbloo.log") : "",
              cl->headless || !cl->replay.empty() ? Log::Level::Warning : Log::Level::Info);
    // Stopped by a signal (headless), the run still unwinds: the session saves, the folder goes.
    try {
        if (!cl->replay.empty()) {
            if (!cl->headless) return RunReplayWindow(*cl);
            std::unique_ptr<SdlRenderer> renderer;
            if (!cl->screenshot.empty()) {
                renderer = SdlRenderer::CreateSoftware(&error);
                if (!renderer) {
                    std::cerr << "tumbloo: no drawing back end: " << error << "\n";
                    return 1;
                }
            }
            return Replay::PlayHeadless(cl->replay, std::cout, std::cerr, renderer.get(), cl->screenshot);
        }
        // One window per data folder: a second one (a double click) would write its own view of the
        // settings over the first one's. Headless runs are tools, each given a folder of its own.
        Files::FolderLock folderLock;
        if (!cl->headless && !folderLock.Take(dataDir, &error)) {
            std::cerr << "tumbloo: " << error << "\n";
            LogWarning("not started: " + error);
            return 1;
        }
        KorvanePlay::Bridge::BridgeController::debugKeys() = cl->debugKeys;
        LocalServices::Options lo;
        lo.dataDir = dataDir;
        lo.serverUrl = cl->server;
        lo.adsOff = cl->adsOff;
        lo.openAddresses = !cl->headless;
        SdlHaptics haptics;  // starts nothing until the first buzz
        if (!cl->headless) lo.clipboard = SdlSetClipboardText;
        lo.holdNetwork = !cl->headless;  // until the window's first frame
        LocalServices services(lo);
        if (!cl->headless) services.UseHaptics(&haptics);
        return cl->headless ? RunHeadless(*cl, started, services) : RunWindow(*cl, started, services);
    } catch (const Session::Stopped& stopped) {
        LogWarning("stopped by signal " + std::to_string(stopped.signal));
        return 128 + stopped.signal;
    }
}
