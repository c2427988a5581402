// One-letter names of the file states, for tables of expected status entries.
#pragma once

#include <optional>

#include "git/changes/status.h"

namespace quarn::test::status_shorthand {

inline constexpr auto M = FileStatus::modified;
inline constexpr auto A = FileStatus::added;
inline constexpr auto D = FileStatus::deleted;
inline constexpr auto R = FileStatus::renamed;
inline constexpr auto U = FileStatus::untracked;
inline constexpr auto C = FileStatus::conflicted;
inline constexpr auto X = FileStatus::unknown;
inline constexpr std::nullopt_t none = std::nullopt;

}  // namespace quarn::test::status_shorthand
