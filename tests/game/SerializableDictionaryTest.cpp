// The dictionary's stored form: two parallel lists, read into one ordered store and written back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Utils/SerializableDictionary.h"
#include "engine/content/Content.h"
#include "engine/json/Json.h"

namespace {

using Levels = Quorvane::Utils::SerializableDictionary<std::string, int>;
using Entries = Levels::PlainMap;
using LevelsCodec = engine::Codec<Levels>;

// Gives compact JSON text, so the tests compare key order and layout exactly, not just the
// contents.
std::string Written(const Levels& levels) {
    engine::WriteContext ctx;
    return LevelsCodec::Write(levels, ctx).dump();
}

// Read as a save is read: problems are recorded, the reading goes on.
Levels ReadAsSave(const std::string& text, std::vector<std::string>* problems = nullptr) {
    // Starts from an empty dictionary. A bad pair does not throw here but ends up in the context's
    // problem list, which replaces what the caller's vector held; callers that pass nothing see
    // only the entries.
    Levels levels;
    engine::LenientReadContext ctx;
    LevelsCodec::Read(engine::Json::parse(text), levels, ctx);
    if (problems) *problems = ctx.Problems();
    return levels;
}

// The second Set of "sword" changes its value from 2 to 3 but not its position, so the text begins
// with sword and 3. The "bow" entry with 0 checks that a zero value is stored like any other.
TEST(SerializableDictionaryTest, TheListsRoundTripInInsertionOrder) {
    Levels levels;
    levels.Set("sword", 2);
    levels.Set("bow", 0);
    levels.Set("axe", 5);
    levels.Set("sword", 3); // keeps its place
    const std::string text = Written(levels);
    EXPECT_EQ(text, R"({"Keys":["sword","bow","axe"],"Values":[3,0,5]})");

    const Levels read = ReadAsSave(text);
    EXPECT_EQ(read.Entries(), (Entries{{"sword", 3}, {"bow", 0}, {"axe", 5}}));
    EXPECT_EQ(read["bow"], 0);
    EXPECT_EQ(Written(read), text);

    // Content is read by the strict reader: the same form reads the same.
    Levels strict;
    // Uses the reader that throws at the first problem, so reaching the comparison already shows
    // that the written form is acceptable as content.
    engine::ReadContext ctx;
    LevelsCodec::Read(engine::Json::parse(text), strict, ctx);
    EXPECT_EQ(strict.Entries(), read.Entries());
}

// One stored text with what reading makes of it and what is written back, which may differ from
// the input when lists had to be repaired.
struct StoredCase {
    std::string name;
    std::string stored;
    Entries entries;     // what the dictionary holds after reading
    std::string written; // what it writes back at once
};

class SavedListsTest : public ::testing::TestWithParam<StoredCase> {};

TEST_P(SavedListsTest, ReadIntoOneStoreAndWrittenBackClean) {
    std::vector<std::string> problems;
    const Levels levels = ReadAsSave(GetParam().stored, &problems);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(levels.Entries(), GetParam().entries);
    // Looks each key up as well, because the order of entries and the lookup by key have to agree
    // after repeats and surplus items were dealt with.
    for (const auto& [key, value] : GetParam().entries) EXPECT_EQ(levels[key], value) << key;
    EXPECT_EQ(Written(levels), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SavedListsTest,
    ::testing::Values(
        StoredCase{"RepeatedKeyKeepsFirstPlaceAndLastValue", R"({"Keys":["a","b","a"],"Values":[1,2,3]})", {{"a", 3}, {"b", 2}},
                   R"({"Keys":["a","b"],"Values":[3,2]})"},
        StoredCase{"SurplusKeysAreDropped", R"({"Keys":["a","b","c"],"Values":[1,2]})", {{"a", 1}, {"b", 2}},
                   R"({"Keys":["a","b"],"Values":[1,2]})"},
        StoredCase{"SurplusValuesAreDropped", R"({"Keys":["a"],"Values":[1,2,3]})", {{"a", 1}}, R"({"Keys":["a"],"Values":[1]})"},
        StoredCase{"NullListsAreEmpty", R"({"Keys":null,"Values":null})", {}, R"({"Keys":[],"Values":[]})"},
        StoredCase{"AbsentListsAreEmpty", R"({})", {}, R"({"Keys":[],"Values":[]})"}),
    [](const auto& param) { return param.param.name; });

// The key 7 is not a string, so it is dropped together with its value 2. The pairs around it stay
// matched: "a" gets 1, "c" gets 3, and the second "a" overwrites 1 with 4 in first place. Only the
// bad key is reported, not the repeat.
TEST(SerializableDictionaryTest, ASaveWithABadPairKeepsTheRestInOrderAndLooksThemUp) {
    std::vector<std::string> problems;
    const Levels levels = ReadAsSave(R"({"Keys":["a",7,"c","a"],"Values":[1,2,3,4]})", &problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Keys[1]"), std::string::npos) << problems[0];
    EXPECT_EQ(levels.Entries(), (Entries{{"a", 4}, {"c", 3}}));
    EXPECT_EQ(levels["c"], 3);
    // The number is not turned into the text "7" either.
    EXPECT_EQ(levels.Find("7"), nullptr);
}

struct ContentCase {
    std::string name;
    std::string stored;
    std::string fieldPath;
    std::string problem; // a part of it
};

class ContentListsTest : public ::testing::TestWithParam<ContentCase> {};

// Strict reading refuses what lenient reading repairs: the MoreKeys and RepeatedKey texts are also
// cases of SavedListsTest, where they are read without a problem.
TEST_P(ContentListsTest, ThatDoNotPairUpOneToOneAreAnError) {
    Levels levels;
    engine::ReadContext ctx;
    // The pushed name becomes the start of the reported path, so a repeat at index 2 is reported
    // at "levels.Keys[2]", while a difference in length is reported at "levels" itself.
    ctx.PushPath("levels");
    try {
        LevelsCodec::Read(engine::Json::parse(GetParam().stored), levels, ctx);
        FAIL() << "read without an error";
    } catch (const engine::ContentError& e) {
        EXPECT_EQ(e.fieldPath, GetParam().fieldPath);
        EXPECT_NE(e.problem.find(GetParam().problem), std::string::npos) << e.problem;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ContentListsTest,
    ::testing::Values(ContentCase{"MoreKeys", R"({"Keys":["a","b","c"],"Values":[1,2]})", "levels",
                                  "Keys and Values differ in length (3 keys, 2 values)"},
                      ContentCase{"MoreValues", R"({"Keys":["a"],"Values":[1,2]})", "levels", "(1 keys, 2 values)"},
                      ContentCase{"RepeatedKey", R"({"Keys":["a","b","a"],"Values":[1,2,3]})", "levels.Keys[2]", "repeats Keys[0]"}),
    [](const auto& param) { return param.param.name; });

// FromMap follows the rule of Set: the second "b" replaces the value 1 with 3 and keeps the first
// place.
TEST(SerializableDictionaryTest, ACopyIsIndependentAndKeepsTheOrder) {
    Levels levels = Levels::FromMap({{"b", 1}, {"a", 2}, {"b", 3}});
    EXPECT_EQ(levels.Entries(), (Entries{{"b", 3}, {"a", 2}}));
    Levels copy;
    engine::CloneContext ctx;
    LevelsCodec::Copy(levels, copy, ctx);
    // Removing the first entry moves "a" up, and "c" is then added behind it. The lookup of "c"
    // further down would fail if positions were not brought up to date after the removal.
    levels.Remove("b");
    levels.Set("c", 9);
    EXPECT_EQ(copy.Entries(), (Entries{{"b", 3}, {"a", 2}}));
    EXPECT_EQ(copy["a"], 2);
    EXPECT_EQ(levels.Entries(), (Entries{{"a", 2}, {"c", 9}}));
    EXPECT_EQ(levels["c"], 9);
    levels.Clear();
    EXPECT_EQ(levels.Count(), 0);
    EXPECT_FALSE(levels.ContainsKey("a"));
}

} // namespace
