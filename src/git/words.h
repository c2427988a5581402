// Word splitting and white-space tests over UTF-8 text, with the same
// white-space set as `trim` (ASCII white space and the Unicode White_Space
// characters), for the few places that split git's output into words.
#pragma once

#include <string_view>
#include <vector>

namespace quarn {

// Pieces of `text` between runs of white space; never an empty piece.
std::vector<std::string_view> split_words(std::string_view text);
// Whether any character of `text` is white space.
bool contains_white_space(std::string_view text);

}  // namespace quarn
