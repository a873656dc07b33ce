// The reporter the game installs: it reports nothing.
#pragma once

#include "AnalyticsSystems/IAnalytics.h"

namespace Quorvane::AnalyticsSystems::Implementations {

class DummyAnalytics final : public IAnalytics {
public:
    void ReportUserProfile(const Model::RootModel&) override {}
    void SendEventsBuffer() override {}
    void ReportEvent(const std::string&, const EventParameters&) override {}
};

} // namespace Quorvane::AnalyticsSystems::Implementations
