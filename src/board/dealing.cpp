// Dealing new rows, the value pool's retirement of small numbers, and the fix ball.
#include <algorithm>

#include "board/ball.h"
#include "board/boardevents.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "platform/log.h"
#include "services/bridgecontroller.h"

using KorvanePlay::Bridge::BridgeController;

namespace {
int Threshold() {
    return BridgeController::instance ? BridgeController::instance->levelconditional()
                                      : Prefs::GetInt("levelconditional");
}

// Whether the pool has a ball for every place `rows` rows fill. The balls skills 2 and 3 take away
// stay out of the pool until their effect ends (1.2 s), though nothing lands on them.
bool PoolCovers(const Gamecontroll& g, int rows) {
    if (!PoolBall::poolball) return true;
    size_t needed = 0;
    for (size_t i = 0; i < g.Colum.size(); ++i)
        needed +=
            static_cast<size_t>(std::clamp(g.maxBall - g.ColumAt(static_cast<int>(i)).Count(), 0, rows));
    const auto& free = PoolBall::poolball->BallNotActive;
    return static_cast<size_t>(
               std::count_if(free.begin(), free.end(), [](const auto& b) { return bool(b); })) >= needed;
}

void RemoveFirst(std::vector<int>& pool, int v) {
    auto it = std::find(pool.begin(), pool.end(), v);
    if (it != pool.end()) pool.erase(it);
}
}  // namespace

int Gamecontroll::RowsFor(const std::vector<int>& counts) {
    int a = 0, b = 0;
    for (int c : counts) {
        if (c == 3) ++a;
        if (c > 3) ++b;
    }
    if (b >= 3) return 1;
    if (a >= 3) return 2;
    return 3;
}

void Gamecontroll::CheckColum() {
    _CheckADS = true;
    Ref<Gamecontroll> self(this);
    auto action = [self] {
        if (!self) return;
        Gamecontroll& g = *self;
        if (!BoardEvents::Get().pauseMenuShowing.Any()) {
            std::vector<int> counts;
            for (size_t i = 0; i < g.Colum.size(); ++i)
                counts.push_back(g.ColumAt(static_cast<int>(i)).Count());
            int rows = RowsFor(counts);
            g.Draw(rows, static_cast<float>(rows), 0);
        }
        g._CheckADS = false;
    };
    if (BridgeController::instance)
        BridgeController::instance->ShowIntersitialAd(action);
    else
        action();
}

void Gamecontroll::Draw(int Value, float timeActive, float timeDelay) {
    // Rows dealt onto the balls skill 1 is taking away would stack past the spawn point and push
    // each other out of the column's order.
    if (DrawActive || moveBall || BoardEvents::Get().removedBallsStanding.Any()) return;
    // Short of balls, the rows would come out with gaps and an error: the deal waits for the pool.
    if (!PoolCovers(*this, Value)) return;
    BoardEvents::Get().sound.Emit(BoardSound::Draw);
    if (MaxBallID >= Threshold()) {
        LogInfo("MaxBallID " + std::to_string(MaxBallID));
        CheckDeleteBall();
    }
    DrawActive = true;
    RT().routines.Start(this, DrawBall(Value, timeDelay));
    RT().routines.Start(this, ActiveDraw(timeActive));
}

Routine Gamecontroll::ActiveDraw(float timeActive) {
    co_await WaitSeconds(timeActive);
    DrawActive = false;
}

int Gamecontroll::PickIndex(int n, bool fillsColumn, int maxBallID, Random& random) {
    int half = n / 2;
    if (maxBallID <= 15) return fillsColumn ? random.Range(0, half) : random.Range(0, n);
    int r = random.Range(0, 100);
    return r <= 66 ? random.Range(half, n) : random.Range(0, half);
}

Routine Gamecontroll::DrawBall(int Value, float timeDelay) {
    co_await WaitSeconds(timeDelay);
    while (Value > 0) {
        for (size_t i = 0; i < Colum.size(); ++i) {
            std::vector<int> work = numberValue;
            Columcontroll& col = ColumAt(static_cast<int>(i));
            if (col.Count() >= maxBall) continue;
            co_await EndOfFrame();
            // The new ball's row is the column's length after it is appended.
            bool fills = col.Count() + 1 == maxBall;
            int n = static_cast<int>(work.size());
            int idx = PickIndex(n, fills, MaxBallID, Rand());
            PlaceBall(col, n > 0 ? work[static_cast<size_t>(std::clamp(idx, 0, n - 1))] : 1);
        }
        StartCheckLost();
        --Value;
        co_await WaitSeconds(0.5);
    }
    DrawFixCongrac();
    CheckLevel();
}

void Gamecontroll::CheckDeleteBall() {
    LogInfo("MaxBallID " + std::to_string(MaxBallID));
    int threshold = Threshold();
    // A threshold from the remote settings may be anything: the difference is taken without overflow.
    if (MaxBallID >= threshold)
        IDballdelete =
            static_cast<int>(std::min<long long>(static_cast<long long>(MaxBallID) - threshold, MaxBallID));
    if (IDballdelete < 0) IDballdelete = 0;
    LogInfo("IDballdelete " + std::to_string(IDballdelete));
    IDballdeleteDic.clear();
    for (int k = 1; k < IDballdelete; ++k)
        IDballdeleteDic[k] = 0;
    _needfix = false;
    if (IDballdeleteDic.empty()) return;
    int last = static_cast<int>(IDballdeleteDic.size()) - 1;
    if (PoolBall::poolball)
        for (auto& o : PoolBall::poolball->BallActive) {
            if (!o) continue;
            int id = o->GetComponent<Ball>()->IDBall;
            if (id >= 1 && id <= last) ++IDballdeleteDic[id];
        }
    for (int k = 1; k <= last; ++k)
        if (IDballdeleteDic[k] % 2 == 1) {
            _needfix = true;
            break;
        }
    for (int v = 0; v <= IDballdelete; ++v)
        RemoveFirst(numberValue, v);
}

void Gamecontroll::DrawFixCongrac() {
    _needfix = false;
    int k = 0;
    int last = static_cast<int>(IDballdeleteDic.size()) - 1;
    for (int key = 1; key <= last; ++key) {
        if (IDballdeleteDic[key] % 2 == 1) {
            _needfix = true;
            k = key;
            RemoveFirst(numberValue, key);
            break;
        }
        LogInfo("DrawFixCongrac pass " + std::to_string(key));
    }
    if (!_needfix) return;
    LogInfo("DrawFixCongrac " + std::to_string(k));
    for (size_t i = 0; i < Colum.size(); ++i) {
        Columcontroll& col = ColumAt(static_cast<int>(i));
        if (col.Count() < maxBall) {
            PlaceBall(col, k);
            _needfix = false;
            break;
        }
    }
    StartCheckLost();
}
