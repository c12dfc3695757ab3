#include "player/datacontroll.h"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "board/ball.h"
#include "board/columcontroll.h"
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
    loaded_ = true;
}

void DataControll::OnApplicationPause(bool pause) {
    // Going to the background may be the last chance a phone gives: the file is on disk before we go on.
    if (pause) SaveBoardNow();
}

void DataControll::OnDestroy() {
    FlushBoard();
    writer_.reset();  // writes what is pending
}

void DataControll::WaitForBoardFile() {
    if (writer_) writer_->Wait();
}

void DataControll::SaveBoardNow() {
    FlushBoard();
    WaitForBoardFile();
}

void DataControll::SaveData() {
    progressDirty_ = true;
    SaveDataBall();
}

void DataControll::SaveDataBall() {
    boardDirty_ = true;
}

void DataControll::ForgetPendingSave() {
    progressDirty_ = false;
    boardDirty_ = false;
    held_ = true;  // the old game's board must not be written over the new game's values
}

std::vector<DataBall> DataControll::BoardPicture() {
    std::vector<DataBall> out;
    BoardPicture(out);
    return out;
}

void DataControll::BoardPicture(std::vector<DataBall>& out) {
    out.clear();
    Gamecontroll* g = Gamecontroll::instance.get();
    if (!g) return;
    const Object* held = g->BallChoise.get();
    const Object* from = g->CollumGet.get();
    for (size_t i = 0; i < g->Colum.size(); ++i) {
        const Columcontroll& col = g->ColumAt(static_cast<int>(i));
        int row = 0;
        for (const Ref<Object>& o : col.Balllist)
            if (o) out.emplace_back(o->GetComponent<Ball>()->IDBall, col.IDColum, ++row);
        // A lifted ball, or one on its way to another column, belongs where it came from until it lands.
        if (held && from == &col.gameObject())
            out.emplace_back(held->GetComponent<Ball>()->IDBall, col.IDColum, ++row);
    }
}

bool DataControll::BoardSettled() {
    Gamecontroll* g = Gamecontroll::instance.get();
    if (!g) return false;
    for (size_t i = 0; i < g->Colum.size(); ++i) {
        const Columcontroll& col = g->ColumAt(static_cast<int>(i));
        // An equal ball dropped onto a full column stands there until the merge takes it.
        if (col.mergesRunning > 0 || col.Count() > g->maxBall) return false;
    }
    return true;
}

void DataControll::FlushBoard() {
    if (!HasRuntime() || held_ || !loaded_ || !Gamecontroll::instance) return;
    if (!BoardSettled()) return;  // the marks stay; a later frame saves the settled board
    if (!writer_)
        writer_ = std::make_unique<BackgroundFileWriter>(
            Paths::DataFile(SavedBoard::kFileName),
            [](const std::string& e) {
                LogError("could not save the board: " + e +
                         "; the last saved board is kept, saving again each second");
            },
            [] { LogInfo("the board is saved again"); });
    if (writer_->failures() != failuresSeen_) {
        // The disk refused the last write (full, perhaps): the board is written again a second later.
        failuresSeen_ = writer_->failures();
        writtenKnown_ = false;
        retryAt_ = Time::unscaledTime() + 1;
    }
    BoardPicture(picture_);
    Trace(picture_);
    // Comparing the records is cheap; only a changed board is written.
    bool changed = !writtenKnown_ || picture_ != written_;
    if (changed && Time::unscaledTime() < retryAt_) return;
    if (changed) {
        written_ = picture_;
        Ballclone record{written_};
        writer_->Submit([record = std::move(record)] { return SavedBoard::Write(record); });
        writtenKnown_ = true;
        ++boardWrites_;
    }
    boardDirty_ = false;
    if (!progressDirty_) return;
    if (!firstWriteLanded_) {
        // Until this game's board is on disk the file may be an older game's: "Playagain" must not
        // point at it yet.
        writer_->Wait();
        if (writer_->written() == 0) return;
        firstWriteLanded_ = true;
    }
    progressDirty_ = false;
    Score(Gamecontroll::instance->Score);
    PlayAgain("true");
}

void DataControll::Trace(const std::vector<DataBall>& picture) {
    // TUMBLOO_BOARD_TRACE=FILE appends every board the game stands in between two steps, one
    // JSON line each: scripts/kill-test compares what a killed game saved against these.
    static const char* path = std::getenv("TUMBLOO_BOARD_TRACE");
    if (!path || !*path || (traced_ && picture == lastTraced_)) return;
    traced_ = true;
    lastTraced_ = picture;
    nlohmann::json line = nlohmann::json::array();
    for (const DataBall& b : picture)
        line.push_back({b.IDBall, b.IDColum, b.IDrow});
    if (FILE* f = std::fopen(path, "a")) {
        std::fputs((line.dump() + "\n").c_str(), f);
        std::fclose(f);
    }
}

void DataControll::LoadData() {
    if (!Gamecontroll::instance) return;
    Gamecontroll& g = *Gamecontroll::instance;
    auto text = Files::ReadAll(Paths::DataFile(SavedBoard::kFileName));
    if (!text) return;
    std::string error;
    auto records = SavedBoard::Read(*text, &error);
    if (!error.empty()) LogWarning("saved board: " + error + "; the rest of the file is skipped");
    std::vector<std::string> dropped;
    SavedBoard::Shape shape{static_cast<int>(g.Colum.size()), g.maxBall};
    for (const DataBall& b : SavedBoard::Placeable(records, shape, &dropped))
        g.oldballs.push_back({b.IDBall, b.IDColum, b.IDrow});
    for (const std::string& d : dropped)
        LogWarning("saved board: " + d + "; it is left out");
}
