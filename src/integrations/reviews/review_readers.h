// What every service's reader of a pull or merge request shares. The
// readers never fail: whatever is missing or of another type gives the
// field's empty value. Each service's own reader lives with its service.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "integrations/lenient_json.h"
#include "integrations/repository_records.h"
#include "integrations/reviews/review_records.h"

namespace quarn {

// The record's identity: "<provider>:<repository id>:<number>".
std::string review_identity(std::string_view provider, std::string_view repository_id,
                            std::uint64_t number);

// The string at the end of `keys`, or nothing when it is missing or empty.
std::optional<std::string> review_sha_at(const Json& value,
                                         const std::vector<std::string_view>& keys);

// The non-empty strings under `field` of the elements of the array `key`.
std::vector<std::string> json_array_field_strings(const Json& object, std::string_view key,
                                                  std::string_view field);

// A "mergeable" flag read as a merge status: "checking" when it is not a
// boolean.
std::string mergeable_flag_status(const Json& pull_request);

}  // namespace quarn
