// The per-scene game logic, ticked by the scenes manager.
#pragma once

namespace Quorvane::App::Logic {

class BaseSceneLogic {
public:
    virtual ~BaseSceneLogic() = default;
    virtual void Setup() {}
    virtual void Dispose() {}
    virtual void Update() {}
};

} // namespace Quorvane::App::Logic
