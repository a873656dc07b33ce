// A place in the hub where the player pays coins towards a decoration.
#pragma once

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace Quorvane::View::Battle {

class EnvironmentSeller : public engine::Component {
public:
    const std::string& Id() const { return id; }

    static void Describe(engine::TypeBuilder<EnvironmentSeller>& t) {
        t.Name("EnvironmentSeller").Field("id", &EnvironmentSeller::id);
    }

private:
    std::string id;
};

} // namespace Quorvane::View::Battle
