/*
 * Turns two equal balls of a column into one ball of the next number and goes on down the column
 * while equal numbers meet. Collisions link neighbours through BallTop and BallDown; an equal ball
 * landing on another starts LandingMerge, and CheckBallDown then calls FallingMerge for as long as
 * the ball below matches. The number changes at once, while score, text, pool and save follow in
 * the tween callbacks. The landing merge closes the column through _canChoise, and ReopenColumn
 * opens it after the chain, once mergesRunning is back to zero.
 */
#include "board/ball.h"

#include <algorithm>
#include <memory>

#include "board/boardevents.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/objectpooler.h"
#include "board/poolball.h"
#include "board/savedboard.h"
#include "platform/particles.h"
#include "player/datacontroll.h"

namespace {
Gamecontroll& G() {
    return *Gamecontroll::instance;
}

// Null without a running game or when IDColum names no column, so callers test the result before
// they touch the list.
Columcontroll* ColumnOf(const Ball& b) {
    if (!Gamecontroll::instance) return nullptr;
    auto& cols = G().Colum;
    if (b.IDColum < 0 || b.IDColum >= static_cast<int>(cols.size())) return nullptr;
    return cols[static_cast<size_t>(b.IDColum)]->GetComponent<Columcontroll>();
}

void Save() {
    if (DataControll::instance) DataControll::instance->SaveData();
}

void PlayAddEffect(Vec3 at) {
    if (!ObjectPooler::Instance) return;
    if (Object* fx = ObjectPooler::Instance->SpawnFromPool("addball", at, {}))
        if (auto* ps = fx->GetComponent<ParticleSystem>()) ps->Play();
}

void AddScore(int amount) {
    G().AddScore(amount);
    BoardEvents::Get().scoreChanged.Emit(G().Score);
}

void Play(BoardSound s) {
    BoardEvents::Get().sound.Emit(s);
}

const BallSkin* Skin() {
    return BoardEvents::Get().skin.Ask(nullptr);
}
}  // namespace

long long Ball::mergeCount = 0;

namespace {
// Counts a merge in its column for as long as any of its tweens lives: done, or killed with its
// ball (game over), the column is released either way.
class MergeUnderWay {
  public:
    // The tween callbacks share one object by copying the pointer. The Scale's callback takes its
    // copy before the Move's is released, so the count falls once per merge, not once per tween.
    static std::shared_ptr<MergeUnderWay> In(Columcontroll* col) {
        return std::make_shared<MergeUnderWay>(col);
    }
    explicit MergeUnderWay(Columcontroll* col) : column_(col) {
        if (col) ++col->mergesRunning;
    }
    ~MergeUnderWay() {
        if (column_) --column_->mergesRunning;
    }
    MergeUnderWay(const MergeUnderWay&) = delete;
    MergeUnderWay& operator=(const MergeUnderWay&) = delete;

  private:
    Ref<Columcontroll> column_;
};
}  // namespace

int Ball::Next(int number) {
    return number >= SavedBoard::kMaxBallNumber ? SavedBoard::kMaxBallNumber : number + 1;
}

// Adds in long long because the int sum could overflow before the cap is applied: a number one
// below the cap raised by 5 gives the cap.
int Ball::Raised(int number, int by) {
    return static_cast<int>(
        std::min<long long>(static_cast<long long>(number) + by, SavedBoard::kMaxBallNumber));
}

void Ball::Awake() {
    BallText = gameObject().GetComponentInChildren<Text>();
    if (!NumberText) NumberText = BallText;
    BallTextTF = BallText ? &BallText->gameObject() : nullptr;
    BallImage = gameObject().GetComponent<Image>();
    BallBox = gameObject().GetComponent<BoxCollider>();
}

void Ball::Freeze(Object& ballObject) {
    if (auto* b = ballObject.GetComponent<Body>()) b->SetConstraints(FreezePositionX | FreezeRotation);
}

// The reduced form fades from the ball's present alpha to 0. Its callbacks hold a Ref, so a ball
// destroyed during the fade is skipped.
TweenRef Ball::Stretch(Object& ballObject, float duration) {
    if (!Motion::Reduced()) return Tweens::Scale(ballObject, Vec3{1.2f, 2, 1}, duration);
    Ref<Ball> ball(ballObject.GetComponent<Ball>());
    auto alpha = [ball] { return ball && ball->BallImage ? ball->BallImage->color.a : 1.0f; };
    auto fade = [ball](float a) {
        if (!ball) return;
        if (ball->BallImage) ball->BallImage->color.a = a;
        if (ball->BallText) ball->BallText->color.a = a;
    };
    return Tweens::Float(ballObject, alpha, fade, 0, duration);
}

void Ball::Unstretch(Object& ballObject) {
    ballObject.SetLocalScale(Vec3::One());
    if (Ball* b = ballObject.GetComponent<Ball>()) {
        if (b->BallImage) b->BallImage->color.a = 1;
        if (b->BallText) b->BallText->color.a = 1;
    }
}

void Ball::SetValue() {
    if (NumberText) NumberText->text = std::to_string(IDBall);
}

void Ball::ChangeColor() {
    const BallSkin* skin = Skin();
    if (!skin) return;
    BallSkin::Look look = skin->For(IDBall, IDrow);
    if (BallImage) {
        if (look.sprite) BallImage->sprite = look.sprite;
        BallImage->SetNativeSize();
        BallImage->color = Color::White();
    }
    // After SetNativeSize, so that the collider gets the size of the new picture.
    if (BallBox) BallBox->SetSize(gameObject().size());
    if (BallText && look.number) BallText->color = *look.number;
    if (!BallTextTF || !look.numberAt) return;
    BallTextTF->SetActive(true);
    BallTextTF->SetLocalPosition(*look.numberAt);
}

// Both balls of a contact may get this call, but only the lower one sees the other above it, so
// one contact starts one merge. With different numbers they are just linked: the lower notes
// BallTop, the upper BallDown.
void Ball::OnCollisionEnter2D(const Collision2D& collision) {
    Object* other = collision.gameObject;
    if (!other) return;
    if (other->tag == cl) ChangeColor();
    Play(BoardSound::BallVaCham);
    Save();
    if (other->tag != ball) return;
    if (const BallSkin* skin = Skin(); skin && skin->RowDependent()) ChangeColor();
    Ball* o = other->GetComponent<Ball>();
    if (!o) return;
    float myY = gameObject().position().y, otherY = other->position().y;
    bool sameColumn = o->IDColum == IDColum;
    if (otherY > myY && sameColumn) {
        BallTop = other;
        Freeze(*other);
    }
    if (o->IDBall == IDBall && otherY > myY && sameColumn) {
        // A ball lifted in the frame it touched is in no list any more: it goes up, not in.
        Columcontroll* col = ColumnOf(*this);
        if (col && col->Holds(*other) && col->Holds(gameObject())) LandingMerge(*o);
        return;
    }
    if (o->IDBall == IDBall) return;
    if (otherY < myY && sameColumn) {
        BallDown = other;
        Freeze(*other);
    }
}

void Ball::OnTriggerEnter2D(BoxCollider& other) {
    if (other.gameObject().tag == ball) Freeze(other.gameObject());
}

// The lower ball survives. With two 3s it becomes 4 here but shows 3 until the Move ends, so a
// contact in between already compares with 4. The upper ball leaves the list at once, so that
// neither Count() nor a lift still sees it, and its collider goes off so that it can slide into
// this one.
void Ball::LandingMerge(Ball& upper) {
    if (!Gamecontroll::instance) return;
    ++mergeCount;
    int n = Next(IDBall);
    IDBall = n;
    Play(BoardSound::Hop);
    Columcontroll* col = ColumnOf(*this);
    if (col) col->_canChoise = false;
    if (col) col->Remove(upper.gameObject());
    auto merging = MergeUnderWay::In(col);
    if (upper.BallBox) upper.BallBox->SetEnabledCollider(false);
    Freeze(upper.gameObject());
    Ref<Ball> self(this), up(&upper);
    float t = G().time;
    // The move, then the scale-up: a chain's next merge comes 2 x time after this one.
    Tweens::Move(upper.gameObject(), gameObject().position(), t).OnComplete([self, up, n, t, merging] {
        if (!self || !Gamecontroll::instance) return;
        Ball& me = *self;
        RestartAnimation("scoretab");
        G().AddBall(n);
        AddScore(me.IDBall);
        G().Addcombo(me);
        me.SetValue();
        me.ChangeColor();
        if (up && PoolBall::poolball) PoolBall::poolball->DeActiveBall(up->gameObject());
        PlayAddEffect(me.BallTextTF ? me.BallTextTF->position() : me.gameObject().position());
        Freeze(me.gameObject());
        G().StartCheckLost();
        Tweens::Scale(me.gameObject(), 1.5f, t).OnComplete([self, t, merging] {
            if (!self) return;
            Tweens::Scale(self->gameObject(), 1.0f, t);
            // This callback still holds its MergeUnderWay, and a falling merge takes its own
            // before that is released, so mergesRunning doesn't reach zero between two links of a
            // chain.
            self->CheckBallDown();
            Save();
        });
    });
}

// Example: a 3 lands on a column of 5, 4, 3 from the bottom. The landing gives 4, falling merges
// give 5 and then 6, and with nothing below the 6 the reopening starts.
void Ball::CheckBallDown() {
    Ball* lower = BallDown ? BallDown->GetComponent<Ball>() : nullptr;
    // Both must still stand in the column: a ball the continue is clearing away sinks into nothing.
    Columcontroll* col = ColumnOf(*this);
    bool standing = col && col->Holds(gameObject()) && BallDown && col->Holds(*BallDown);
    if (lower && standing && BallDown->activeInHierarchy() && lower->IDBall == IDBall) {
        FallingMerge(*lower);
        return;
    }
    if (gameObject().activeInHierarchy()) ReturnCanChoiseCo = RT().routines.Start(this, ReopenColumn());
}

Routine Ball::ReopenColumn() {
    // About as long as the scale back to 1.0 begun in the same callback, so the ball is at rest
    // size when it can be lifted.
    co_await WaitSeconds(Gamecontroll::instance ? G().time : 0.1f);
    // An earlier chain's reopening must not open a column where another merge is still running.
    if (Columcontroll* col = ColumnOf(*this); col && col->mergesRunning <= 0) col->_canChoise = true;
}

// Here the upper ball goes, and the lower one carries the new number and the rest of the chain. A
// reopening this ball has pending is stopped, as the column must stay closed until the lower
// ball's own check.
void Ball::FallingMerge(Ball& lower) {
    if (!Gamecontroll::instance) return;
    RT().routines.Stop(ReturnCanChoiseCo);
    ReturnCanChoiseCo = {};
    ++mergeCount;
    int n = Next(lower.IDBall);
    lower.IDBall = n;
    Play(BoardSound::Hop);
    Columcontroll* col = ColumnOf(*this);
    if (col) col->Remove(gameObject());
    auto merging = MergeUnderWay::In(col);
    if (BallBox) BallBox->SetEnabledCollider(false);
    Ref<Ball> self(this), low(&lower);
    float t = G().time;
    Tweens::Move(gameObject(), lower.gameObject().position(), t).OnComplete([self, low, n, t, merging] {
        if (!low || !Gamecontroll::instance) return;
        Ball& lo = *low;
        RestartAnimation("scoretab");
        G().AddBall(n);
        AddScore(lo.IDBall);
        lo.SetValue();
        PlayAddEffect(lo.gameObject().position());
        Freeze(lo.gameObject());
        if (self && PoolBall::poolball) PoolBall::poolball->DeActiveBall(self->gameObject());
        G().StartCheckLost();
        Tweens::Scale(lo.gameObject(), 1.5f, t).OnComplete([low, t, merging] {
            if (!low || !Gamecontroll::instance) return;
            Ball& lo = *low;
            // The digits changed when the Move ended; the look follows only now, after the
            // scale-up.
            lo.ChangeColor();
            lo.CheckBallDown();
            Tweens::Scale(lo.gameObject(), 1.0f, t);
            G().Addcombo(lo);
            G().BallDownCombo(lo);
            Save();
        });
    });
}
