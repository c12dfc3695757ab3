#include "platform/routine.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/runtime.h"

namespace {
// A wait that lands within this of its wake time counts as over: frame times are sums of 1/60.
constexpr double kTimeSlack = 1e-6;
}  // namespace

void WaitSeconds::await_suspend(Routine::Handle h) const {
    RT().routines.ScheduleAt(h.promise().id, RT().time.time + seconds);
}
void NextFrame::await_suspend(Routine::Handle h) const {
    RT().routines.ScheduleNextFrame(h.promise().id);
}
void EndOfFrame::await_suspend(Routine::Handle h) const {
    RT().routines.ScheduleEndOfFrame(h.promise().id);
}

Routines::~Routines() {
    for (auto& e : entries_)
        if (e.handle) e.handle.destroy();
}

Routines::Entry* Routines::Find(uint64_t id) {
    for (auto& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}
const Routines::Entry* Routines::Find(uint64_t id) const {
    for (auto& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

void Routines::Erase(uint64_t id) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) return;
    Routine::Handle h = it->handle;
    entries_.erase(it);
    if (h) h.destroy();
}

RoutineHandle Routines::Start(Component* owner, Routine r) {
    Routine::Handle h = r.Release();
    if (!h) return {};
    if (owner && !owner->gameObject().activeInHierarchy()) {
        LogWarning("Coroutine couldn't be started because the game object '" + owner->gameObject().name +
                   "' is inactive!");
        h.destroy();
        return {};
    }
    uint64_t id = nextId_++;
    h.promise().id = id;
    entries_.push_back({id, h, owner});
    Resume(id);
    return RoutineHandle(id);
}

void Routines::Resume(uint64_t id) {
    Entry* e = Find(id);
    if (!e || e->stopped) return;
    Routine::Handle h = e->handle;
    running_.push_back(id);
    h.resume();
    running_.pop_back();
    e = Find(id);  // entries_ may have grown and moved
    if (!e) return;
    if (e->stopped || h.done()) Erase(id);
}

void Routines::Stop(RoutineHandle handle) {
    if (!handle) return;
    Entry* e = Find(handle.id());
    if (!e) return;
    e->stopped = true;
    // A routine on the current call chain (itself, or one that started the routine now running)
    // cannot be destroyed under our feet; it ends when it next suspends.
    if (std::find(running_.begin(), running_.end(), handle.id()) != running_.end()) return;
    Erase(handle.id());
}

void Routines::StopAll(const Component* owner) {
    std::vector<uint64_t> ids;
    for (auto& e : entries_)
        if (e.owner == owner) ids.push_back(e.id);
    for (uint64_t id : ids)
        Stop(RoutineHandle(id));
}

bool Routines::IsRunning(RoutineHandle h) const {
    const Entry* e = Find(h.id());
    return e && !e->stopped;
}

size_t Routines::Count() const {
    size_t n = 0;
    for (auto& e : entries_)
        if (!e.stopped) ++n;
    return n;
}

void Routines::ScheduleAt(uint64_t id, double wake) {
    waits_.push_back({id, wake, frame_});
}
void Routines::ScheduleNextFrame(uint64_t id) {
    waits_.push_back({id, -1, frame_});
}
void Routines::ScheduleEndOfFrame(uint64_t id) {
    endOfFrame_.push_back(id);
}

void Routines::RunDue(double now, int64_t frame) {
    frame_ = frame;
    std::vector<Wait> current;
    current.swap(waits_);
    std::vector<Wait> keep;
    keep.reserve(current.size());
    std::vector<uint64_t> due;
    for (const Wait& w : current) {
        if (!Find(w.id)) continue;  // stopped meanwhile
        bool ready = w.frame < frame && (w.wake < 0 || now + kTimeSlack >= w.wake);
        if (ready)
            due.push_back(w.id);
        else
            keep.push_back(w);
    }
    for (uint64_t id : due)
        Resume(id);
    // Waits scheduled while resuming go after the ones that were already waiting.
    keep.insert(keep.end(), waits_.begin(), waits_.end());
    waits_.swap(keep);
}

void Routines::RunEndOfFrame() {
    // Routines that wait for the end of frame again resume next frame's end, not in this pass.
    std::vector<uint64_t> ids;
    ids.swap(endOfFrame_);
    for (uint64_t id : ids)
        Resume(id);
}
