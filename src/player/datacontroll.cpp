#include "player/datacontroll.h"

#include "board/ball.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "board/savedboard.h"
#include "platform/files.h"
#include "platform/log.h"

Ref<DataControll> DataControll::instance;

void DataControll::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    // Every save of a frame lands in one write of the board file, at the frame's end.
    RT().AddEndOfFrameHook(*this, [this] { FlushBoard(); });
}

void DataControll::Start() {
    LoadData();
}

void DataControll::OnApplicationPause(bool pause) {
    // Going to the background may be the last chance a phone gives: the file is on disk before we go on.
    if (pause) {
        FlushBoard();
        WaitForBoardFile();
    }
}

void DataControll::OnDestroy() {
    FlushBoard();
    writer_.reset();  // writes what is pending
}

void DataControll::WaitForBoardFile() {
    if (writer_) writer_->Wait();
}

void DataControll::SaveData() {
    Score(Gamecontroll::instance ? Gamecontroll::instance->Score : 0);
    PlayAgain("true");
    SaveDataBall();
}

void DataControll::SaveDataBall() {
    boardDirty_ = true;
}

void DataControll::FlushBoard() {
    if (held_ || !HasRuntime()) return;
    Ballclone record;
    if (PoolBall::poolball) {
        record.balls.reserve(PoolBall::poolball->BallActive.size());
        for (const Ref<Object>& o : PoolBall::poolball->BallActive) {
            if (!o) continue;
            const Ball* b = o->GetComponent<Ball>();
            record.balls.emplace_back(b->IDBall, b->IDColum, b->IDrow);
        }
    }
    // Comparing the records is cheap; only a changed board is written.
    bool changed = !writtenKnown_ || record.balls != written_;
    if (!changed && !boardDirty_) return;
    boardDirty_ = false;
    if (!changed) return;
    if (!writer_)
        writer_ = std::make_unique<BackgroundFileWriter>(
            Paths::DataFile(SavedBoard::kFileName),
            [](const std::string& e) { LogError("could not save the board: " + e); });
    written_ = record.balls;
    writer_->Submit([record = std::move(record)] { return SavedBoard::Write(record); });
    writtenKnown_ = true;
    ++boardWrites_;
}

void DataControll::LoadData() {
    if (!Gamecontroll::instance) return;
    auto text = Files::ReadAll(Paths::DataFile(SavedBoard::kFileName));
    if (!text) return;
    std::string error;
    auto records = SavedBoard::Read(*text, &error);
    for (const DataBall& b : records)
        Gamecontroll::instance->oldballs.push_back({b.IDBall, b.IDColum, b.IDrow});
    if (!error.empty()) LogWarning("saved board: " + error + "; the rest of the file is skipped");
}
