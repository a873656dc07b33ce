// A reporter of the player profile and of custom events.
#pragma once

#include <map>
#include <string>

#include "engine/json/Json.h"

namespace Quorvane::Model {
class RootModel;
}

namespace Quorvane::AnalyticsSystems {

// Parameters of a custom event: any JSON value by name.
using EventParameters = std::map<std::string, engine::Json>;

class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    virtual void ReportUserProfile(const Model::RootModel& model) = 0;
    virtual void SendEventsBuffer() = 0;
    virtual void ReportEvent(const std::string& message, const EventParameters& parameters) = 0;
};

} // namespace Quorvane::AnalyticsSystems
