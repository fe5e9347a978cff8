#pragma once

// Where the writing service lives. The production values are ours to choose;
// the blocked-host list is built from the same names so the two never drift.
namespace ServiceConfig {

inline constexpr char productionWebDomain[] = "quillstreak.com";
inline constexpr char productionStudioHost[] = "studio.quillstreak.com";
inline constexpr char productionStudio[] = "https://studio.quillstreak.com";
inline constexpr char productionFunctions[] = "https://functions.quillstreak.com/v1";

inline constexpr char emulatorStudio[] = "http://localhost:3000";
inline constexpr char emulatorFunctions[] = "http://127.0.0.1:5001/quillstreak-dev/us-central1";

// Every token the service issues starts with these four characters.
inline constexpr char tokenPrefix[] = "qsf_";

} // namespace ServiceConfig
