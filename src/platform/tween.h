// Tweens: move, scale, colour, fill and float-value animations, sequences, and UI animations
// addressed by an id.
//
// A tween starts on the next tween step after its delay, calls its start callback, then reads its
// start value; it dies with its target object. Complete() jumps to the end and runs the completion
// callback; Kill() stops it silently. UI animations are recipes registered under an id by layout
// data; RestartAnimation(id) replays every animation with that id from its beginning (delay
// included) and PlayAnimationBackwards(id) runs it back to its start from where it stands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

class Image;
class Text;

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InSine,
    OutSine,
    InOutSine,
    OutElastic,
    OutBounce
};
float EaseValue(Ease ease, float t);

class TweenRef {
  public:
    TweenRef() = default;
    explicit TweenRef(uint64_t id) : id_(id) {}
    uint64_t id() const { return id_; }

    bool IsActive() const;   // exists: not completed and not killed
    bool IsPlaying() const;  // active and not paused
    TweenRef& SetEase(Ease ease);
    TweenRef& SetDelay(float seconds);
    TweenRef& OnStart(std::function<void()> fn);
    TweenRef& OnUpdate(std::function<void()> fn);
    TweenRef& OnComplete(std::function<void()> fn);
    void Pause();
    void Play();
    void Complete();
    void Kill();

    // Sequences only.
    TweenRef& Append(TweenRef t);
    TweenRef& Join(TweenRef t);
    TweenRef& Insert(float at, TweenRef t);
    TweenRef& AppendInterval(float seconds);
    TweenRef& AppendCallback(std::function<void()> fn);

  private:
    uint64_t id_ = 0;
};

namespace Tweens {
TweenRef Move(Object& target, Vec3 worldTo, float duration);
TweenRef LocalMove(Object& target, Vec3 localTo, float duration);
TweenRef Scale(Object& target, Vec3 to, float duration);
TweenRef Scale(Object& target, float to, float duration);
TweenRef Color(Image& target, ::Color to, float duration);
TweenRef Color(Text& target, ::Color to, float duration);
TweenRef Fill(Image& target, float to, float duration);
// A float value read through `get` at the start and written through `set` at every step.
TweenRef Float(Object& target, std::function<float()> get, std::function<void(float)> set, float to,
               float duration);
TweenRef Sequence(Object* target = nullptr);
// Kills every tween whose target is `target`.
int KillAll(Object& target);
}  // namespace Tweens

struct UiAnimation {
    enum class Property { LocalMove, Scale, Fade, RotateZ };
    std::string id;
    Property property = Property::LocalMove;
    Vec3 from, to;  // Fade uses from.x / to.x as alpha
    float duration = 0.3f;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    // true: the target is put at `from` when registered (it waits off screen for its first
    // restart); false: it stays where the layout put it (at `to`), as if already played.
    bool startAtFrom = false;
};

void RegisterAnimation(Object& target, UiAnimation animation);
void RestartAnimation(const std::string& id);
void PlayAnimationBackwards(const std::string& id);

// The player's "reduce motion" choice. UI animations keep their timing, but what they move, scale or
// turn jumps to where it is going; a target with a CanvasGroup fades in and out instead. Effects
// that move things for show ask Reduced() and fade instead.
namespace Motion {
bool Reduced();
void SetReduced(bool reduced);
// How long the fades that stand in for motion last.
inline constexpr float kFade = 0.15f;
}  // namespace Motion

class Tweener {
  public:
    struct Data;
    Tweener();
    ~Tweener();
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

    // Frame step.
    void Update(float dt);
    size_t Count() const;

    uint64_t Add(std::unique_ptr<Data> d);
    Data* Get(uint64_t id);
    void CompleteTween(uint64_t id);
    void KillTween(uint64_t id);
    int KillTarget(ObjectId target);
    void AttachToSequence(uint64_t seq, uint64_t child, float at, bool join, bool append);

    void RegisterAnimation(Object& target, UiAnimation a);
    void Restart(const std::string& id);
    void Backwards(const std::string& id);
    bool IsAnimationRunning(const std::string& id) const;
    // The ids the game may use. Once declared, registering an id not among them, or playing one
    // that no live object has registered, is a logged error instead of passing unnoticed.
    void DeclareIds(std::vector<std::string> ids);
    bool IsRegistered(const std::string& id) const;

    bool reduceMotion = false;

  private:
    struct Anim;
    void UpdateAnims(float dt);
    void ShowReduced(Anim& an, bool forward);
    std::vector<std::unique_ptr<Data>> tweens_;
    std::vector<std::unique_ptr<Anim>> anims_;
    bool animsRunning_ = false;  // some animation may be playing: the step walks them
    std::vector<std::string> declared_;
    bool Played(const std::string& id) const;
    std::vector<uint64_t> stepIds_;  // reused every step
    uint64_t nextId_ = 1;
};
