/*
 * Carries one ball at a time between columns: a tap lifts a column's top ball when none is held,
 * and the next tap drops it there or sends it back. The held ball, its source column and the flags
 * Choise, canmove and moveBall sit in Gamecontroll, shared by the columns, while Balllist keeps
 * each column's order. A dropped ball joins a list only when its tween ends; until then BallChoise
 * stays set, which keeps Lift from taking another.
 */
#include "board/columcontroll.h"

#include <algorithm>

#include "board/ball.h"
#include "board/boardevents.h"
#include "board/gamecontroll.h"

namespace {
Gamecontroll& G() {
    return *Gamecontroll::instance;
}

void Play(BoardSound s) {
    BoardEvents::Get().sound.Emit(s);
}
}  // namespace

bool Columcontroll::Holds(const Object& ball) const {
    return std::any_of(Balllist.begin(), Balllist.end(),
                       [&](const Ref<Object>& r) { return r.get() == &ball; });
}

// Also sweeps out references to destroyed objects, so Count() can fall by more than one.
void Columcontroll::Remove(const Object& ball) {
    std::erase_if(Balllist, [&](const Ref<Object>& r) { return r.get() == &ball || !r; });
}

void Columcontroll::ChoiseBall() {
    if (!Gamecontroll::instance) return;
    if (!G().Choise)
        Lift();
    else
        Drop();
}

void Columcontroll::Lift() {
    Gamecontroll& g = G();
    if (!g.canmove || Balllist.empty() || g.DrawActive || g.BallChoise || !_canChoise) return;
    Play(BoardSound::Len);
    // The previous move's release timer, this column's too (a ball dropped here and lifted again at
    // once), must not hand taps back (or let a deal start) while this ball is still rising or held: a
    // drop then would carry a ball that is still simulated, and a deal could fill its column.
    for (size_t i = 0; i < g.Colum.size(); ++i) {
        Columcontroll& col = g.ColumAt(static_cast<int>(i));
        if (col.moveCo) {
            RT().routines.Stop(col.moveCo);
            col.moveCo = {};
        }
    }
    // Kept for a refused drop, which sends the ball back to this point.
    g.StartSpaw = spaw;
    g.moveBall = true;
    g.CollumGet = &gameObject();
    g.canmove = false;
    Ref<Object> top = Balllist.back();
    if (!top) return;
    if (auto* body = top->GetComponent<Body>()) body->SetVelocity({0, 0});
    g.Choise = true;
    // Off the list before it rises, so a drop back onto this column is compared with the ball that
    // lay beneath it.
    Balllist.pop_back();
    g.BallChoise = top;
    Ball& t = *top->GetComponent<Ball>();
    if (t.BallDown)
        if (Ball* down = t.BallDown->GetComponent<Ball>()) down->BallTop = nullptr;
    Ref<Columcontroll> self(this);
    Tweens::Move(*top, spaw, g.time).OnComplete([self, top] {
        if (!self || !top) return;
        // Taps work again from here, but moveBall stays true, so Draw deals no rows while the ball
        // is held.
        self->Returnmove(true, 0);
        Ball& b = *top->GetComponent<Ball>();
        b.body().SetSimulated(false);
        b.BallDown = nullptr;
        b.BallTop = nullptr;
        Ball::Freeze(*top);
    });
}

void Columcontroll::Drop() {
    Gamecontroll& g = G();
    if (!g.canmove || Count() > g.maxBall || !_canChoise) return;
    Ref<Object> held = g.BallChoise;
    if (!held) return;
    Ball& h = *held->GetComponent<Ball>();
    Play(BoardSound::Len);
    if (!Balllist.empty() && Balllist.back()) BallTopID = Balllist.back()->GetComponent<Ball>()->IDBall;
    if (!Balllist.empty() && BallTopID != h.IDBall && IDColum != h.IDColum) g.StopCombo();
    // On a top ball of 5, a held 5 is accepted even when the column is full, since the two will
    // merge; a 4 needs a free place, and a 6 is refused. Emptiness is tested first because
    // BallTopID then still has an older value.
    bool accepted =
        Balllist.empty() || h.IDBall == BallTopID || (h.IDBall < BallTopID && Count() < g.maxBall);
    Ref<Columcontroll> self(this);
    if (accepted) {
        if (Count() >= 2 && h.IDBall != BallTopID) g.canmove = false;
        g.Choise = false;
        h.IDColum = IDColum;
        Tweens::Move(*held, spaw, g.time).OnComplete([self, held] {
            if (!self || !held || !Gamecontroll::instance) return;
            Columcontroll& c = *self;
            c.Returnmove(false, 0.2f);
            Ball::Freeze(*held);
            Ball& b = *held->GetComponent<Ball>();
            b.body().SetSimulated(true);
            // Must be listed before it lands: OnCollisionEnter2D merges only balls that the column
            // holds.
            c.Balllist.push_back(held);
            b.IDrow = c.Count();
            G().BallChoise = nullptr;
            G().StartCheckLost();
        });
        return;
    }
    Play(BoardSound::MoveError);
    if (IDColum != h.IDColum) BoardEvents::Get().moveRefused.Emit();
    g.canmove = false;
    g.Choise = false;
    float t = g.time;
    Tweens::Move(*held, spaw, t).OnComplete([self, held, t] {
        if (!held || !Gamecontroll::instance) return;
        Tweens::Move(*held, G().StartSpaw, t).OnComplete([self, held] {
            if (!self || !held || !Gamecontroll::instance) return;
            // The ball goes back on the list of CollumGet, the column it was lifted from, not on
            // this one's.
            self->ReturnBall(false, 0.2f);
            G().StartCheckLost();
            G().BallChoise = nullptr;
            Ball::Freeze(*held);
        });
    });
}

void Columcontroll::ReturnBall(bool moveball, float time) {
    Returnmove(moveball, time);
    Gamecontroll& g = G();
    Ref<Object> held = g.BallChoise;
    if (held) {
        Ball::Freeze(*held);
        held->GetComponent<Body>()->SetSimulated(true);
        if (g.CollumGet)
            if (auto* from = g.CollumGet->GetComponent<Columcontroll>()) from->Balllist.push_back(held);
    }
    g.Choise = false;
    g.BallChoise = nullptr;
}

void Columcontroll::Returnmove(bool moveball, float time) {
    if (moveCo) RT().routines.Stop(moveCo);
    moveCo = RT().routines.Start(this, Returncanmove(moveball, time));
}

// With moveball true, moveBall is left as it stands, for a ball still held; false clears it, which
// lets deals start again.
Routine Columcontroll::Returncanmove(bool moveball, float time) {
    co_await WaitSeconds(time);
    if (!Gamecontroll::instance) co_return;
    if (!moveball) G().moveBall = false;
    G().canmove = true;
}
