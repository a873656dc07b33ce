// Common base of the services: each changes the one shared player data tree and saves it.
#pragma once

namespace Quorvane::Model {
class RootModel;
}

namespace Quorvane::Service {

class BaseService {
public:
    virtual ~BaseService() = default;
    BaseService(const BaseService&) = delete;
    BaseService& operator=(const BaseService&) = delete;

protected:
    explicit BaseService(Model::RootModel& model) : mainModel(model) {}
    Model::RootModel& MainModel() const { return mainModel; }

private:
    Model::RootModel& mainModel;
};

} // namespace Quorvane::Service
