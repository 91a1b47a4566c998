#pragma once
// The engine's limits as the workbench keeps them: the settings keys
// "engine/maxSteps" and "engine/maxDepth", written by Options > Engine
// Limits and read by whatever in the window evaluates (the Cases pane, the
// evaluation dialog), so that every run there stops at the same bounds. A
// value that is missing, no number or outside the range the dialog offers
// reads as the engine's default.

#include <cstdint>

#include "views/CEvaluation.h"

inline constexpr const char* kSettingMaxSteps = "engine/maxSteps";
inline constexpr const char* kSettingMaxDepth = "engine/maxDepth";

// The ranges the dialog offers. Steps end at the largest value a spin box
// holds, some seconds beyond the default; depth ends where `lexo
// --max-depth` does.
inline constexpr std::int64_t kMinMaxSteps = 1;
inline constexpr std::int64_t kMaxMaxSteps = 2147483647;
inline constexpr std::int32_t kMinMaxDepth = 1;
inline constexpr std::int32_t kMaxMaxDepth = 1000000;

// Evaluation options with nMaxSteps and nMaxDepth as stored (never 0), the
// rest as default-constructed.
CEvaluationOptions limitsFromSettings();
// Stores both limits; values outside the ranges are clamped into them.
void vStoreEngineLimits(std::int64_t nMaxSteps, std::int32_t nMaxDepth);
