/*
 * Words the error for a second live singleton, using the C++ ABI's demangler to make the type name
 * readable.
 */
#include "Utils/Singleton.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

#include "engine/core/Log.h"

namespace Quorvane::Utils::detail {

std::string TypeDisplayName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, so free must release it; on failure it
    // returns null.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

void ReportSecondInstance(const std::type_info& type) {
    engine::Log::Error("There is another instance of " + TypeDisplayName(type) + " object in the scene.");
}

} // namespace Quorvane::Utils::detail
