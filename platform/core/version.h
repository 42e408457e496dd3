// The version of the programs and their tools: the project's version, given by the build.
#pragma once

namespace platform {

inline constexpr const char kProgramVersion[] = GTA_VERSION;

}  // namespace platform
