// Hub purchases per chapter.
#pragma once

#include <string>

#include "Model/Environment/ChapterEnvironmentModel.h"
#include "Utils/SerializableDictionary.h"
#include "engine/core/Reflect.h"

namespace Quorvane::Model::Environment {

class EnvironmentModel {
public:
    // Chapter id to that chapter's purchases; entries are made on demand by the environment service.
    Utils::SerializableDictionary<std::string, ChapterEnvironmentModel> ChaptersData;

    static void Describe(engine::TypeBuilder<EnvironmentModel>& t) {
        t.Name("EnvironmentModel").Field("ChaptersData", &EnvironmentModel::ChaptersData);
    }
};

} // namespace Quorvane::Model::Environment
