// Repositories with longer histories for the inspection tests, written with
// one fast-import run instead of one commit command per commit.
#pragma once

#include <string>

#include "support/git_fixture.h"

namespace quarn::test {

// Feeds a fast-import stream to git in `dir`; throws when git fails.
void fast_import(const std::string& dir, const std::string& stream);
// `commits` commits on main, each changing one of 50 files; checked out.
TestRepo make_long_history(int commits);

}  // namespace quarn::test
