/*
 * Checks the helpers for random picks, shuffles, enum stepping, countdowns, blinking and single
 * instances, mostly without a game around them. Random helpers get their numbers either from a
 * scripted generator, which pins down the draws one by one, or from the running world's generator,
 * so tests of the shared one keep an engine::World alive and seed it before drawing when they need
 * repeatable results. Timers and blinkers move when a test passes them a time step, and their
 * callbacks write to a log whose order is then compared. The singleton tests add components to
 * worlds of their own and watch which one Instance() returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Utils/Blinking.h"
#include "Utils/EnumExtensions.h"
#include "Utils/ListExtensions.h"
#include "Utils/SceneExtensions.h"
#include "Utils/Singleton.h"
#include "Utils/Timer.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

using namespace Quorvane::Utils;
using engine::Rgba;

// --- enumerations for the stepping tests (named namespaces: their names appear in messages) ---

namespace UtilsTestTypes {
enum class EnemyKind { None = 0, Melee = 1, Range = 2, Big = 3, Boss1 = 4, Boss2 = 5 };
enum class Currency { None = 0, Soft = 1, Hard = 2 };
// Declared out of numeric order, with a gap.
enum class Gappy : int { Zero = 0, Ten = 10, Three = 3, MinusOne = -1 };
} // namespace UtilsTestTypes

// Supplies the values that EnumExtensions::Next steps through. A specialisation like this has to
// be visible before the first use of Next with the enum.
template <>
struct Quorvane::Utils::EnumValues<UtilsTestTypes::EnemyKind> {
    using E = UtilsTestTypes::EnemyKind;
    static constexpr std::array values{E::None, E::Melee, E::Range, E::Big, E::Boss1, E::Boss2};
};
template <>
struct Quorvane::Utils::EnumValues<UtilsTestTypes::Currency> {
    using E = UtilsTestTypes::Currency;
    static constexpr std::array values{E::None, E::Soft, E::Hard};
};
template <>
struct Quorvane::Utils::EnumValues<UtilsTestTypes::Gappy> {
    using E = UtilsTestTypes::Gappy;
    // Keeps the order of the declaration on purpose: Next has to go by numeric value, not by place
    // in this array.
    static constexpr std::array values{E::Zero, E::Ten, E::Three, E::MinusOne};
};

namespace {

// A generator that answers from a list and records what it was asked.
struct ScriptedGenerator {
    explicit ScriptedGenerator(std::vector<int> a = {}) : answers(std::move(a)) {}
    std::vector<int> answers;
    std::vector<std::pair<int, int>> calls;
    // Forwards to the two-argument form, so a draw below n is recorded as {0, n} whichever
    // overload the tested code calls.
    int Next(int n) { return Next(0, n); }
    int Next(int min, int max) {
        calls.emplace_back(min, max);
        // Answers are handed out by call number and not checked against the range asked for. One
        // draw more than was scripted makes at() throw, which fails the test.
        return answers.at(calls.size() - 1);
    }
};

// Tries every divisor, slow but plain, so that it shares no shortcut with the table it is used to
// check.
bool IsPrimeByTrial(int n) {
    // 0 and 1 are not prime. For 2 the loop below has nothing to try and the answer is true.
    if (n < 2) return false;
    for (int d = 2; d < n; ++d) {
        if (n % d == 0) return false;
    }
    return true;
}

// Gives 0, 1, 2 and so on, so each value equals its position and a picked or shuffled list can be
// read directly as a list of positions.
std::vector<int> Iota(int n) {
    std::vector<int> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

// True when the permutation p (p[i] = where position i's element came from) is one cycle of all n.
bool IsSingleCycle(const std::vector<int>& p) {
    // Lists of no or one element cannot be moved about and count as a single cycle.
    if (p.size() < 2) return true;
    std::size_t length = 0;
    int at = 0;
    // Follows the chain from position 0 until it comes back. {1, 2, 0} goes 0, 1, 2, 0 in three
    // steps, which is the full length; {1, 0, 2} is back after two and fails. The bound on length
    // ends the walk even if the input is no permutation and the chain never returns to 0.
    do {
        at = p[static_cast<std::size_t>(at)];
        ++length;
    } while (at != 0 && length <= p.size());
    return length == p.size();
}

// --- ListExtensions ---

TEST(UtilsListExtensions, PrimesBefore1000AreExactlyThePrimesBelow1000) {
    // 168 is also the range from which the helpers draw a prime's index, as the recorded calls
    // further down show.
    ASSERT_EQ(ListExtensions::PrimesBefore1000.size(), 168u);
    std::vector<int> expected;
    for (int n = 0; n < 1000; ++n) {
        if (IsPrimeByTrial(n)) expected.push_back(n);
    }
    EXPECT_EQ(std::vector<int>(ListExtensions::PrimesBefore1000.begin(), ListExtensions::PrimesBefore1000.end()),
              expected);
}

TEST(UtilsListExtensions, TooFewElementsFailWhenEnumeratedNotWhenRequested) {
    const std::vector<int> list{1, 2};
    // Answers are supplied although none should be needed, so a wrong draw shows up in calls
    // instead of ending in an exception from the generator itself.
    ScriptedGenerator gen({0, 0});
    // Must not throw although three of two are requested; the check waits for begin().
    const auto selection = ListExtensions::GetRandomElements(list, 3, gen);
    try {
        (void)selection.begin();
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Collection size(2) is smaller than requested elements count(3).");
    }
    // The size is checked before the first draw, so a refused request leaves the generator's
    // sequence as it was.
    EXPECT_TRUE(gen.calls.empty());
}

TEST(UtilsListExtensions, NothingRequestedYieldsNothingAndDrawsNothing) {
    const std::vector<int> empty;
    const std::vector<int> three{1, 2, 3};
    // Has no answers, so any draw at all would throw.
    ScriptedGenerator gen;
    EXPECT_TRUE(ListExtensions::GetRandomElements(empty, 0, gen).ToVector().empty());
    EXPECT_TRUE(ListExtensions::GetRandomElements(three, 0, gen).ToVector().empty());
    // A negative count is treated like zero, not as an error.
    EXPECT_TRUE(ListExtensions::GetRandomElements(three, -2, gen).ToVector().empty());
    EXPECT_TRUE(gen.calls.empty());
}

TEST(UtilsListExtensions, DrawsLazilyAndAfreshOnEveryEnumeration) {
    const std::vector<char> list{'a', 'b', 'c', 'd', 'e'};
    ScriptedGenerator gen({0, 1, 1, 4}); // strides 2 then 3; starts 1 then 4
    const auto selection = ListExtensions::GetRandomElements(list, 3, gen);
    EXPECT_TRUE(gen.calls.empty());
    // Each enumeration draws the index of a prime and then a start. Index 0 is the prime 2 and the
    // start is 1, so the positions are 1, 3 and 5 mod 5 = 0, which are b, d, a. The second run has
    // stride 3 from 4: positions 4, 2 and 0, which are e, c, a.
    EXPECT_EQ(selection.ToVector(), (std::vector<char>{'b', 'd', 'a'}));
    EXPECT_EQ(selection.ToVector(), (std::vector<char>{'e', 'c', 'a'}));
    // 168 is the number of primes and 5 the size of the list. Four calls for two enumerations show
    // that nothing is cached between them.
    EXPECT_EQ(gen.calls, (std::vector<std::pair<int, int>>{{0, 168}, {0, 5}, {0, 168}, {0, 5}}));
}

TEST(UtilsListExtensions, StrideSkipsPrimesThatDivideTheSizeAndWraps) {
    struct Case {
        int size;
        int primeIndex;
        std::vector<int> expectedPositions;
    };
    // A stride that shares no factor with the size reaches every position before repeating. For
    // size 6 the primes 2 and 3 are passed over, and stride 5 gives 0, 5, 10 mod 6 = 4 and so on.
    // Index 167 is the last prime, 997, so the search for the next one has to start again at 2.
    const std::vector<Case> cases{
        {6, 0, {0, 5, 4, 3, 2, 1}},   // 2 and 3 divide 6: the stride is 5
        {6, 1, {0, 5, 4, 3, 2, 1}},   // 3 divides 6
        {997, 167, {0, 2, 4, 6}},     // 997 divides itself: wraps to 2
        {1, 0, {0}},
    };
    for (const Case& c : cases) {
        const std::vector<int> list = Iota(c.size);
        ScriptedGenerator gen({c.primeIndex, 0});
        // Asks for as many elements as are listed, so the case of 997 can stop after four.
        const int count = static_cast<int>(c.expectedPositions.size());
        EXPECT_EQ(ListExtensions::GetRandomElements(list, count, gen).ToVector(), c.expectedPositions) << c.size;
    }
}

TEST(UtilsListExtensions, AllElementsAreAPermutationForEverySize) {
    engine::Random random(12345);
    // The range includes sizes such as 30 and 60, which 2, 3 and 5 all divide, so several primes
    // in a row have to be passed over.
    for (int m = 1; m <= 60; ++m) {
        const std::vector<int> list = Iota(m);
        for (int round = 0; round < 5; ++round) {
            auto picked = ListExtensions::GetRandomElements(list, m, random).ToVector();
            // Once sorted, the result equals the list exactly when no element was repeated or left
            // out.
            std::sort(picked.begin(), picked.end());
            ASSERT_EQ(picked, list) << "size " << m;
        }
    }
}

TEST(UtilsListExtensions, YieldsReferencesIntoTheList) {
    // Needed though not named again: without a generator argument the call below draws from the
    // running world.
    engine::World world;
    std::vector<int> list{7};
    for (int& e : ListExtensions::GetRandomElements(list, 1)) e = 42;
    EXPECT_EQ(list, std::vector<int>{42});
}

// The shared generator is no source of its own: a run's one seed fixes it with everything else.
TEST(UtilsListExtensions, SharedGeneratorIsTheRunningWorldsSource) {
    engine::World outer;
    {
        engine::World inner;
        // The most recently made world supplies the generator, and once it is gone the outer one
        // does so again.
        EXPECT_EQ(&ListExtensions::Rng(), &inner.Rng());
    }
    EXPECT_EQ(&ListExtensions::Rng(), &outer.Rng());
}

TEST(UtilsListExtensions, SharedGeneratorIsReproducibleWithASeed) {
    engine::World world;
    const std::vector<int> list = Iota(50);
    world.Rng().Seed(99);
    const auto first = ListExtensions::GetRandomElements(list, 10).ToVector();
    std::vector<int> shuffled = list;
    ListExtensions::Shuffle(shuffled);
    world.Rng().Seed(99);
    // The selection and the shuffle share one sequence, so they are repeated in the same order
    // after reseeding. Swapped, both would see other numbers and the comparison would fail.
    EXPECT_EQ(ListExtensions::GetRandomElements(list, 10).ToVector(), first);
    std::vector<int> again = list;
    ListExtensions::Shuffle(again);
    EXPECT_EQ(again, shuffled);
}

TEST(UtilsListExtensions, ShuffleKeepsTheElementsAndDrawsNothingForTinyLists) {
    engine::World world;
    world.Rng().Seed(5);
    std::vector<int> list = Iota(30);
    ListExtensions::Shuffle(list);
    // A shuffle could by chance leave the order unchanged; the fixed seed makes the outcome the
    // same on each run.
    EXPECT_NE(list, Iota(30));
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, Iota(30));

    // A copy of the generator's state. If neither shuffle draws, the copy and the shared generator
    // are still in step and their next raw numbers agree.
    engine::Random before = ListExtensions::Rng();
    std::vector<int> none;
    std::array<int, 1> one{3};
    ListExtensions::Shuffle(none);
    ListExtensions::Shuffle(one);
    EXPECT_EQ(one[0], 3);
    EXPECT_EQ(before.NextRaw(), ListExtensions::Rng().NextRaw());
}

TEST(UtilsListExtensions, ShuffleMakesEveryOrderAboutEquallyLikely) {
    engine::World world;
    world.Rng().Seed(2024);
    std::map<std::vector<int>, int> seen;
    for (int i = 0; i < 6000; ++i) {
        std::vector<int> list{0, 1, 2};
        ListExtensions::Shuffle(list);
        // A new order starts at zero, because the map value-initialises a missing count.
        ++seen[list];
    }
    // Three elements have six orders, so each should come up about 1000 times in 6000. The
    // standard deviation is near 29, which puts the bounds of 850 and 1150 about five deviations
    // away.
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, n] : seen) {
        EXPECT_GT(n, 850);
        EXPECT_LT(n, 1150);
    }
}

// --- EnumExtensions ---

TEST(UtilsEnumExtensions, StepsThroughDeclaredValuesInNumericOrderAndWraps) {
    using namespace UtilsTestTypes;
    using EnumExtensions::Next;
    EXPECT_EQ(Next(EnemyKind::Boss2), EnemyKind::None);
    EXPECT_EQ(Next(EnemyKind::None), EnemyKind::Melee);
    EXPECT_EQ(Next(EnemyKind::Big), EnemyKind::Boss1);
    EXPECT_EQ(Next(Currency::Soft), Currency::Hard);
    EXPECT_EQ(Next(Currency::Hard), Currency::None);

    // In numeric order the values are -1, 0, 3 and 10, and the pairs go once round that circle.
    // The cast of 5 is well defined because the enum has a fixed underlying type.
    const std::vector<std::pair<Gappy, Gappy>> gappy{
        {Gappy::MinusOne, Gappy::Zero}, {Gappy::Zero, Gappy::Three}, {Gappy::Three, Gappy::Ten},
        {Gappy::Ten, Gappy::MinusOne}, {static_cast<Gappy>(5), Gappy::MinusOne}, // undeclared: the first
    };
    for (const auto& [from, to] : gappy) EXPECT_EQ(Next(from), to) << static_cast<int>(from);
    // Also proves that Next can be evaluated at compile time.
    static_assert(EnumExtensions::Next(Currency::None) == Currency::Soft);
}

// --- SceneExtensions ---

TEST(UtilsSceneExtensions, ShuffleOfTwoAlwaysSwaps) {
    engine::World world;
    // Twenty rounds without a chosen seed, since the result must not depend on the draws: the one
    // single cycle of two elements is the swap.
    for (int i = 0; i < 20; ++i) {
        std::array<int, 2> pair{1, 2};
        SceneExtensions::Shuffle(pair);
        EXPECT_EQ(pair, (std::array<int, 2>{2, 1}));
    }
}

TEST(UtilsSceneExtensions, BothShufflesMakeASingleCycle) {
    engine::World world;
    world.Rng().Seed(77);
    for (int n = 0; n <= 12; ++n) {
        for (int round = 0; round < 10; ++round) {
            std::vector<int> inPlace = Iota(n);
            // The list starts as its own positions, so after the shuffle it is the very
            // permutation that IsSingleCycle expects. A single cycle of two or more also means
            // that no element stays where it was.
            SceneExtensions::Shuffle(inPlace);
            EXPECT_TRUE(IsSingleCycle(inPlace)) << n;

            const std::vector<int> original = Iota(n);
            const std::vector<int> copy = SceneExtensions::GetShuffled(original);
            // GetShuffled works on a copy and must leave its argument alone, unlike Shuffle above.
            EXPECT_EQ(original, Iota(n));
            EXPECT_TRUE(IsSingleCycle(copy)) << n;
            // Lists shorter than two pass the cycle check unseen, so the contents are compared
            // here as well.
            std::vector<int> sorted = copy;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, original);
        }
    }
}

TEST(UtilsSceneExtensions, EachShuffleHasItsOwnGeneratorSeededFromTheSharedOne) {
    const std::array<int, 6> original{0, 1, 2, 3, 4, 5};
    engine::World world;
    world.Rng().Seed(31);
    std::set<std::array<int, 6>> results;
    std::vector<std::array<int, 6>> sequence;
    for (int i = 0; i < 10; ++i) {
        sequence.push_back(SceneExtensions::GetShuffled(original));
        results.insert(sequence.back());
    }
    // If every call started from one fixed seed, all ten results would be the same.
    EXPECT_GT(results.size(), 1u);
    world.Rng().Seed(31);
    // Reseeding the shared generator repeats the whole run of shuffles, so the seed of each one is
    // drawn from it in call order.
    for (const auto& expected : sequence) EXPECT_EQ(SceneExtensions::GetShuffled(original), expected);
}

// --- Timer ---

class UtilsTimer : public ::testing::Test {
protected:
    void SetUp() override {
        // Both signals write to one list, S with the seconds left and T for the end, so the tests
        // can check their order relative to each other.
        timer.Second().Subscribe([this](TimeSpan s) { events.push_back("S" + std::to_string(s.count())); });
        timer.Timeout().Subscribe([this] { events.push_back("T"); });
    }
    Timer timer;
    std::vector<std::string> events;
};

TEST_F(UtilsTimer, ReportsEachWholeSecondAndTheEndInTheSameStep) {
    timer.Start(2.5f);
    // Start itself reports nothing; the first report comes from a step.
    EXPECT_TRUE(events.empty());
    timer.Update(0.6f);
    // 2.5 less 0.6 leaves 1.9, and the whole seconds are cut off, not rounded, so 1 is reported.
    EXPECT_EQ(events, (std::vector<std::string>{"S1"}));
    EXPECT_EQ(timer.Time(), TimeSpan(1));
    timer.Update(1.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"S1", "S0"}));
    EXPECT_TRUE(timer.Running());
    timer.Update(1.0f);
    // 0.9 was left, so this step runs past the end. The last second is reported once more as 0
    // before the timeout, and the remaining time is held at zero instead of going negative.
    EXPECT_EQ(events, (std::vector<std::string>{"S1", "S0", "S0", "T"}));
    EXPECT_FALSE(timer.Running());
    EXPECT_EQ(timer.TimeRaw(), 0.0f);
    timer.Update(1.0f);
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(UtilsTimer, ZeroDurationEndsOnTheFirstPositiveStep) {
    timer.Start(0.0f);
    // A step of no length must not end even a timer that has nothing left to count.
    timer.Update(0.0f);
    EXPECT_TRUE(events.empty());
    timer.Update(0.01f);
    EXPECT_EQ(events, (std::vector<std::string>{"S0", "T"}));
}

TEST_F(UtilsTimer, AddedTimeIsReportedByTheNextStep) {
    timer.Start(5.0f);
    timer.Update(0.5f);
    events.clear();
    timer.AddTime(10);
    // Adding time does not refresh the whole-second count, which still shows the 4 of 4.5 until
    // the next step.
    EXPECT_EQ(timer.Time(), TimeSpan(4));
    timer.Update(0.01f);
    EXPECT_EQ(events, (std::vector<std::string>{"S14"}));
    // 4.5 plus 10 less 0.01 leaves 14.49, and the added time also raises the total from 5 to 15,
    // so the fraction stays below one.
    EXPECT_FLOAT_EQ(timer.TimeLeftPercent(), 14.49f / 15.0f);
}

TEST_F(UtilsTimer, TimeSplitsIntoMinutesAndSecondsAndPercentIsAFraction) {
    timer.Start(125.7f);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::minutes>(timer.Time()).count(), 2);
    // 125.7 is cut to 125 seconds, which is 2 minutes and 5 seconds.
    EXPECT_EQ(timer.Time().count() % 60, 5);
    EXPECT_FLOAT_EQ(timer.TimeLeftPercent(), 1.0f);
    timer.Start(4.0f);
    timer.Update(1.0f);
    EXPECT_FLOAT_EQ(timer.TimeLeftPercent(), 0.75f);
}

TEST_F(UtilsTimer, PauseResetAndNotStartedStopTheCountdown) {
    // A timer that was never started ignores time.
    timer.Update(1.0f);
    EXPECT_TRUE(events.empty());
    timer.Start(3.0f);
    timer.Pause();
    timer.Update(1.5f);
    EXPECT_EQ(timer.TimeRaw(), 3.0f);
    timer.UnPause();
    timer.Update(1.5f);
    // The step goes from 3.0 to 1.5 and passes 2 on the way, yet there is one report, with the
    // value reached. Seconds that are jumped over are not made up for.
    EXPECT_EQ(events, (std::vector<std::string>{"S1"}));
    timer.Reset();
    EXPECT_FALSE(timer.Running());
    EXPECT_EQ(timer.TimeRaw(), 0.0f);
    EXPECT_EQ(timer.Time(), TimeSpan(0));
}

TEST_F(UtilsTimer, DurationsBeyondA32BitCountAreRefusedAndChangeNothing) {
    timer.Start(5.0f);
    // Leaves a running timer at 4.0, so that a refused Start which had already changed something
    // would be noticed.
    timer.Update(1.0f);
    struct Case {
        float seconds;
        const char* message; // null: not an overflow
    };
    // 2147483648 is 2^31, the first value that no longer fits, so it tests the bound exactly.
    // Infinity falls under too large.
    const Case cases[] = {
        {3.0e9f, "Value passed in timer more that int.MaxValue"},
        {2147483648.0f, "Value passed in timer more that int.MaxValue"},
        {std::numeric_limits<float>::infinity(), "Value passed in timer more that int.MaxValue"},
        {-3.0e9f, "Value passed in timer less than int.MinValue"},
    };
    for (const Case& c : cases) {
        try {
            timer.Start(c.seconds);
            ADD_FAILURE() << c.seconds;
        } catch (const std::overflow_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The old countdown must go on untouched, so the value has to be checked before any of the
        // timer's state is written.
        EXPECT_EQ(timer.TimeRaw(), 4.0f);
        EXPECT_EQ(timer.Time(), TimeSpan(4));
        EXPECT_TRUE(timer.Running());
    }
    // NaN compares false with both bounds, so it needs a check of its own and gets a different
    // exception.
    EXPECT_THROW(timer.Start(std::nanf("")), std::invalid_argument);
    // Floats of this size are 128 apart, which makes 2^31 - 128 the last one that fits. It must be
    // accepted.
    timer.Start(2147483520.0f); // the largest float below 2^31
    EXPECT_EQ(timer.Time(), TimeSpan(2147483520));
}

TEST_F(UtilsTimer, AddingPastTheIntRangeSaturatesTheSecondCount) {
    timer.Start(2.0e9f);
    timer.AddTime(std::numeric_limits<int>::max());
    timer.Update(0.5f);
    // About 4.1e9 seconds are left, more than an int can count. Unlike Start, AddTime does not
    // refuse this; the reported count stays at the largest int.
    EXPECT_EQ(events, (std::vector<std::string>{"S" + std::to_string(std::numeric_limits<int>::max())}));
}

// --- Blinking ---

struct BlinkLog {
    // A blinker reports either a colour or an on/off state, depending on the callback it is given,
    // so a test fills one of these two lists.
    std::vector<Rgba> colors;
    std::vector<bool> states;
};

const Rgba kNormal{1, 1, 1, 1};
const Rgba kRed{1, 0, 0, 1};

TEST(UtilsBlinking, OneBlinkShowsTheHighlightOnceThenStops) {
    BlinkLog log;
    Blinking blinking(Blinking::Config(0.1f, 0.2f, kNormal, kRed), [&log](const Rgba& c) { log.colors.push_back(c); });
    EXPECT_FALSE(blinking.IsActive());
    blinking.Start(1);
    const float dt = 0.025f;
    std::vector<bool> shown;
    // Forty steps of 0.025 make one second, far longer than the 0.3 that one blink takes, so an
    // unwanted second blink would be seen.
    for (int frame = 0; frame < 40; ++frame) {
        blinking.Update(dt);
        shown.push_back(blinking.IsBlinked());
    }
    // Two reports in all: the highlight when the blink begins and the normal colour when it ends.
    // Start adds none of its own.
    EXPECT_EQ(log.colors, (std::vector<Rgba>{kRed, kNormal}));
    const auto first = std::find(shown.begin(), shown.end(), true) - shown.begin();
    const auto frames = std::count(shown.begin(), shown.end(), true);
    // Phases change on whole steps, so the measured times may be off by up to two of them. Ideally
    // the highlight begins around frame 4 and lasts 8 frames.
    EXPECT_NEAR(static_cast<float>(first) * dt, 0.1f, 2 * dt);
    EXPECT_NEAR(static_cast<float>(frames) * dt, 0.2f, 2 * dt);
    EXPECT_FALSE(blinking.IsActive());
    EXPECT_FALSE(blinking.IsBlinked());
}

TEST(UtilsBlinking, ZeroBlinksMeansUntilPause) {
    BlinkLog log;
    Blinking blinking(Blinking::Config(0.1f, 0.1f, kNormal, kRed), [&log](bool on) { log.states.push_back(on); });
    blinking.Start(0);
    for (int frame = 0; frame < 100; ++frame) blinking.Update(0.05f);
    // Five seconds at 0.2 a blink would be about 25 blinks; the bound is low so that step rounding
    // does not matter.
    EXPECT_GE(log.states.size(), 10u);
    EXPECT_TRUE(blinking.IsActive());
    blinking.Pause();
    EXPECT_FALSE(blinking.IsActive());
    // Whatever the phase at the moment of the pause, the last state reported has to be off.
    EXPECT_FALSE(log.states.back());
    const auto count = log.states.size();
    for (int frame = 0; frame < 20; ++frame) blinking.Update(0.05f);
    EXPECT_EQ(log.states.size(), count);
}

TEST(UtilsBlinking, ZeroDelayOrZeroTimeNeverBlinks) {
    // Each pair sets one of the two times to zero and leaves the other usable, so either alone
    // must be enough to prevent a blink.
    for (const auto& [delay, time] : {std::pair{0.0f, 0.2f}, std::pair{0.1f, 0.0f}}) {
        BlinkLog log;
        Blinking blinking(Blinking::Description{delay, time, kNormal, kRed, [&log](const Rgba& c) { log.colors.push_back(c); }});
        blinking.Start(3);
        for (int frame = 0; frame < 50; ++frame) blinking.Update(0.05f);
        EXPECT_TRUE(log.colors.empty()) << delay << " " << time;
        EXPECT_FALSE(blinking.IsBlinked());
    }
}

TEST(UtilsBlinking, PauseCountsAsABlinkAndStartResetsTheCount) {
    BlinkLog log;
    Blinking blinking(Blinking::Description{0.1f, 0.1f, kNormal, kRed, [&log](const Rgba& c) { log.colors.push_back(c); }});
    blinking.Start(2);
    blinking.Pause(); // not highlighted, yet the normal colour is reported
    EXPECT_EQ(log.colors, (std::vector<Rgba>{kNormal}));
    // With the count from the pause still in place, the single blink asked for here would already
    // be used up and no highlight would follow.
    blinking.Start(1);
    for (int frame = 0; frame < 3; ++frame) blinking.Update(0.1f);
    EXPECT_TRUE(blinking.IsBlinked());
    // Two more steps outlast the highlight of 0.1, and as one blink was asked for, the blinker
    // stops by itself.
    for (int frame = 0; frame < 2; ++frame) blinking.Update(0.1f);
    EXPECT_FALSE(blinking.IsActive());
    EXPECT_EQ(log.colors, (std::vector<Rgba>{kNormal, kRed, kNormal}));
}

TEST(UtilsBlinking, UpdateWithoutArgumentsUsesTheWorldsFrameTime) {
    engine::World world;
    BlinkLog log;
    Blinking blinking(Blinking::Config(0.1f, 0.1f, kNormal, kRed), [&log](bool on) { log.states.push_back(on); });
    blinking.Start(1);
    // Sets the frame time that Update() reads. The calls that follow in this frame each add the
    // same 0.1 again.
    world.Frame(0.1f);
    blinking.Update(); // the delay clock reaches 0.1
    // Reaching the delay exactly is not enough; the highlight comes with the next step.
    EXPECT_TRUE(log.states.empty());
    blinking.Update();
    EXPECT_EQ(log.states, std::vector<bool>{true});
    // Has to come before the frame, whose length is scaled when it is run.
    world.SetTimeScale(0.0f);
    world.Frame(0.1f);
    for (int i = 0; i < 5; ++i) blinking.Update(); // frozen time: the blink never ends
    EXPECT_EQ(log.states, std::vector<bool>{true});
}

TEST(UtilsBlinking, ConfigIsADescribedRecord) {
    // Gives one colour as three numbers and the other as a hex string. Neither names an alpha, so
    // both comparisons below also check that it defaults to 1.
    const engine::Json j = engine::Json::parse(
        R"({"blinkDelay": 0.25, "blinkTime": 0.5, "unblinkedColor": [1, 1, 1], "blinkedColor": "#ff0000"})");
    Blinking::Config config;
    engine::ReadContext ctx;
    engine::ReadRecord(j, config, ctx);
    // 0.25 and 0.5 are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(config.BlinkDelay(), 0.25f);
    EXPECT_EQ(config.BlinkTime(), 0.5f);
    EXPECT_EQ(config.UnblinkedColor(), kNormal);
    EXPECT_EQ(config.BlinkedColor(), kRed);
    EXPECT_EQ(engine::WriteRecord(config)["blinkTime"], 0.5);
    std::vector<std::string> names;
    for (const auto* f : engine::TypeOf<Blinking::Config>().AllFields()) names.push_back(f->name);
    // Also fixes the order of the fields, not just their names.
    EXPECT_EQ(names, (std::vector<std::string>{"blinkDelay", "blinkTime", "unblinkedColor", "blinkedColor"}));
}

} // namespace

// --- Singleton ---

namespace UtilsTestTypes::Screens {

class Manager : public Singleton<Manager> {
public:
    bool ownAwake = false;
    void Awake() override {
        Singleton::Awake();
        // Records whether the base Awake has already made this object the instance, so that a
        // derived Awake may rely on Instance() after calling the base.
        ownAwake = Instance() == this;
    }
};

// Shares the template but not the type with Manager, which lets a test show that one class's
// instance is not seen through another.
class Other : public Singleton<Other> {};

// One made with every rebuilt scene, the next before the last is gone.
class Camera : public Singleton<Camera, Quorvane::Utils::InstanceRule::CreatedLast> {};
// The instance here follows which object was enabled last, so it can go back to an older object.
class Sight : public Singleton<Sight, Quorvane::Utils::InstanceRule::EnabledLast> {};

} // namespace UtilsTestTypes::Screens

namespace {

using UtilsTestTypes::Screens::Manager;
using UtilsTestTypes::Screens::Other;

// The type's name comes with its namespaces, so renaming or moving Manager changes this text too.
const char* const kSecondManager = "There is another instance of UtilsTestTypes::Screens::Manager object in the scene.";

TEST(UtilsSingleton, SecondInstanceIsReportedOnceAndWins) {
    engine::LogCapture capture;
    engine::World world;
    Manager& first = world.CreateObject("first").AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), &first);
    // No frame has been run, so Awake must have been called from within AddComponent.
    EXPECT_TRUE(first.ownAwake);
    EXPECT_EQ(capture.Count(engine::LogLevel::Error, kSecondManager), 0);

    Manager& second = world.CreateObject("second").AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), &second);
    EXPECT_EQ(capture.Count(engine::LogLevel::Error, kSecondManager), 1);
    // The total is checked as well as the count of this message, so an error with other wording
    // would not slip through.
    EXPECT_EQ(capture.Messages(engine::LogLevel::Error).size(), 1u);
    EXPECT_EQ(Other::Instance(), nullptr);
}

TEST(UtilsSingleton, DestroyingAnyInstanceClearsItAndANewOneIsQuiet) {
    engine::LogCapture capture;
    engine::World world;
    world.CreateObject("first").AddComponent<Manager>();
    Manager& second = world.CreateObject("second").AddComponent<Manager>();
    // Drops the error that the second Manager is expected to log, so the final check sees just
    // what follows.
    capture.Clear();

    world.Destroy(second.GetGameObject());
    // Destroy takes effect when the frame is run, so the instance is checked after it.
    world.Frame(0.016f);
    EXPECT_EQ(Manager::Instance(), nullptr); // although the first still exists
    // The surviving first object does not move up again: code that uses Instance() must cope with
    // null here even though a Manager is still in the world.
    ASSERT_EQ(world.FindObjectsOfType<Manager>().size(), 1u);

    Manager& third = world.CreateObject("third").AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), &third);
    // The third is quiet because the place was empty, although two Managers now exist. The error
    // depends on the current instance, not on how many objects there are.
    EXPECT_TRUE(capture.Messages(engine::LogLevel::Error).empty());
}

TEST(UtilsSingleton, CreatedLastReplacesQuietlyAndOutlivesTheOneItReplaced) {
    using UtilsTestTypes::Screens::Camera;
    engine::LogCapture capture;
    engine::World world;
    Camera& old = world.CreateObject("old").AddComponent<Camera>();
    Camera& rebuilt = world.CreateObject("rebuilt").AddComponent<Camera>();
    EXPECT_EQ(Camera::Instance(), &rebuilt);
    EXPECT_TRUE(capture.Messages(engine::LogLevel::Error).empty());

    world.Destroy(old.GetGameObject());
    world.Frame(0.016f);
    // The object that was replaced must not clear the place as it goes, as it would under the
    // default rule. Otherwise a rebuilt scene would lose its new instance as soon as the old one
    // was removed.
    EXPECT_EQ(Camera::Instance(), &rebuilt);
    world.Destroy(rebuilt.GetGameObject());
    world.Frame(0.016f);
    EXPECT_EQ(Camera::Instance(), nullptr);
}

TEST(UtilsSingleton, EnabledLastIsTheInstanceUntilItIsDisabled) {
    using UtilsTestTypes::Screens::Sight;
    engine::LogCapture capture;
    engine::World world;
    Sight& first = world.CreateObject("first").AddComponent<Sight>();
    Sight& second = world.CreateObject("second").AddComponent<Sight>();
    EXPECT_EQ(Sight::Instance(), &second);

    first.GetGameObject().SetActive(false); // not the instance: nothing changes
    EXPECT_EQ(Sight::Instance(), &second);
    second.GetGameObject().SetActive(false);
    // The first object is inactive at this point, so there is nothing that could take over.
    EXPECT_EQ(Sight::Instance(), nullptr);
    first.GetGameObject().SetActive(true);
    // Being enabled again is enough to become the instance; the order of creation plays no part.
    EXPECT_EQ(Sight::Instance(), &first);
    EXPECT_TRUE(capture.Messages(engine::LogLevel::Error).empty());
}

TEST(UtilsSingleton, InstanceIsEmptyOnceTheWorldIsGone) {
    {
        engine::World world;
        world.CreateObject("other").AddComponent<Other>();
        EXPECT_NE(Other::Instance(), nullptr);
    }
    // The instance is held outside the world, so it has to be cleared as the world goes, or the
    // next world would start with a dangling pointer.
    EXPECT_EQ(Other::Instance(), nullptr);
}

TEST(UtilsSingleton, NamesTypesWithTheirNamespaces) {
    // What typeid itself gives as a name differs between compilers and may be mangled, so the
    // error text above depends on this conversion.
    EXPECT_EQ(Quorvane::Utils::detail::TypeDisplayName(typeid(Manager)), "UtilsTestTypes::Screens::Manager");
    EXPECT_EQ(Quorvane::Utils::detail::TypeDisplayName(typeid(Quorvane::Utils::Timer)), "Quorvane::Utils::Timer");
}

} // namespace
