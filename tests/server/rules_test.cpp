// The leaderboard rules: every refused change and every allowed one, as a table.
#include <gtest/gtest.h>

#include "rules.h"
#include "tumbloo_types/leaderboard.h"

namespace {

using nlohmann::json;

// Builds leaderboard lists as JSON and asks the rules about them. Server::WriteRefusal gets a
// node's name, its value before and after, and the player who writes; it returns nothing when the
// change is allowed, or else the reason. Leaderboard::EntryProblem does the same for the shape of
// one entry. The helpers take and return lists by value, so the tables can nest them without one
// case changing another.
json Entry(const std::string& id, int64_t s, const std::string& name = "Ann") {
    return {{"ID", id}, {"n", name}, {"c", "FR-France"}, {"s", s}};
}

// A full list: players p0..p49 scoring 100..149, so p0 is the lowest.
json Full() {
    json list = json::array();
    for (int i = 0; i < 50; ++i)
        list.push_back(Entry("p" + std::to_string(i), 100 + i));
    return list;
}

// Removes the first entry with that ID and stops there, since erasing makes the iterator invalid.
// An unknown ID gives the list back unchanged.
json Without(json list, const std::string& id) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)["ID"] == id) {
            list.erase(it);
            break;
        }
    return list;
}

json With(json list, json entry) {
    list.push_back(std::move(entry));
    return list;
}

TEST(LeaderBoardRules, ChangesByPlayerMe) {
    json mine = Entry("me", 500);
    json two = json::array({Entry("a", 10), mine});
    json withF = Entry("me", 7);
    withF["f"] = "1234";
    struct Case {
        const char* name;
        // A null before stands for a list that does not exist yet; a null after stands for its
        // removal.
        json before, after;
        bool allowed;
        const char* reason;  // part of the refusal
    };
    // On a full list the limit is the lowest score, p0 with 100: an own score of 100 is enough to
    // take its place, and 99 is not. When the player already has an entry on the full list, both
    // that entry and p0 go and one comes in, so 50 entries become 49. On a list that is not full,
    // no other player's entry may be removed.
    std::vector<Case> cases = {
        {"first entry on an absent list", nullptr, json::array({Entry("me", 1)}), true, ""},
        {"own entry added", json::array({Entry("a", 10)}), two, true, ""},
        {"own entry changed", two, json::array({Entry("a", 10), Entry("me", 900)}), true, ""},
        {"own entry with a social id", json::array(), json::array({withF}), true, ""},
        {"own entry removed", two, json::array({Entry("a", 10)}), true, ""},
        {"list reordered", two, json::array({mine, Entry("a", 10)}), true, ""},
        {"full list: lowest replaced by a reaching score", Full(),
         With(Without(Full(), "p0"), Entry("me", 100)), true, ""},
        {"full list with me not lowest: mine and lowest both go",
         With(Without(Full(), "p10"), Entry("me", 300)),
         With(Without(Without(Full(), "p10"), "p0"), Entry("me", 320)), true, ""},
        {"not a list", json::array(), json::object(), false, "list"},
        {"list removed", two, nullptr, false, "list"},
        {"51 entries", Full(), With(Full(), Entry("me", 1)), false, "at most 50"},
        {"someone else's entry added", json::array(), json::array({Entry("a", 10)}), false, "own ID"},
        {"someone else's entry changed", two, json::array({Entry("a", 11), mine}), false, "own ID"},
        {"someone else's entry removed from a list not full", two, json::array({mine}), false, "full"},
        {"two own entries", json::array(), json::array({Entry("me", 1), Entry("me", 2)}), false, "one entry"},
        {"full list: not the lowest removed", Full(), With(Without(Full(), "p5"), Entry("me", 900)), false,
         "lowest"},
        {"full list: two removed", Full(), With(Without(Without(Full(), "p0"), "p1"), Entry("me", 900)),
         false, "only the lowest"},
        {"full list: lowest removed for nothing", Full(), Without(Full(), "p0"), false, "make room"},
        {"full list: lowest removed by a lower score", Full(), With(Without(Full(), "p0"), Entry("me", 99)),
         false, "lower"},
    };
    for (const auto& c : cases) {
        auto refusal = Server::WriteRefusal("LeaderBoard", c.before, c.after, "me");
        EXPECT_EQ(!refusal, c.allowed) << c.name << ": " << refusal.value_or("allowed");
        if (refusal) {
            // The text is checked as well as the refusal, so a case cannot pass because a
            // different rule happened to refuse it first.
            EXPECT_NE(refusal->find(c.reason), std::string::npos) << c.name << ": " << *refusal;
        }
    }
}

TEST(LeaderBoardRules, EntryShapes) {
    auto base = Entry("me", 5);
    // Changes or adds one key on a copy of a valid entry, so a case has a single thing wrong with
    // it and the reason found belongs to that key.
    auto with = [&](const std::string& key, json value) {
        json e = base;
        e[key] = std::move(value);
        return e;
    };
    auto without = [&](const std::string& key) {
        json e = base;
        e.erase(key);
        return e;
    };
    struct Case {
        const char* name;
        json entry;
        const char* reason;  // empty: well formed
    };
    // The name limit is 24 characters. The accented name needs two or three bytes for each
    // character in UTF-8, so counting bytes would refuse it. The score cases sit at both edges, 0
    // and kMaxScore, and one step past each. UINT64_MAX does not fit a signed 64-bit number and
    // would turn into -1 if read as one, so it has to be caught as too large.
    std::vector<Case> cases = {
        {"plain", base, ""},
        {"social id", with("f", "42"), ""},
        {"24 characters, not bytes", with("n", "ééééééééééééééééééééééé€"), ""},
        {"score 0", with("s", 0), ""},
        {"highest score", with("s", Leaderboard::kMaxScore), ""},
        {"not an object", json::array(), "object"},
        {"missing ID", without("ID"), "\"ID\""},
        {"missing n", without("n"), "\"n\""},
        {"missing c", without("c"), "\"c\""},
        {"missing s", without("s"), "\"s\""},
        {"unknown key", with("x", 1), "unknown key"},
        {"empty ID", with("ID", ""), "empty"},
        {"name as a number", with("n", 7), "string"},
        {"25 characters", with("n", std::string(25, 'a')), "longer"},
        {"control character", with("n", "a\nb"), "control"},
        {"C1 control character", with("n", "a\xc2\x85"), "control"},
        {"broken UTF-8", with("n", "\xff"), "UTF-8"},
        {"f as a number", with("f", 42), "string"},
        {"score as text", with("s", "5"), "whole number"},
        {"fractional score", with("s", 5.5), "whole number"},
        {"negative score", with("s", -1), "from 0"},
        {"score past the game", with("s", Leaderboard::kMaxScore + 1), "from 0"},
        {"huge unsigned score", with("s", UINT64_MAX), "from 0"},
    };
    for (const auto& c : cases) {
        auto problem = Leaderboard::EntryProblem(c.entry);
        // An empty reason marks a well-formed entry, so the entry must have a problem exactly when
        // a reason is given.
        EXPECT_EQ(!problem, std::string(c.reason).empty())
            << c.name << ": " << problem.value_or("well formed");
        if (problem) {
            EXPECT_NE(problem->find(c.reason), std::string::npos) << c.name << ": " << *problem;
        }
        // The list rule refuses exactly the malformed entries.
        auto refusal = Server::WriteRefusal("LeaderBoard", json::array(), json::array({c.entry}), "me");
        EXPECT_EQ(!refusal, !problem) << c.name;
    }
}

TEST(LeaderBoardRules, OtherNodesHaveNone) {
    // The value before is a list and the value after a plain string, which the leaderboard would
    // refuse. Here both pass, because the rules are chosen by the node's name.
    EXPECT_FALSE(Server::WriteRefusal("Scores", json::array({1}), "anything", "me"));
}

}  // namespace
