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
std::string Write(const Ballclone& record);
// Reads the records in order; stops at the first failure and keeps what was read before it.
// `error` (optional) tells why it stopped early.
std::vector<DataBall> Read(const std::string& text, std::string* error = nullptr);
}  // namespace SavedBoard
