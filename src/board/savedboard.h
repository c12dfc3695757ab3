// The saved board file: every lent ball with its number, column and recorded row.
#pragma once

#include <string>
#include <vector>

struct DataBall {
    int IDBall = 0;
    int IDColum = 0;
    int IDrow = 0;
    DataBall() = default;
    DataBall(int idBall, int idColum, int idRow) : IDBall(idBall), IDColum(idColum), IDrow(idRow) {}
    bool operator==(const DataBall&) const = default;
};

struct Ballclone {
    std::vector<DataBall> balls;
};

namespace SavedBoard {
constexpr const char* kFileName = "Datatumbloo.json";
// The largest ball number a game can reach; a saved number above it, or below 1, is damage.
constexpr int kMaxBallNumber = 64;

struct Shape {
    int columns = 5;
    int capacity = 7;  // balls a column holds
};
std::string Write(const Ballclone& record);
// Reads the records in order; stops at the first failure and keeps what was read before it.
// `error` (optional) tells why it stopped early.
std::vector<DataBall> Read(const std::string& text, std::string* error = nullptr);
// The records a restore places, each once: a number from 1 to kMaxBallNumber, a column of the
// board, a row from 0 to the capacity, and no more than the capacity in one column (lowest rows
// first, then file order). Each record left out is described in `dropped`.
std::vector<DataBall> Placeable(const std::vector<DataBall>& records, Shape shape,
                                std::vector<std::string>* dropped = nullptr);
// Why `board` is not a board the game can be in between two steps ("" when it is): column by column,
// bottom first, rows 1, 2, ... in order, no column over capacity, every number in range.
std::string Problem(const std::vector<DataBall>& board, Shape shape);
}  // namespace SavedBoard
