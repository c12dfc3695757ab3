/*
 * Changes object properties over time, in two separate systems that share one per-frame step,
 * Tweener::Update. Factories in Tweens build a Data record and hand it to the Tweener; the
 * TweenRef they return holds just an id, looked up again on each call. Update advances the tweens
 * without a parent, a sequence then drives its children from its own clock, and ends go through
 * CompleteTween. Ended or killed tweens are marked dead and erased at the close of the step, so
 * callbacks may end tweens while others are being walked. UI animations are registered under
 * string ids, stay registered after they finish, and are restarted or run backwards by id.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/ui.h"

// Input is clamped to 0..1, but the Back and Elastic curves return values outside that range on
// the way: OutBack at 0.5 gives about 1.088. Code that uses the result must cope with overshoot.
float EaseValue(Ease ease, float t) {
    t = Clamp01(t);
    constexpr float kPi = std::numbers::pi_v<float>;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            // The halves meet at t = 0.5: 2 * 0.25 and -1 + 3 * 0.5 both give 0.5.
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : (t - 1) * (2 * t - 2) * (2 * t - 2) + 1;
        case Ease::InBack: {
            constexpr float s = 1.70158f;
            return t * t * ((s + 1) * t - s);
        }
        case Ease::OutBack: {
            constexpr float s = 1.70158f;
            float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::OutElastic: {
            // The formula misses the end slightly: at t = 1 it gives about 1.0005, so the ends are
            // returned as they are.
            if (t == 0 || t == 1) return t;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
        }
        case Ease::OutBounce: {
            // Four parabolas of the same steepness, each shifted to its own low point. As n equals
            // d * d, the first reaches 1 exactly at t = 1 / d, and the later ones start and end at
            // 1, dipping to 0.75, 0.9375 and 0.984375 between.
            constexpr float n = 7.5625f, d = 2.75f;
            if (t < 1 / d) return n * t * t;
            if (t < 2 / d) {
                t -= 1.5f / d;
                return n * t * t + 0.75f;
            }
            if (t < 2.5f / d) {
                t -= 2.25f / d;
                return n * t * t + 0.9375f;
            }
            t -= 2.625f / d;
            return n * t * t + 0.984375f;
        }
    }
    return t;
}

struct Tweener::Data {
    enum class Kind {
        Move,
        LocalMove,
        Scale,
        ColorImage,
        ColorText,
        Fill,
        Float,
        Sequence,
        Interval,
        Callback
    };
    Kind kind = Kind::Interval;
    uint64_t id = 0;
    ObjectId target{};  // serial 0: no target
    // Not owned. Test the target with TargetGone before following this or the image and text
    // pointers.
    Object* object = nullptr;
    Image* image = nullptr;
    Text* text = nullptr;
    // The factory fills the end values; Begin fills the start values when the delay is over.
    Vec3 from, to;
    ::Color cfrom, cto;
    float ffrom = 0, fto = 0;
    std::function<float()> get;
    std::function<void(float)> set;
    // In seconds. The elapsed time includes the delay, the duration does not.
    float duration = 0, delay = 0, elapsed = 0;
    Ease ease = Ease::OutQuad;
    // A dead tween stays in the list until Update erases it; finishing stops CompleteTween from
    // entering the same tween twice.
    bool started = false, paused = false, dead = false, finishing = false;
    std::function<void()> onStart, onUpdate, onComplete;
    // 0 for a tween that Update steps itself; otherwise the id of the sequence that steps it.
    uint64_t parent = 0;
    struct Child {
        uint64_t id;
        // Seconds from the end of the sequence's own delay; the child's delay counts from here.
        float at;
    };
    std::vector<Child> children;  // sequences
    float seqEnd = 0;             // where the next Append goes
    float lastStart = 0;          // where a Join goes

    float Total() const { return delay + duration; }
};

namespace {
Tweener& T() {
    return RT().tweens;
}

// Does not clamp t, so an overshooting ease carries the value past b.
Vec3 Lerp3(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
}  // namespace

Tweener::Tweener() = default;
Tweener::~Tweener() = default;

// Takes ownership. Ids must go up and new records must go at the back, or the binary search in Get
// fails. Each record has its own heap allocation, so a Data pointer outlives growth of the list
// and is valid until Update erases the record.
uint64_t Tweener::Add(std::unique_ptr<Data> d) {
    d->id = nextId_++;
    uint64_t id = d->id;
    tweens_.push_back(std::move(d));
    return id;
}

// Gives null for a dead tween as well as an unknown id, so looking the id up again after a
// callback also shows whether that callback ended the tween.
Tweener::Data* Tweener::Get(uint64_t id) {
    // Ids grow with insertion and compaction keeps order, so the list is sorted by id.
    auto it = std::lower_bound(tweens_.begin(), tweens_.end(), id,
                               [](const std::unique_ptr<Data>& d, uint64_t v) { return d->id < v; });
    if (it == tweens_.end() || (*it)->id != id || (*it)->dead) return nullptr;
    return it->get();
}

// Dead tweens awaiting removal are left out; the children of a sequence count separately from it.
size_t Tweener::Count() const {
    size_t n = 0;
    for (auto& d : tweens_)
        if (!d->dead) ++n;
    return n;
}

namespace {
bool TargetGone(const Tweener::Data& d) {
    return d.target.serial != 0 && !detail::IsAlive(d.target);
}
}  // namespace

// Starting reads the current value, so a tween that waits for its delay moves from wherever the
// target stands when it begins.
static void Begin(Tweener::Data& d) {
    using K = Tweener::Data::Kind;
    // Set before the callback, so that an onStart which completes this tween does not begin it a
    // second time.
    d.started = true;
    if (d.onStart) d.onStart();
    // Tested after onStart, which may have destroyed the target.
    if (TargetGone(d)) return;
    switch (d.kind) {
        case K::Move:
            d.from = d.object->position();
            break;
        case K::LocalMove:
            d.from = d.object->localPosition();
            break;
        case K::Scale:
            d.from = d.object->localScale();
            break;
        case K::ColorImage:
            d.cfrom = d.image->color;
            break;
        case K::ColorText:
            d.cfrom = d.text->color;
            break;
        case K::Fill:
            d.ffrom = d.image->fillAmount;
            break;
        case K::Float:
            // Without a getter the value starts from 0.
            d.ffrom = d.get ? d.get() : 0;
            break;
        default:
            break;
    }
}

// Takes linear progress and eases it here. At 1 the stored end value is written directly, so
// rounding in the interpolation can't leave the target slightly off.
static void Apply(Tweener::Data& d, float p) {
    using K = Tweener::Data::Kind;
    if (TargetGone(d)) return;
    float e = EaseValue(d.ease, p);
    switch (d.kind) {
        case K::Move:
            d.object->SetPosition(p >= 1 ? d.to : Lerp3(d.from, d.to, e));
            break;
        case K::LocalMove:
            d.object->SetLocalPosition(p >= 1 ? d.to : Lerp3(d.from, d.to, e));
            break;
        case K::Scale:
            d.object->SetLocalScale(p >= 1 ? d.to : Lerp3(d.from, d.to, e));
            break;
        case K::ColorImage:
            d.image->color = p >= 1 ? d.cto : ::Color::Lerp(d.cfrom, d.cto, e);
            break;
        case K::ColorText:
            d.text->color = p >= 1 ? d.cto : ::Color::Lerp(d.cfrom, d.cto, e);
            break;
        case K::Fill:
            d.image->fillAmount = p >= 1 ? d.fto : d.ffrom + (d.fto - d.ffrom) * e;
            break;
        case K::Float:
            if (d.set) d.set(p >= 1 ? d.fto : d.ffrom + (d.fto - d.ffrom) * e);
            break;
        default:
            break;
    }
}

// Jumps to the end from any point. A tween still waiting is begun first, so its onStart runs; then
// come the children, the final value, onUpdate and last onComplete.
void Tweener::CompleteTween(uint64_t id) {
    Data* d = Get(id);
    if (!d || d->finishing) return;
    d->finishing = true;
    // With the target gone the tween ends without calling onComplete.
    if (TargetGone(*d)) {
        d->dead = true;
        return;
    }
    if (!d->started) Begin(*d);
    // Children finish in the order they were attached. Those already dead are skipped by the
    // lookup, so their callbacks don't run again.
    for (auto& c : d->children)
        CompleteTween(c.id);
    Apply(*d, 1);
    if (d->onUpdate) d->onUpdate();
    d = Get(id);  // callbacks may have added tweens (the vector moved)
    if (!d) return;
    // Moved out and marked dead before the call: inside onComplete the tween already reads as
    // inactive, and completing or killing it there does nothing.
    auto done = std::move(d->onComplete);
    d->dead = true;
    if (done) done();
}

// Ends the tween where it stands: no final value and no onComplete, for it or for its children.
void Tweener::KillTween(uint64_t id) {
    Data* d = Get(id);
    if (!d) return;
    d->dead = true;
    for (auto& c : d->children)
        KillTween(c.id);
}

// Marks the tweens dead without callbacks and returns how many were still live. Registered UI
// animations are not touched.
int Tweener::KillTarget(ObjectId target) {
    int n = 0;
    for (auto& d : tweens_)
        if (!d->dead && d->target == target) {
            d->dead = true;
            ++n;
        }
    return n;
}

// Append A (1 s), append B (0.5 s), join C (2 s): A starts at 0, B at 1, and C at 1 along with B.
// The sequence then lasts 3 s and the next append starts at 3. A child that already has a parent
// is ignored, as is a call on something other than a sequence.
void Tweener::AttachToSequence(uint64_t seqId, uint64_t child, float at, bool join, bool append) {
    Data* seq = Get(seqId);
    Data* c = Get(child);
    if (!seq || !c || c->parent != 0 || seq->kind != Data::Kind::Sequence) return;
    c->parent = seqId;
    if (append) at = seq->seqEnd;
    if (join) at = seq->lastStart;
    seq->lastStart = at;
    seq->children.push_back({child, at});
    // The child's length is read now: a delay set on it, or steps added to it, after attaching do
    // not lengthen this sequence.
    seq->duration = std::max(seq->duration, at + c->Total());
    // An insert leaves the append point alone. Inserting 1 s at 5 into an empty sequence makes it
    // last 6 s, yet the next append starts at 0, while a join would start at 5.
    if (append || join) seq->seqEnd = std::max(seq->seqEnd, at + c->Total());
}

namespace {
// Advances a tween to `elapsed` seconds of its own time (delay included). Returns false once dead.
bool Advance(Tweener& tw, uint64_t id, float elapsed);

bool StepChildren(Tweener& tw, Tweener::Data& seq, float local) {
    // Copy: a child's callbacks may add tweens, which may move the list under `seq`.
    auto children = seq.children;
    for (auto& c : children) {
        // Not reached yet. Otherwise the child gets its own time: at 1.2 s, a child placed at 1 is
        // advanced to 0.2 s.
        if (local < c.at) continue;
        Advance(tw, c.id, local - c.at);
    }
    return true;
}

// Takes an absolute time, not a step, so a child's clock is worked out from its sequence's each
// time and can't drift from it.
bool Advance(Tweener& tw, uint64_t id, float elapsed) {
    Tweener::Data* d = tw.Get(id);
    if (!d) return false;
    if (TargetGone(*d)) {
        tw.KillTween(id);
        return false;
    }
    d->elapsed = elapsed;
    // Still waiting: the target is untouched and onStart has not run.
    if (elapsed < d->delay) return true;
    if (!d->started) {
        Begin(*d);
        // onStart may have killed or completed the tween; the lookup then gives null.
        d = tw.Get(id);
        if (!d) return false;
    }
    float local = elapsed - d->delay;
    if (d->kind == Tweener::Data::Kind::Sequence) {
        StepChildren(tw, *d, local);
        d = tw.Get(id);
        if (!d) return false;
        if (d->onUpdate) d->onUpdate();
        // CompleteTween also finishes children that have not ended yet.
        if (local >= d->duration) {
            tw.CompleteTween(id);
            return false;
        }
        return true;
    }
    // A duration of 0 counts as finished on the first step after the delay, which also avoids
    // dividing by zero.
    float p = d->duration > 0 ? std::min(1.0f, local / d->duration) : 1.0f;
    if (p >= 1) {
        tw.CompleteTween(id);
        return false;
    }
    Apply(*d, p);
    if (d->onUpdate) d->onUpdate();
    return true;
}
}  // namespace

void Tweener::Update(float dt) {
    // Only the tweens that exist now; those created by callbacks start next step.
    size_t n = tweens_.size();
    // Ids rather than pointers, since a callback may end a tween later in the list. The member
    // vector is reused to save an allocation per step.
    std::vector<uint64_t>& ids = stepIds_;
    ids.clear();
    for (size_t i = 0; i < n; ++i) {
        Data& d = *tweens_[i];
        // Children are left out because their sequence steps them; pausing a sequence therefore
        // holds them too.
        if (!d.dead && d.parent == 0 && !d.paused) ids.push_back(d.id);
    }
    for (uint64_t id : ids) {
        // Looked up afresh: a tween stepped earlier in this loop may have killed or paused this
        // one.
        Data* d = Get(id);
        if (!d || d->paused) continue;
        Advance(*this, id, d->elapsed + dt);
    }
    // Runs after the tweens, so where both write the same property the UI animation's value
    // stands.
    UpdateAnims(dt);
    // The one place where records are freed. remove_if keeps the order of the rest, which Get
    // relies on.
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](auto& d) { return d->dead; }),
                  tweens_.end());
}

// ---- UI animations ----

struct Tweener::Anim {
    ObjectId target;
    // Valid only while target is alive; check that first.
    Object* object;
    UiAnimation a;
    enum class State { Idle, Forward, Backward } state = State::Idle;
    float elapsed = 0;     // forward: time since restart, delay included
    // Starts at 1, so an animation registered without startAtFrom counts as standing at its end
    // and can be played backwards at once.
    float progress = 1;    // 0..1 along from -> to
    float backward = 0;    // reduced motion: time since it was sent backwards ...
    bool fadeOut = false;  // ... and whether it was showing then
};

namespace {
// Progress is eased the same way in both directions, so playing backwards retraces the forward
// curve. Rotation and fade use just the x of from and to.
void ApplyAnim(Object& o, const UiAnimation& a, float progress) {
    float e = EaseValue(a.ease, progress);
    Vec3 v = Lerp3(a.from, a.to, e);
    switch (a.property) {
        case UiAnimation::Property::LocalMove:
            o.SetLocalPosition(v);
            break;
        case UiAnimation::Property::Scale:
            o.SetLocalScale(v);
            break;
        case UiAnimation::Property::RotateZ: {
            // Read and written back whole to keep the rotation about x and y.
            Vec3 r = o.localEulerAngles();
            r.z = v.x;
            o.SetLocalEulerAngles(r);
            break;
        }
        case UiAnimation::Property::Fade:
            // The first of group, image or text found takes the alpha; with none of them nothing
            // happens.
            if (auto* g = o.GetComponent<CanvasGroup>())
                g->alpha = v.x;
            else if (auto* img = o.GetComponent<Image>())
                img->color.a = v.x;
            else if (auto* t = o.GetComponent<Text>())
                t->color.a = v.x;
            break;
    }
}

// Fades are not treated as motion, so they play normally under reduced motion.
bool Moves(const UiAnimation& a) {
    return a.property != UiAnimation::Property::Fade;
}
}  // namespace

// Reduced motion: forwards, the target stands at its end from the end of the delay; backwards, at
// its start. A CanvasGroup on the target fades in, or out before the jump back. The animation's
// own timing (and so IsAnimationRunning) is the same as with motion.
void Tweener::ShowReduced(Anim& an, bool forward) {
    Object& o = *an.object;
    const UiAnimation& a = an.a;
    auto* group = o.GetComponent<CanvasGroup>();
    // Never longer than the animation itself, so the fade fits within its running time.
    float fade = std::min(Motion::kFade, a.duration);
    if (forward) {
        ApplyAnim(o, a, 1);
        // With a delay of 0.3 s and a fade of 0.1 s, 0.35 s after the restart gives alpha 0.5. The
        // last step forces 1, since no further step would finish the fade.
        if (group)
            group->alpha = an.progress >= 1 || fade <= 0 ? 1 : std::min(1.0f, (an.elapsed - a.delay) / fade);
        return;
    }
    // Holds the end pose while alpha falls. Once progress reaches 0 this must be skipped, or the
    // target would be left at its end, half faded. The test against fade also rules out dividing
    // by zero.
    if (group && an.fadeOut && an.backward < fade && an.progress > 0) {
        ApplyAnim(o, a, 1);
        group->alpha = 1 - an.backward / fade;
        return;
    }
    ApplyAnim(o, a, 0);
    if (group) group->alpha = 1;
}

// An empty list turns off the id checks in Played and RegisterAnimation.
void Tweener::DeclareIds(std::vector<std::string> ids) {
    declared_ = std::move(ids);
}

bool Tweener::IsRegistered(const std::string& id) const {
    for (auto& an : anims_)
        if (an->a.id == id && detail::IsAlive(an->target)) return true;
    return false;
}

// Decides whether a play request goes ahead, and logs why when it does not. With no ids declared
// it accepts any id, and one that matches nothing simply has no effect.
bool Tweener::Played(const std::string& id) const {
    if (declared_.empty() || IsRegistered(id)) return true;
    bool known = std::find(declared_.begin(), declared_.end(), id) != declared_.end();
    LogError("UI animation '" + id + "' is " + (known ? "not registered on this screen" : "not a known id"));
    return false;
}

void Tweener::RegisterAnimation(Object& target, UiAnimation a) {
    // An undeclared id is logged but still registered.
    if (!declared_.empty() && std::find(declared_.begin(), declared_.end(), a.id) == declared_.end())
        LogError("UI animation '" + a.id + "' on " + target.name + " is not a known id");
    // Animations of objects gone are dropped here as well as in the step, which may be idle.
    std::erase_if(anims_, [](auto& an) { return !detail::IsAlive(an->target); });
    auto anim = std::make_unique<Anim>();
    anim->target = target.Id();
    anim->object = &target;
    anim->a = std::move(a);
    // Puts the target at its start at once, so it does not show its end pose before the first
    // restart.
    if (anim->a.startAtFrom) {
        anim->progress = 0;
        ApplyAnim(target, anim->a, 0);
    }
    anims_.push_back(std::move(anim));
}

// Acts on every live animation registered under the id. The start pose is applied right away and
// holds through the delay.
void Tweener::Restart(const std::string& id) {
    if (!Played(id)) return;
    for (auto& an : anims_) {
        if (an->a.id != id || !detail::IsAlive(an->target)) continue;
        an->state = Anim::State::Forward;
        // Without this flag UpdateAnims returns early and nothing would move.
        animsRunning_ = true;
        an->elapsed = 0;
        an->progress = 0;
        ApplyAnim(*an->object, an->a, 0);
    }
}

// Runs back from the current progress, with no delay. One already at its start goes idle on the
// next step.
void Tweener::Backwards(const std::string& id) {
    if (!Played(id)) return;
    for (auto& an : anims_) {
        if (an->a.id != id || !detail::IsAlive(an->target)) continue;
        // Calling again while it is already going back must not restart the fade-out.
        if (an->state != Anim::State::Backward) {
            an->backward = 0;
            an->fadeOut = an->progress > 0;
        }
        an->state = Anim::State::Backward;
        animsRunning_ = true;
    }
}

bool Tweener::IsAnimationRunning(const std::string& id) const {
    for (auto& an : anims_)
        if (an->a.id == id && an->state != Anim::State::Idle && detail::IsAlive(an->target)) return true;
    return false;
}

void Tweener::UpdateAnims(float dt) {
    if (!animsRunning_) return;
    anims_.erase(
        std::remove_if(anims_.begin(), anims_.end(), [](auto& an) { return !detail::IsAlive(an->target); }),
        anims_.end());
    // Worked out again on each step: it stays set only if some animation still has time to run.
    animsRunning_ = false;
    for (auto& an : anims_) {
        const UiAnimation& a = an->a;
        if (an->state == Anim::State::Forward) {
            an->elapsed += dt;
            if (an->elapsed < a.delay) {
                animsRunning_ = true;
                continue;
            }
            // With a delay of 0.2 s and a duration of 0.5 s, 0.45 s after the restart gives 0.5.
            an->progress = a.duration > 0 ? std::min(1.0f, (an->elapsed - a.delay) / a.duration) : 1.0f;
            if (reduceMotion && Moves(a))
                ShowReduced(*an, true);
            else
                ApplyAnim(*an->object, a, an->progress);
            if (an->progress >= 1)
                an->state = Anim::State::Idle;
            else
                animsRunning_ = true;
        } else if (an->state == Anim::State::Backward) {
            // Steps down from wherever it stood: from 0.6, a step of 0.1 s over a duration of 0.5
            // s gives 0.4.
            an->progress = a.duration > 0 ? std::max(0.0f, an->progress - dt / a.duration) : 0.0f;
            an->backward += dt;
            if (reduceMotion && Moves(a))
                ShowReduced(*an, false);
            else
                ApplyAnim(*an->object, a, an->progress);
            if (an->progress <= 0)
                an->state = Anim::State::Idle;
            else
                animsRunning_ = true;
        }
    }
}

void RegisterAnimation(Object& target, UiAnimation animation) {
    T().RegisterAnimation(target, std::move(animation));
}

namespace Motion {
bool Reduced() {
    return HasRuntime() && T().reduceMotion;
}
// UpdateAnims reads the flag at each step, so a change also reaches animations under way.
void SetReduced(bool reduced) {
    T().reduceMotion = reduced;
}
}  // namespace Motion
void RestartAnimation(const std::string& id) {
    T().Restart(id);
}
void PlayAnimationBackwards(const std::string& id) {
    T().Backwards(id);
}

// ---- TweenRef ----

bool TweenRef::IsActive() const {
    // True while waiting or paused; false once completed or killed, or when there is no runtime.
    return HasRuntime() && T().Get(id_) != nullptr;
}
bool TweenRef::IsPlaying() const {
    auto* d = HasRuntime() ? T().Get(id_) : nullptr;
    return d && !d->paused;
}
// Like the other setters, does nothing once the tween has ended.
TweenRef& TweenRef::SetEase(Ease ease) {
    if (auto* d = T().Get(id_)) d->ease = ease;
    return *this;
}
TweenRef& TweenRef::SetDelay(float seconds) {
    if (auto* d = T().Get(id_)) d->delay = std::max(0.0f, seconds);
    return *this;
}
TweenRef& TweenRef::OnStart(std::function<void()> fn) {
    if (auto* d = T().Get(id_)) d->onStart = std::move(fn);
    return *this;
}
TweenRef& TweenRef::OnUpdate(std::function<void()> fn) {
    if (auto* d = T().Get(id_)) d->onUpdate = std::move(fn);
    return *this;
}
// Replaces an earlier callback rather than adding to it.
TweenRef& TweenRef::OnComplete(std::function<void()> fn) {
    if (auto* d = T().Get(id_)) d->onComplete = std::move(fn);
    return *this;
}
void TweenRef::Pause() {
    if (auto* d = T().Get(id_)) d->paused = true;
}
// Carries on from the stored elapsed time; the time spent paused is not made up.
void TweenRef::Play() {
    if (auto* d = T().Get(id_)) d->paused = false;
}
void TweenRef::Complete() {
    if (HasRuntime()) T().CompleteTween(id_);
}
void TweenRef::Kill() {
    if (HasRuntime()) T().KillTween(id_);
}
TweenRef& TweenRef::Append(TweenRef t) {
    T().AttachToSequence(id_, t.id(), 0, false, true);
    return *this;
}
TweenRef& TweenRef::Join(TweenRef t) {
    T().AttachToSequence(id_, t.id(), 0, true, false);
    return *this;
}
// Places the child at a fixed time, where it may overlap others.
TweenRef& TweenRef::Insert(float at, TweenRef t) {
    T().AttachToSequence(id_, t.id(), at, false, false);
    return *this;
}
// A tween with no target or effect that just takes up time. At the end of a sequence it holds back
// the sequence's onComplete.
TweenRef& TweenRef::AppendInterval(float seconds) {
    auto d = std::make_unique<Tweener::Data>();
    d->kind = Tweener::Data::Kind::Interval;
    d->duration = std::max(0.0f, seconds);
    uint64_t id = T().Add(std::move(d));
    T().AttachToSequence(id_, id, 0, false, true);
    return *this;
}
TweenRef& TweenRef::AppendCallback(std::function<void()> fn) {
    auto d = std::make_unique<Tweener::Data>();
    d->kind = Tweener::Data::Kind::Callback;
    // The function is the onComplete of a tween of zero length, so it also runs when the sequence
    // is completed early, but not when it is killed.
    d->onComplete = std::move(fn);
    uint64_t id = T().Add(std::move(d));
    T().AttachToSequence(id_, id, 0, false, true);
    return *this;
}

// ---- factories ----

namespace Tweens {
namespace {
// Negative durations become 0. The fill function is called here, before Add, so lambdas that
// capture the factory's arguments by reference stay valid.
TweenRef Make(Tweener::Data::Kind kind, Object& target, float duration,
              const std::function<void(Tweener::Data&)>& fill) {
    auto d = std::make_unique<Tweener::Data>();
    d->kind = kind;
    d->object = &target;
    d->target = target.Id();
    d->duration = std::max(0.0f, duration);
    fill(*d);
    return TweenRef(T().Add(std::move(d)));
}
}  // namespace

TweenRef Move(Object& target, Vec3 worldTo, float duration) {
    return Make(Tweener::Data::Kind::Move, target, duration, [&](auto& d) { d.to = worldTo; });
}
TweenRef LocalMove(Object& target, Vec3 localTo, float duration) {
    return Make(Tweener::Data::Kind::LocalMove, target, duration, [&](auto& d) { d.to = localTo; });
}
TweenRef Scale(Object& target, Vec3 to, float duration) {
    return Make(Tweener::Data::Kind::Scale, target, duration, [&](auto& d) { d.to = to; });
}
TweenRef Scale(Object& target, float to, float duration) {
    return Scale(target, Vec3{to, to, to}, duration);
}
// Tied to the image's owning object, so KillAll on that object stops colour tweens too.
TweenRef Color(Image& target, ::Color to, float duration) {
    return Make(Tweener::Data::Kind::ColorImage, target.gameObject(), duration, [&](auto& d) {
        d.image = &target;
        d.cto = to;
    });
}
TweenRef Color(Text& target, ::Color to, float duration) {
    return Make(Tweener::Data::Kind::ColorText, target.gameObject(), duration, [&](auto& d) {
        d.text = &target;
        d.cto = to;
    });
}
TweenRef Fill(Image& target, float to, float duration) {
    return Make(Tweener::Data::Kind::Fill, target.gameObject(), duration, [&](auto& d) {
        d.image = &target;
        d.fto = to;
    });
}
// The getter is read once, when the tween begins after any delay. The object is never changed
// here; it only bounds the tween's life.
TweenRef Float(Object& target, std::function<float()> get, std::function<void(float)> set, float to,
               float duration) {
    return Make(Tweener::Data::Kind::Float, target, duration, [&](auto& d) {
        d.get = std::move(get);
        d.set = std::move(set);
        d.fto = to;
    });
}
// Without a target the sequence depends on no object's life; with one, the target's destruction
// kills it and its children at the next step. An empty sequence has zero length and completes on
// its first step, so add its children before then.
TweenRef Sequence(Object* target) {
    auto d = std::make_unique<Tweener::Data>();
    d->kind = Tweener::Data::Kind::Sequence;
    if (target) {
        d->object = target;
        d->target = target->Id();
    }
    return TweenRef(T().Add(std::move(d)));
}
int KillAll(Object& target) {
    return T().KillTarget(target.Id());
}
}  // namespace Tweens
