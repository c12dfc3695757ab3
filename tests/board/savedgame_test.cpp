// The saved game: what the board file holds at every moment, what a start brings back from it, and
// what damaged files and settings do to it.
#include <gtest/gtest.h>

#include <climits>
#include <nlohmann/json.hpp>

#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "board/savedboard.h"
#include "platform/files.h"
#include "platform/log.h"
#include "player/datacontroll.h"
#include "support/fixture.h"

namespace {
using Board = std::vector<std::vector<int>>;

// A board file with one record per ball: {number, column, row}.
std::string FileOf(const std::vector<DataBall>& balls) {
    return SavedBoard::Write(Ballclone{balls});
}

// The file's balls column by column, in file order.
Board ColumnsOf(const std::vector<DataBall>& balls) {
    // Records with a column outside 0 to 4 are dropped before the column is used as an index; rows
    // are not looked at. kTwoColumns becomes {{4, 9, 2}, {}, {}, {7, 3}, {}}.
    Board out(5);
    for (const DataBall& b : balls)
        if (b.IDColum >= 0 && b.IDColum < 5) out[static_cast<size_t>(b.IDColum)].push_back(b.IDBall);
    return out;
}

// Adds the saved-game setup to GameFixture. Tests write a board file and settings first, then
// start the game and compare the columns on screen or in the file with the records they wrote.
class SavedGame : public GameFixture {
  protected:
    // A player past the first run with an interrupted game saved as `file`.
    void SaveInterruptedGame(const std::string& file, int score = 0) {
        // Make comes first because the settings below go through the store of the session. The
        // score lives in that store, not in the board file, so a test of a resumed game has to set
        // up both.
        Make();
        MarkTutorialDone();
        rt().store().SetString("Playagain", "true");
        rt().store().SetInt("score", score);
        ASSERT_TRUE(Files::WriteAtomic(dir_.File(SavedBoard::kFileName), file));
    }
    std::vector<DataBall> FileNow() {
        // The wait comes before the read so that a write still under way is not compared. Without
        // a DataControll the file is read as it stands.
        if (DataControll::instance) DataControll::instance->WaitForBoardFile();
        auto text = Files::ReadAll(dir_.File(SavedBoard::kFileName));
        // A missing file gives an empty list, the same result as a file without records.
        return text ? SavedBoard::Read(*text) : std::vector<DataBall>{};
    }
    // Looks for part of a message among the recent warnings. These outlive a single case, so a
    // test with several cases clears them before each one.
    bool Warned(const std::string& text) {
        for (const auto& l : Log::Recent())
            if (l.level == Log::Level::Warning && l.text.find(text) != std::string::npos) return true;
        return false;
    }
};

// The five numbers all differ, so no merge can change the board while it is restored. The empty
// columns between 0 and 3 show whether a ball comes back in its own column.
const std::vector<DataBall> kTwoColumns = {{4, 0, 1}, {9, 0, 2}, {2, 0, 3}, {7, 3, 1}, {3, 3, 2}};
}  // namespace

TEST_F(SavedGame, ClosingAResumedGameAtAnyMomentKeepsItsBoardAndScore) {
    // Seconds after the start at which the game is closed: before, during and after the restore.
    for (double closeAt : {0.05, 0.9, 1.4, 2.0, 6.0}) {
        SCOPED_TRACE(closeAt);
        SaveInterruptedGame(FileOf(kTwoColumns), 321);
        StartGame(closeAt);
        // The board file is not written again by the test here, so the second start depends on
        // what the first run left behind, even when it was cut off partway through the restore.
        Restart();  // closed, and started again on the same folder
        StartGame(8.0);
        EXPECT_EQ(Columns(), ColumnsOf(kTwoColumns));
        EXPECT_EQ(G().Score, 321) << "the score comes back through the store";
        EXPECT_EQ(rt().store().GetString("Playagain"), "true");
    }
}

TEST_F(SavedGame, TheBoardFileOnlyEverHoldsABoardBetweenSteps) {
    Make();
    MarkTutorialDone();
    StartGame(3.5);
    ClearBoard();
    auto place = [&](int col, int value) {
        PlaceBall(col, value);
        // Lets each ball settle before the next one, so that the file holds all three when it is
        // compared with `before`.
        Wait(0.6);
    };
    place(0, 5);
    place(0, 4);
    place(1, 4);
    // The 4 of column 1 goes onto the 4 of column 0: a landing merge makes 5, which sinks into the 5.
    const Board before = {{5, 4}, {4}, {}, {}, {}};
    // The moved ball may be saved in its new column before it merges. From {5, 4, 4} the merges
    // run through {5, 5} to {6}; {5, 5} is not among the accepted boards, so a file written
    // between the two merges fails the test.
    const Board landed = {{5, 4, 4}, {}, {}, {}, {}};
    const Board after = {{6}, {}, {}, {}, {}};
    ASSERT_EQ(ColumnsOf(FileNow()), before);
    Tap("column-1");
    // 150 frames are 2.5 seconds, enough for the move and both merges. The second tap comes 0.2
    // seconds after the first, and the file is read after each frame so that a state lasting one
    // frame is still seen.
    for (int frame = 0; frame < 150; ++frame) {
        if (frame == 12) Tap("column-0");
        Wait(1.0 / 60);
        auto file = FileNow();
        SCOPED_TRACE(frame);
        ASSERT_EQ(SavedBoard::Problem(file, {5, 7}), "");
        Board seen = ColumnsOf(file);
        ASSERT_TRUE(seen == before || seen == landed || seen == after)
            << "never the absorbed ball back, never a merge half-done: " << nlohmann::json(seen).dump();
    }
    EXPECT_EQ(ColumnsOf(FileNow()), after);
    EXPECT_EQ(rt().store().GetInt("score"), G().Score) << "the stored score goes with the board";
}

// Each case mixes records that fit with some that do not. With rows 1, 1, 2, 2 up to 4, 4 in one
// column, each row is in range, but the column is full after seven balls, so the 8 is dropped and
// the rest keep their file order.
TEST_F(SavedGame, RecordsThatDoNotFitTheBoardAreLeftOutAndTheRestComesBackOnce) {
    struct Case {
        const char* name;
        std::vector<DataBall> file;
        Board expected;
    } cases[] = {
        {"a number the game never reaches", {{INT_MAX, 0, 1}, {3, 1, 1}, {65, 2, 1}}, {{}, {3}, {}, {}, {}}},
        {"numbers below 1", {{INT_MIN, 0, 1}, {0, 1, 1}, {-4, 2, 1}, {2, 3, 1}}, {{}, {}, {}, {2}, {}}},
        {"rows 1 to 8 in one column",
         {{1, 2, 1}, {2, 2, 2}, {3, 2, 3}, {4, 2, 4}, {5, 2, 5}, {6, 2, 6}, {7, 2, 7}, {8, 2, 8}},
         {{}, {}, {1, 2, 3, 4, 5, 6, 7}, {}, {}}},
        {"rows out of range", {{5, 0, 1}, {3, 0, 2}, {5, 0, 9}, {3, 0, -1}}, {{5, 3}, {}, {}, {}, {}}},
        {"columns out of range", {{5, -1, 1}, {3, 5, 1}, {6, 4, 1}}, {{}, {}, {}, {}, {6}}},
        {"more than a column holds",
         {{1, 1, 1}, {2, 1, 1}, {3, 1, 2}, {4, 1, 2}, {5, 1, 3}, {6, 1, 3}, {7, 1, 4}, {8, 1, 4}},
         {{}, {1, 2, 3, 4, 5, 6, 7}, {}, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a warning from the case before would satisfy the check below.
        Log::ClearRecent();
        SaveInterruptedGame(FileOf(c.file));
        StartGame(8.0);
        EXPECT_EQ(Columns(), c.expected);
        EXPECT_TRUE(Warned("it is left out"));
        EXPECT_FALSE(G().DrawActive);
        EXPECT_LE(G().numberValue.size(), 64u)
            << "the pool grows with the numbers kept, not the ones left out";
        // Taken from the expected board rather than the file: in the first case it is 3, so a
        // dropped INT_MAX or 65 must not count as the highest ball.
        int highest = 0;
        for (const auto& col : c.expected)
            for (int v : col)
                highest = std::max(highest, v);
        EXPECT_EQ(G().MaxBallID, highest);
        session_.reset();
    }
}

TEST_F(SavedGame, SettingsThatCannotBeReadKeepAnIntactBoard) {
    struct Case {
        const char* name;
        bool damaged;  // else the file is there but cannot be opened at all (a folder in its place)
        bool boardFile;
        Board expected;
    } cases[] = {
        {"damaged: an intact board is restored", true, true, ColumnsOf(kTwoColumns)},
        {"damaged, no board: the first-run board", true, false, {{1}, {1}, {3}, {2}, {3}}},
        {"unreadable: an intact board is restored", false, true, ColumnsOf(kTwoColumns)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, apart from the fixture's own. The damaged settings have to be in
        // place before the session is built, which is why Make is not used here.
        TempDir dir;
        if (c.damaged)
            ASSERT_TRUE(Files::WriteAtomic(dir.File("settings.db"), std::string(4096, '\x5a')));
        else
            ASSERT_TRUE(Files::EnsureDir(dir.File("settings.db")));
        if (c.boardFile) {
            ASSERT_TRUE(Files::WriteAtomic(dir.File(SavedBoard::kFileName), FileOf(kTwoColumns)));
        }
        SessionOptions o;
        o.dataDir = dir.path();
        Session s(std::move(o));
        s.StartGamePlay();
        s.Advance(8.0);
        EXPECT_EQ(Columns(), c.expected);
        EXPECT_EQ(Files::Exists(dir.File("settings.db.damaged")), c.damaged)
            << "a damaged file is kept aside, an unreadable one left where it is";
        // No readable setting said the tutorial was done, yet the mark is expected after the start
        // in all three cases, the one without a board file included.
        EXPECT_EQ(s.rt().store().GetString("tut"), "tut");
        if (c.boardFile) {
            DataControll::instance->WaitForBoardFile();
            auto text = Files::ReadAll(dir.File(SavedBoard::kFileName));
            ASSERT_TRUE(text);
            EXPECT_EQ(ColumnsOf(SavedBoard::Read(*text)), c.expected)
                << "the board file still holds the game";
        }
    }
}

TEST_F(SavedGame, ARestoreThatIsStoppedLetsTheBoardFileBeWrittenAgain) {
    SaveInterruptedGame(FileOf(kTwoColumns));
    StartGame(1.4);
    // Guards the timing: if the restore were over by 1.4 seconds, the last check would pass
    // without a hold ever having been released.
    ASSERT_TRUE(DataControll::instance->boardHeld()) << "held while the restore runs";
    rt().routines.StopAll(&G());  // as a run-out or a continue stops the controller's routines
    // The release need not come in the same frame as the stop; it has 0.1 seconds, about six
    // frames.
    Wait(0.1);
    EXPECT_FALSE(DataControll::instance->boardHeld());
}

TEST_F(SavedGame, GoingToTheBackgroundAsThePlayScreenIsBuiltKeepsTheSavedBoard) {
    struct Case {
        const char* how;
        bool style;  // the screen is built again for a style picked in the pause menu
    };
    for (const Case& c : {Case{"the start, through the loader", false}, Case{"a style picked", true}}) {
        SCOPED_TRACE(c.how);
        // Up to the moment the play screen is asked for; then the frames until it is built.
        auto begin = [&] {
            // Sets up the file and settings again on each call, so the counting run and the run
            // with the pause start from the same state.
            SaveInterruptedGame(FileOf(kTwoColumns));
            session().Start();
            if (!c.style) return;
            Wait(8);
            Tap("settings");
            Wait(1);
            Tap("style-ball");
        };
        begin();
        const int loads = rt().screens.loadCount();
        int frames = 0;
        // The first run only counts frames until the screen is loaded, with a limit of 1200
        // frames, or 20 seconds, so that a load that never comes ends in the assertion below.
        while (rt().screens.loadCount() == loads && frames < 60 * 20) {
            session().Frame();
            ++frames;
        }
        ASSERT_GT(rt().screens.loadCount(), loads);
        begin();
        // Stops one frame short of the load. If it took 50 frames, 49 run here and the 50th
        // receives the Pause, so the pause and the building of the screen fall into one frame.
        // This needs both runs to take the same number of frames.
        for (int i = 1; i < frames; ++i)
            session().Frame();
        rt().Queue({InputEvent::Type::Pause, {}});
        session().Frame();
        ASSERT_GT(rt().screens.loadCount(), loads) << "the background came in the frame the screen was built";
        Wait(2);
        rt().Queue({InputEvent::Type::Resume, {}});
        session().Frame();
        Wait(8);
        EXPECT_EQ(Columns(), ColumnsOf(kTwoColumns));
        // The columns above came from the running game; a new start shows that the file was not
        // overwritten by a half-built board either.
        Restart();
        StartGame(8.0);
        EXPECT_EQ(Columns(), ColumnsOf(kTwoColumns)) << "the next start";
    }
}
