// Signals, gates and queries: a subscription lives exactly as long as its owner, so a reloaded
// screen never hears the subscribers of the one before it.
#include <gtest/gtest.h>

#include "platform/runtime.h"
#include "platform/signal.h"

namespace {
struct Owner : Component {};

struct SignalTest : ::testing::Test {
    Runtime rt{Runtime::Options{}};
    Owner& Make(const char* name) { return NewObject(name).AddComponent<Owner>(); }
    void Gone(Owner& o) {
        Destroy(o.gameObject());
        rt.Frame(1.0 / 60);  // destruction happens at the end of the frame
    }
};
}  // namespace

TEST_F(SignalTest, HandlersRunInOrderWhileTheirOwnerLives) {
    Signal<int> s;
    std::vector<std::string> heard;
    Owner& a = Make("a");
    Owner& b = Make("b");
    s.Connect(a, [&](int v) { heard.push_back("a" + std::to_string(v)); });
    s.Connect(b, [&](int v) { heard.push_back("b" + std::to_string(v)); });
    s.Emit(1);
    Gone(a);
    s.Emit(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_EQ(s.Subscribers(), 1u);
}

TEST_F(SignalTest, AHandlerThatSubscribesAnotherOneIsHeardFromTheNextEmit) {
    Signal<> s;
    int late = 0;
    Owner& a = Make("a");
    s.Connect(a, [&] { s.Connect(a, [&] { ++late; }); });
    s.Emit();
    EXPECT_EQ(late, 0);
    s.Emit();
    EXPECT_EQ(late, 1);
}

TEST_F(SignalTest, GatesAndQueriesForgetAnswersWhoseOwnerIsGone) {
    Gate gate;
    Query<int> query;
    Owner& old = Make("old");
    gate.Add(old, [] { return true; });
    query.Provide(old, [] { return 3; });
    EXPECT_TRUE(gate.Any());
    EXPECT_EQ(query.Ask(10), 3);
    Owner& fresh = Make("fresh");
    query.Provide(fresh, [] { return 7; });
    EXPECT_EQ(query.Ask(10), 7) << "the newest provider answers";
    Gone(fresh);
    EXPECT_EQ(query.Ask(10), 3);
    Gone(old);
    EXPECT_FALSE(gate.Any());
    EXPECT_EQ(query.Ask(10), 10);
}
