#include "board/savedboard.h"

#include <nlohmann/json.hpp>

namespace SavedBoard {

std::string Write(const Ballclone& record) {
    // ordered_json keeps the members in the record's field order.
    nlohmann::ordered_json balls = nlohmann::ordered_json::array();
    for (const DataBall& b : record.balls)
        balls.push_back({{"IDBall", b.IDBall}, {"IDColum", b.IDColum}, {"IDrow", b.IDrow}});
    nlohmann::ordered_json root;
    root["balls"] = std::move(balls);
    return root.dump(4);
}

std::vector<DataBall> Read(const std::string& text, std::string* error) {
    std::vector<DataBall> out;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return out;
    };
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

}  // namespace SavedBoard
