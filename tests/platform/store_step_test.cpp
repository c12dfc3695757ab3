// Several settings written as one step: a kill part way, or a disk that refuses the writes, must
// never leave the file with some of them (a price paid without the item, or the item for free).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/store.h"

namespace {

namespace fs = std::filesystem;

class StoreStep : public ::testing::Test {
  protected:
    void SetUp() override {
        // The killed child is a plain fork: it writes into this test's folder.
        GTEST_FLAG_SET(death_test_style, "fast");
        char tmpl[] = "/tmp/tumbloo-step-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/settings.db";
        auto s = SettingsStore::Open(path_);
        s->SetFloat("diamon", 600);
    }
    void TearDown() override {
        SettingsFaults::FailWrites(false);
        fs::remove_all(dir_);
    }

    // A purchase: the balance and the unlock record.
    static void Buy(SettingsStore& s) {
        s.SetFloat("diamon", 100);
        s.SetString("ThemeCho", "ThemeChobuyed");
    }
    // What a new run reads from the file.
    void ExpectOnDisk(bool bought) {
        auto s = SettingsStore::Open(path_);
        EXPECT_FLOAT_EQ(s->GetFloat("diamon"), bought ? 100 : 600);
        EXPECT_EQ(s->GetString("ThemeCho"), bought ? "ThemeChobuyed" : "");
    }

    std::string dir_, path_;
};

struct KillCase {
    const char* name;
    int killAfter;  // writes that reach the database before the process dies
    bool nested;    // the step runs inside an outer one
    bool bought;    // what the file holds afterwards
};

class StoreStepKill : public StoreStep, public ::testing::WithParamInterface<KillCase> {};

TEST_P(StoreStepKill, AKilledStepLeavesAllOrNothing) {
    const KillCase c = GetParam();
    EXPECT_EXIT(
        {
            auto s = SettingsStore::Open(path_);
            SettingsFaults::KillAfterWrites(c.killAfter);
            auto step = [&] { s->Atomically([&] { Buy(*s); }); };
            if (c.nested)
                s->Atomically([&] {
                    step();
                    s->SetInt("after", 1);
                });
            else
                step();
            s->SetInt("after", 1);  // the last write: the kill comes here at the latest
            _exit(0);
        },
        ::testing::ExitedWithCode(137), "");
    ExpectOnDisk(c.bought);
}

INSTANTIATE_TEST_SUITE_P(StoreStep, StoreStepKill,
                         ::testing::Values(KillCase{"AfterThePrice", 1, false, false},
                                           KillCase{"AfterBothBeforeTheCommit", 2, false, false},
                                           KillCase{"AfterTheStep", 3, false, true},
                                           KillCase{"InnerStepDoneOuterNot", 3, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreStep, ADiskFillingUpMidStepTakesItBackWholeAndItLandsWhenThereIsRoom) {
    auto s = SettingsStore::Open(path_);
    s->Atomically([&] {
        s->SetFloat("diamon", 100);
        SettingsFaults::FailWrites(true);
        s->SetString("ThemeCho", "ThemeChobuyed");
    });
    EXPECT_FLOAT_EQ(s->GetFloat("diamon"), 100) << "the game goes on with the new values";
    EXPECT_EQ(s->GetString("ThemeCho"), "ThemeChobuyed");
    EXPECT_FALSE(s->Retry());
    ExpectOnDisk(false);

    SettingsFaults::FailWrites(false);
    EXPECT_TRUE(s->Retry());
    ExpectOnDisk(true);
}

}  // namespace
