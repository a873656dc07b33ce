// An amount of one currency: the unit of every price and reward in the configuration.
#pragma once

#include "Model/Enums.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Configuration {

class ItemValueConfigObject {
public:
    ItemValueConfigObject() = default;
    ItemValueConfigObject(Model::ItemType type_, int value_) : type(type_), value(value_) {}

    Model::ItemType Type() const { return type; }
    int Value() const { return value; }

    static void Describe(engine::TypeBuilder<ItemValueConfigObject>& t) {
        t.Name("ItemValueConfigObject").Field("type", &ItemValueConfigObject::type).Field("value", &ItemValueConfigObject::value);
    }

private:
    Model::ItemType type = Model::ItemType::None;
    int value = 0;
};

} // namespace Quorvane::Configuration
