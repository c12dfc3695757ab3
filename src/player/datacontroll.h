// The player's values that outlive a run, as properties over the settings store (nothing is
// cached), plus the board file writer and reader.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board/savedboard.h"
#include "platform/filewriter.h"
#include "platform/runtime.h"

class DataControll : public Component {
  public:
    static Ref<DataControll> instance;

    std::string Tutfirttime() const { return Prefs::GetString("tut"); }
    void Tutfirttime(const std::string& v) { Prefs::SetString("tut", v); }
    int hightestScore() const { return Prefs::GetInt("hightestscore"); }
    void hightestScore(int v) { Prefs::SetInt("hightestscore", v); }
    std::string firtlost() const { return Prefs::GetString("firstlost"); }
    void firtlost(const std::string& v) { Prefs::SetString("firstlost", v); }
    int Level() const { return Prefs::GetInt("level"); }
    void Level(int v) { Prefs::SetInt("level", v); }
    int BestLevel() const { return Prefs::GetInt("bestlevel"); }
    void BestLevel(int v) { Prefs::SetInt("bestlevel", v); }
    int Score() const { return Prefs::GetInt("score"); }
    void Score(int v) { Prefs::SetInt("score", v); }
    std::string PlayAgain() const { return Prefs::GetString("Playagain"); }
    void PlayAgain(const std::string& v) { Prefs::SetString("Playagain", v); }
    std::string Rategame() const { return Prefs::GetString("rate"); }
    void Rategame(const std::string& v) { Prefs::SetString("rate", v); }

    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool pause) override;
    void OnDestroy() override;

    // Marks the game for saving: the stored score and "Playagain" are written together with the
    // board file, at the end of the frame, once the board stands between two steps.
    void SaveData();
    // Marks the board file for rewriting. The file is brought up to date at the end of a frame in
    // which the board changed and stands between two steps (no merge half-done).
    void SaveDataBall();
    void LoadData();
    // Hands a changed board to the file writer (end of frame, pause, shutdown).
    void FlushBoard();
    // Waits until the board file on disk holds every board handed over so far.
    void WaitForBoardFile();
    // Both: the board as it stands is on disk when this returns (before a payment the change is
    // worth, or going to the background).
    void SaveBoardNow();
    long long boardWrites() const { return boardWrites_; }
    // Which of those boards (1 for the first) the file holds now; 0 when none of them yet.
    long long boardOnDisk() const { return writer_ ? writer_->onDisk() : 0; }
    // While held the file keeps its last board: during game over (the lost board comes back if the
    // app is closed now) and while a saved board is being restored (a kill then loses nothing).
    void HoldBoardFile(bool hold) { held_ = hold; }
    bool boardHeld() const { return held_; }
    // A new game forgets the old one: nothing pending is saved for it any more.
    void ForgetPendingSave();

    // The board as the file holds it: column by column, bottom first, rows counted from 1, the
    // lifted ball on top of the column it came from.
    static std::vector<DataBall> BoardPicture();
    static void BoardPicture(std::vector<DataBall>& out);
    // No merge is under way and no column holds more than it can: the picture is a board between
    // two steps.
    static bool BoardSettled();

  private:
    void Trace(const std::vector<DataBall>& picture);
    bool boardDirty_ = false;
    bool progressDirty_ = false;
    bool held_ = false;
    // Until Start has read the board file, the board on screen is not the game yet: going to the
    // background in the frame the screen is built would write an empty board over the saved one.
    bool loaded_ = false;
    std::vector<DataBall> written_;  // the board last handed to the writer
    std::vector<DataBall> picture_;  // this frame's board, kept to spare an allocation a frame
    std::unique_ptr<BackgroundFileWriter> writer_;
    bool writtenKnown_ = false;
    long long boardWrites_ = 0;
    long long failuresSeen_ = 0;
    double retryAt_ = 0;
    bool firstWriteLanded_ = false;
    bool traced_ = false;
    std::vector<DataBall> lastTraced_;
};
