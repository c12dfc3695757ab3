// The list as the store changes it: the game's sort, the transaction's step on the shared list (the
// player's entry never goes down; a full list lets in only a score that reaches its lowest), the
// local add, and reading entries by field name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "leaderboard/bridgeleaderboard.h"
#include "leaderboard/leaderboardlist.h"

namespace {

using json = nlohmann::json;
using KorvanePlay::Bridge::BridgeLeaderBoard;
using LeaderBoardList::SharedStep;

// Userss is filled by position as ID, n, c, f, s, so the score moves from second argument to last
// place.
Userss U(std::string id, int64_t s, std::string n = "P", std::string c = "FR-France", std::string f = "") {
    return {std::move(id), std::move(n), std::move(c), std::move(f), s};
}

json Entry(const std::string& id, int64_t s) {
    return {{"c", "FR-France"}, {"n", "P" + id}, {"s", s}, {"ID", id}};
}

// `count` entries o0, o1, ... scoring 100, 101, ...; entries at `lows` score 40 instead.
json Full(size_t count, std::vector<size_t> lows = {}) {
    json list = json::array();
    for (size_t i = 0; i < count; ++i) {
        // The lows are positions, not scores: Full(50, {7, 30}) gives o7 and o30 a score of 40,
        // while o8 has 108.
        bool low = std::find(lows.begin(), lows.end(), i) != lows.end();
        list.push_back(Entry("o" + std::to_string(i), low ? 40 : 100 + static_cast<int64_t>(i)));
    }
    return list;
}

std::vector<std::string> Ids(const std::vector<Userss>& list) {
    std::vector<std::string> ids;
    for (auto& u : list)
        ids.push_back(u.ID + ":" + std::to_string(u.s));
    return ids;
}

// Calling value() on an element that is not an object throws, hence the is_object test first. The
// first match is returned, so duplicates show up in Count, not here.
std::optional<int64_t> ScoreOf(const json& list, const std::string& id) {
    for (auto& e : list)
        if (e.is_object() && e.value("ID", "") == id) return e["s"].get<int64_t>();
    return std::nullopt;
}

size_t Count(const json& list, const std::string& id) {
    size_t n = 0;
    for (auto& e : list)
        n += e.is_object() && e.value("ID", "") == id;
    return n;
}

TEST(LeaderBoardSort, DescendingByTheGamesExchangeSort) {
    // Equal scores need not keep their order, so std::stable_sort would fail the first case.
    // Swapping whenever a later entry is strictly higher takes a50 b70 c70 d90 to d90 a50 c70 b70
    // in the first pass, d90 c70 a50 b70 in the second and d90 c70 b70 a50 in the third.
    struct Case {
        std::vector<Userss> in;
        std::vector<std::string> out;
    } cases[] = {
        {{U("a", 50), U("b", 70), U("c", 70), U("d", 90)}, {"d:90", "c:70", "b:70", "a:50"}},
        {{U("a", 70), U("b", 90), U("c", 70)}, {"b:90", "a:70", "c:70"}},
        {{U("a", 3), U("b", 2), U("c", 1)}, {"a:3", "b:2", "c:1"}},
        {{}, {}},
    };
    for (auto& c : cases) {
        LeaderBoardList::Sort(c.in);
        EXPECT_EQ(Ids(c.in), c.out);
    }
}

TEST(LeaderBoardShared, ANewPlayerOnAnEmptyOrMissingListWritesOneEntry) {
    // Null, an empty array, an object and a text all count as an empty list: a node of the wrong
    // shape is replaced by an array.
    for (json node : {json(), json::array(), json::object(), json("text")}) {
        SCOPED_TRACE(node.dump());
        ASSERT_EQ(LeaderBoardList::AddToShared(node, U("me", 7, "Ann"), 50), SharedStep::Write);
        EXPECT_EQ(node, json::array({{{"c", "FR-France"}, {"n", "Ann"}, {"s", 7}, {"ID", "me"}}}));
    }
    json node;
    LeaderBoardList::AddToShared(node, U("me", 7, "Ann", "FR-France", "fb1"), 50);
    EXPECT_EQ(node[0]["f"], "fb1") << "a social id goes out only when there is one";
}

TEST(LeaderBoardShared, AFullListRefusesBelowItsLowestAndTakesTheFirstLowestsPlace) {
    json full = Full(50, {7, 30});
    // Reaching the lowest is enough: 39 is refused, while 40 equals the lowest and gets in. o7 and
    // o30 tie at 40, and the earlier one makes room.
    struct Case {
        int64_t score;
        SharedStep step;
        const char* gone;  // the entry that made room
    } cases[] = {
        {39, SharedStep::Refused, nullptr},
        {40, SharedStep::Write, "o7"},
        {500, SharedStep::Write, "o7"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.score);
        json node = full;
        EXPECT_EQ(LeaderBoardList::AddToShared(node, U("me", c.score), 50), c.step);
        if (!c.gone) {
            EXPECT_EQ(node, full) << "a refused score leaves the list as it was";
            continue;
        }
        EXPECT_EQ(node.size(), 50u);
        EXPECT_EQ(Count(node, c.gone), 0u);
        EXPECT_EQ(ScoreOf(node, "o30"), 40) << "only the first of the equal lowest goes";
        // The new entry goes to the end even with 500 points, so this step does not leave the
        // shared list in rank order.
        EXPECT_EQ(node.back()["ID"], "me");
    }
}

TEST(LeaderBoardShared, APlayersEntryNeverGoesDownAndReplacesOnlyItself) {
    // Name and score are settled separately: a lower score under a new name is written, yet the
    // stored 100 stays. A Write therefore does not mean that the score changed.
    struct Case {
        const char* what;
        int64_t stored, sent;
        std::string name;
        SharedStep step;
        int64_t after;
    } cases[] = {
        {"higher", 100, 120, "P", SharedStep::Write, 120},
        {"lower", 100, 30, "P", SharedStep::Unchanged, 100},
        {"the same", 100, 100, "P", SharedStep::Unchanged, 100},
        {"the placeholder after a real score", 40, 1, "P", SharedStep::Unchanged, 40},
        {"lower with a new name", 100, 30, "Bob", SharedStep::Write, 100},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A full list holding the player, and a lowest entry of 40 that must stay.
        json node = Full(50, {3});
        // Spelled out rather than built with Entry, whose name "Pme" would differ from U's default
        // "P" and turn the Unchanged cases into renames.
        node[10] = {{"c", "FR-France"}, {"n", "P"}, {"s", c.stored}, {"ID", "me"}};
        EXPECT_EQ(LeaderBoardList::AddToShared(node, U("me", c.sent, c.name), 50), c.step);
        EXPECT_EQ(node.size(), 50u);
        EXPECT_EQ(ScoreOf(node, "me"), c.after);
        EXPECT_EQ(ScoreOf(node, "o3"), 40) << "no other player's entry goes for a player already on it";
        EXPECT_EQ(Count(node, "me"), 1u);
    }
}

TEST(LeaderBoardShared, TwoEntriesOfOnePlayerBecomeOneWithTheBest) {
    // The best of 30, 90 and the sent 60 survives, and four elements become three, with the number
    // 17 still among them.
    json node = json::array({Entry("me", 30), Entry("x", 5), Entry("me", 90), 17});
    EXPECT_EQ(LeaderBoardList::AddToShared(node, U("me", 60), 50), SharedStep::Write);
    EXPECT_EQ(Count(node, "me"), 1u);
    EXPECT_EQ(ScoreOf(node, "me"), 90);
    EXPECT_EQ(node.size(), 3u) << "elements that are not entries are left alone";
}

TEST(LeaderBoardLocal, ReplacesThePlayerInPlaceOrAddsSortsAndCuts) {
    // Unlike the shared step, the local one lets a known player's score drop, here from 70 to 10,
    // and leaves the order alone. Sort and cut come with a new player: at a limit of 3, a:90 b:70
    // c:50 plus me:60 sorts to a, b, me, c, and c falls off.
    struct Case {
        const char* what;
        std::vector<Userss> list;
        Userss me;
        std::vector<std::string> after;
    } cases[] = {
        {"known, lower: replaced where it stands",
         {U("a", 90), U("me", 70), U("b", 50)},
         U("me", 10),
         {"a:90", "me:10", "b:50"}},
        {"known, higher: the order waits for the next read",
         {U("a", 90), U("me", 70)},
         U("me", 95),
         {"a:90", "me:95"}},
        {"new: appended and sorted", {U("a", 90), U("b", 50)}, U("me", 70), {"a:90", "me:70", "b:50"}},
        {"new on a full list: the lowest falls off",
         {U("a", 90), U("b", 70), U("c", 50)},
         U("me", 60),
         {"a:90", "b:70", "me:60"}},
        {"new and lowest on a full list: not kept",
         {U("a", 90), U("b", 70), U("c", 50)},
         U("me", 10),
         {"a:90", "b:70", "c:50"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        LeaderBoardList::AddLocal(c.list, c.me, 3);
        EXPECT_EQ(Ids(c.list), c.after);
    }
}

TEST(LeaderBoardRead, EntriesAreReadByFieldNameAndWrittenWithAllFiveKeys) {
    // A field of the wrong type falls back instead of dropping its entry: a text or 1.5 as score
    // reads 0, a number as name reads empty. The bare 7 is skipped. 2^64 - 1 does not fit int64_t
    // and is held at 2^63 - 1.
    auto list = LeaderBoardList::Read(
        R"([{"s":5,"ID":"a","n":"Ann","c":"FR-France","f":"fb"},{"ID":"b","s":"x","n":3},7,{"ID":"c","s":1.5},)"
        R"({"ID":"d","s":18446744073709551615}])");
    ASSERT_TRUE(list);
    EXPECT_EQ(Ids(*list), (std::vector<std::string>{"a:5", "b:0", "c:0", "d:9223372036854775807"}));
    EXPECT_EQ((*list)[0].f, "fb");
    EXPECT_EQ((*list)[1].n, "");
    for (const char* text : {"", "{}", "[", "null", R"({"a":[]})"})
        EXPECT_FALSE(LeaderBoardList::Read(text)) << text;
    // Compared as text because the key order is fixed; default nlohmann::json objects would sort
    // it to ID, c, f, n, s. An empty f turns into null, while an empty c stays an empty string.
    EXPECT_EQ(
        LeaderBoardList::Write({U("a", 5, "Ann"), U("b", 3, "Bo", "", "fb")}),
        R"([{"ID":"a","n":"Ann","c":"FR-France","f":null,"s":5},{"ID":"b","n":"Bo","c":"","f":"fb","s":3}])");
}

TEST(LeaderBoardNames, NamesAreTrimmedFreeOfControlsAndAtMost24Characters) {
    // The limit counts characters, not bytes: two three-byte characters and 22 x make 24. Blanks
    // are trimmed after the cut too, so 23 letters and a blank end as 23 letters. Malformed bytes
    // are dropped and the rest is kept. Some literals are split because a following A or b would
    // be read as another hex digit.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Ann", "Ann"},
        {"  Ann  ", "Ann"},
        {"A\tn\nn"
         "\x7f",
         "Ann"},
        {"\xc2\x85"
         "Ann"
         "\xe2\x80\xa8",
         "Ann"},  // C1 control, line separator
        {"   ", ""},
        {"", ""},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwx"},
        {"abcdefghijklmnopqrstuvw yz", "abcdefghijklmnopqrstuvw"},  // cut, then no blank at the end
        {std::string(30, '\xe2'), ""},                              // not UTF-8
        {"Zo\xc3\xab \xf0\x9f\x8e\xb2", "Zo\xc3\xab \xf0\x9f\x8e\xb2"},
        {"\xe6\x97\xa5\xe6\x9c\xac" + std::string(30, 'x'),
         "\xe6\x97\xa5\xe6\x9c\xac" + std::string(22, 'x')},
        {"a\xc0\xaf"
         "b\xed\xa0\x80",
         "ab"},  // an overlong slash, a surrogate
    };
    for (auto& c : cases)
        EXPECT_EQ(BridgeLeaderBoard::CleanName(c.in), c.out) << c.in;
}

TEST(LeaderBoardCountry, CodeAndNameOfTheStoredCountry) {
    // Dashes split the country: the first piece is the code and the second the name, so
    // "GB-ENG-England" names ENG. Without a dash there is no name at all, which is not the same as
    // an empty one.
    struct Case {
        std::string country, code;
        std::optional<std::string> name;
    } cases[] = {
        {"FR-France", "FR", "France"},
        {"FR", "FR", std::nullopt},
        {"", "", std::nullopt},
        {"GB-ENG-England", "GB", "ENG"},
        {"-X", "", "X"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(BridgeLeaderBoard::GetCountryCode(c.country), c.code) << c.country;
        EXPECT_EQ(BridgeLeaderBoard::GetCountryName(c.country), c.name) << c.country;
    }
}

}  // namespace
