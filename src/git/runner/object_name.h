// Object names as git prints them: 40 hex digits in SHA-1 repositories, 64 in
// SHA-256 ones. Parsers accept both so either kind of repository works.
#pragma once

#include <string_view>

namespace quarn {

// 40 or 64 hexadecimal digits, either case.
bool is_object_name(std::string_view text);
// The all-zero name git uses for "not committed yet", in either length.
bool is_null_object_name(std::string_view text);

}  // namespace quarn
