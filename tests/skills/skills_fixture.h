// A game past its first run with the three skills unlocked and an empty board, plus helpers to lay
// out a board, press a skill and read what a player (and the saved board) would see.
#pragma once

#include <string>
#include <vector>

#include "app/dump.h"
#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "board/savedboard.h"
#include "platform/files.h"
#include "player/datacontroll.h"
#include "skills/itemcontroller.h"
#include "support/fixture.h"

using Board = std::vector<std::vector<int>>;

class SkillsFixture : public BoardFixture {
  protected:
    void SetUp() override {
        // The unlocks are stored before the play screen is made: its buttons are shown from the start.
        Make();
        for (const char* key : {"tut1skill", "tut2skill", "tut3skill"})
            rt().store().SetInt(key, 1);
        BoardFixture::SetUp();
    }

    Gamecontroll& G() { return *Gamecontroll::instance; }
    Itemcontroller& Items() { return *Itemcontroller::instance; }

    // Lays out `board` (each column bottom first) a row at a time, each row landing before the next.
    void Lay(const Board& board) {
        size_t rows = 0;
        for (const auto& c : board)
            rows = std::max(rows, c.size());
        for (size_t r = 0; r < rows; ++r) {
            for (size_t c = 0; c < board.size(); ++c)
                if (r < board[c].size()) PlaceBall(static_cast<int>(c), board[c][r]);
            Wait(0.6);
        }
        Wait(0.4);
    }

    void Press(int skill) { Tap("skill-" + std::to_string(skill)); }

    // The recorded row of every listed ball, column by column.
    Board Rows() {
        Board out;
        for (Object* c : G().Colum) {
            std::vector<int> rows;
            for (auto& b : c->GetComponent<Columcontroll>()->Balllist)
                rows.push_back(b->GetComponent<Ball>()->IDrow);
            out.push_back(rows);
        }
        return out;
    }

    // The saved board as a board of numbers, once the writer has put it on disk.
    Board SavedBoard() {
        DataControll::instance->WaitForBoardFile();
        Board out(G().Colum.size());
        auto text = Files::ReadAll(Paths::DataFile(SavedBoard::kFileName));
        if (!text) return out;
        for (const DataBall& b : SavedBoard::Read(*text))
            if (b.IDColum >= 0 && b.IDColum < static_cast<int>(out.size()))
                out[static_cast<size_t>(b.IDColum)].push_back(b.IDBall);
        return out;
    }

    // Pads a board to the five columns of the play screen.
    static Board Five(Board b) {
        b.resize(5);
        return b;
    }

    nlohmann::ordered_json Skills() { return Dump::State()["skills"]; }
    nlohmann::ordered_json Panels() { return Dump::State()["panels"]; }
    float Balance() { return rt().store().GetFloat("diamon"); }
    void SetBalance(float v) { rt().store().SetFloat("diamon", v); }
};
