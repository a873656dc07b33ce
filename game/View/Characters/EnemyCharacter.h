// An enemy of the battles.
#pragma once

#include "Model/Enums.h"
#include "View/Characters/Character.h"

namespace Quorvane::View::Characters {

class EnemyCharacter : public Character {
public:
    Model::EnemyType EnemyType() const { return enemyType; }

    static void Describe(engine::TypeBuilder<EnemyCharacter>& t) {
        t.Name("EnemyCharacter").Base<Character>().Field("enemyType", &EnemyCharacter::enemyType);
    }

private:
    Model::EnemyType enemyType = Model::EnemyType::Melee;
};

} // namespace Quorvane::View::Characters
