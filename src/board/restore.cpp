// Rebuilding a saved board row by row, bottom first.
#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "player/datacontroll.h"

void Gamecontroll::DrawoldBall() {
    if (!DrawActive && !moveBall) DrawActive = true;
    if (DataControll::instance) DataControll::instance->HoldBoardFile(true);
    AddValueOldBall();
    RT().routines.Start(this, DrawOldBallIE(static_cast<int>(oldballs.size()), 1));
}

void Gamecontroll::AddValueOldBall() {
    maxValueOldball = 0;
    for (const OldBall& b : oldballs)
        maxValueOldball = std::max(maxValueOldball, b.IDBall);
    MaxBallID = maxValueOldball;
    if (maxValueOldball >= 7)
        for (int v = 4; v <= maxValueOldball - 3; ++v)
            numberValue.push_back(v);
}

Routine Gamecontroll::DrawOldBallIE(int Value, float timeDelay) {
    // However the restore ends (done, or stopped by a run-out or a new game), the board file is
    // written again from then on.
    struct ReleaseFile {
        ~ReleaseFile() {
            if (DataControll::instance) DataControll::instance->HoldBoardFile(false);
        }
    } release;
    co_await WaitSeconds(timeDelay);
    // The loader keeps only records that fit the board, so one pass over the rows places each
    // exactly once.
    for (int r = 0; r <= maxBall; ++r) {
        for (size_t c = 0; c < Colum.size(); ++c) {
            Columcontroll& col = ColumAt(static_cast<int>(c));
            for (const OldBall& rec : oldballs) {
                if (Value <= 0) break;
                if (rec.IDrow != r || rec.IDColum != col.IDColum || col.Count() >= maxBall) continue;
                if (Ball* b = PlaceBall(col, rec.IDBall)) {
                    b->IDrow = rec.IDrow;
                    b->ChangeColor();  // the look of the row it was saved in
                }
                --Value;
                StartCheckLost();
                if (Value == 0) DrawActive = false;
                co_await WaitSeconds(0.02);
            }
        }
        co_await WaitSeconds(0.3);
    }
    // Also when there was nothing to place, picking must come back.
    DrawActive = false;
    if (DataControll::instance) DataControll::instance->HoldBoardFile(false);
    CheckLevel();
    CheckDeleteBall();
}
