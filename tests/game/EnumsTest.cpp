/*
 * Checks that Next moves on to the following declared value and wraps after the last, as Boss2 and
 * Hard go back to None.
 */
#include <gtest/gtest.h>

#include "Model/Enums.h"
#include "Utils/EnumExtensions.h"

using namespace Quorvane::Model;
using Quorvane::Utils::EnumExtensions::Next;

TEST(GameEnumsTest, NextStepsThroughDeclaredValuesAndWraps) {
    EXPECT_EQ(Next(EnemyType::Boss2), EnemyType::None);
    EXPECT_EQ(Next(EnemyType::Big), EnemyType::Boss1);
    EXPECT_EQ(Next(ItemType::Soft), ItemType::Hard);
    EXPECT_EQ(Next(ItemType::Hard), ItemType::None);
    EXPECT_EQ(Next(ResultName::Lose), ResultName::Win);
}
