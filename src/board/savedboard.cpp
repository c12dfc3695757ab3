/*
 * Turns ball records into JSON text and back, and decides which records fit a board of a given
 * shape. Read checks the form and the member types of the text, while Placeable takes such records
 * and filters them by range and by room in their column. Problem is the stricter test, as it wants
 * each column filled from the bottom without a gap. Nothing is kept between calls.
 */
#include "board/savedboard.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

namespace SavedBoard {

std::string Write(const Ballclone& record) {
    // ordered_json keeps the members in the record's field order.
    nlohmann::ordered_json balls = nlohmann::ordered_json::array();
    // The inner lists of key and value pairs become one JSON object per ball, in the order written
    // here.
    for (const DataBall& b : record.balls)
        balls.push_back({{"IDBall", b.IDBall}, {"IDColum", b.IDColum}, {"IDrow", b.IDrow}});
    nlohmann::ordered_json root;
    root["balls"] = std::move(balls);
    return root.dump(4);
}

std::vector<DataBall> Read(const std::string& text, std::string* error) {
    std::vector<DataBall> out;
    // Returns a copy of what has been read so far: if the third record is bad, the caller gets the
    // first two.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return out;
    };
    // With exceptions turned off, bad text gives a discarded value instead of a throw, so that has
    // to be tested before root is used.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) return fail("not JSON");
    if (!root.is_object()) return fail("not a JSON object");
    auto it = root.find("balls");
    if (it == root.end()) return out;  // no member: no records
    if (!it->is_array()) return fail("\"balls\" is not an array");
    auto readInt = [](const nlohmann::json& obj, const char* key, int* v) {
        auto m = obj.find(key);
        if (m == obj.end()) {
            *v = 0;  // an absent member reads as 0
            return true;
        }
        if (!m->is_number_integer()) return false;
        // Goes through a wider type first: 3000000000 is an integer to the parser but does not fit
        // an int, so it is refused here instead of being cut down.
        long long x = m->get<long long>();
        if (x < INT32_MIN || x > INT32_MAX) return false;
        *v = static_cast<int>(x);
        return true;
    };
    for (const auto& e : *it) {
        if (!e.is_object()) return fail("a ball record is not an object");
        DataBall b;
        if (!readInt(e, "IDBall", &b.IDBall) || !readInt(e, "IDColum", &b.IDColum) ||
            !readInt(e, "IDrow", &b.IDrow))
            return fail("a ball record has a member that is not an integer");
        out.push_back(b);
    }
    return out;
}

namespace {
std::string Describe(const DataBall& b) {
    return "IDBall " + std::to_string(b.IDBall) + ", IDColum " + std::to_string(b.IDColum) + ", IDrow " +
           std::to_string(b.IDrow);
}
bool NumberInRange(int n) {
    return n >= 1 && n <= kMaxBallNumber;
}
}  // namespace

std::vector<DataBall> Placeable(const std::vector<DataBall>& records, Shape shape,
                                std::vector<std::string>* dropped) {
    auto drop = [&](size_t i, const std::string& why) {
        if (dropped)
            dropped->push_back("record " + std::to_string(i + 1) + " (" + Describe(records[i]) + ") " + why);
    };
    // Indices of the records that are sound on their own, then each column's lowest rows first.
    std::vector<size_t> sound;
    // A record gets one reason at most, from the first test it fails. Row 0 passes here although
    // Problem would refuse it.
    for (size_t i = 0; i < records.size(); ++i) {
        const DataBall& b = records[i];
        if (!NumberInRange(b.IDBall))
            drop(i, "has a number outside 1 to " + std::to_string(kMaxBallNumber));
        else if (b.IDColum < 0 || b.IDColum >= shape.columns)
            drop(i, "names no column");
        else if (b.IDrow < 0 || b.IDrow > shape.capacity)
            drop(i, "has a row outside 0 to " + std::to_string(shape.capacity));
        else
            sound.push_back(i);
    }
    // Columns can be sorted together because the count below is per column. With capacity 7 and
    // eight records in one column at rows 0 to 7, the one at row 7 is dropped.
    std::stable_sort(sound.begin(), sound.end(),
                     [&](size_t a, size_t b) { return records[a].IDrow < records[b].IDrow; });
    std::map<int, int> perColumn;
    // Flags by original index let the result come out in input order, not in the sorted order.
    std::vector<bool> keep(records.size(), false);
    for (size_t i : sound) {
        if (++perColumn[records[i].IDColum] > shape.capacity)
            drop(i, "is beyond the column's " + std::to_string(shape.capacity) + " balls");
        else
            keep[i] = true;
    }
    std::vector<DataBall> out;
    for (size_t i = 0; i < records.size(); ++i)
        if (keep[i]) out.push_back(records[i]);
    return out;
}

std::string Problem(const std::vector<DataBall>& board, Shape shape) {
    // A negative column count becomes an empty list here, and the column test below then refuses
    // any ball.
    std::vector<int> height(static_cast<size_t>(std::max(shape.columns, 0)), 0);
    for (const DataBall& b : board) {
        if (!NumberInRange(b.IDBall)) return "a number out of range (" + Describe(b) + ")";
        if (b.IDColum < 0 || b.IDColum >= shape.columns) return "no such column (" + Describe(b) + ")";
        // Balls counted so far in this column. Columns may be interleaved in the list, but rows 1,
        // 2, 2 in one column fail at the third ball, where 3 is due.
        int& h = height[static_cast<size_t>(b.IDColum)];
        if (b.IDrow != h + 1) return "rows out of order in a column (" + Describe(b) + ")";
        // With capacity 7, a ball at row 8 on a full column passes the order test and is caught
        // here.
        if (++h > shape.capacity) return "a column over capacity (" + Describe(b) + ")";
    }
    return "";
}

}  // namespace SavedBoard
