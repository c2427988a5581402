#include <gtest/gtest.h>

#include <fstream>

#include "shell/shell_internal.h"
#include "support/git_fixture.h"

namespace quarn {
namespace {

TEST(RenderNode, FoundOnlyWhenTheFolderHoldsARenderNode) {
  test::TempDir dri;
  EXPECT_FALSE(has_render_node(dri.join("missing")));
  EXPECT_FALSE(has_render_node(dri.path()));
  std::ofstream(dri.join("card0")) << '\n';
  EXPECT_FALSE(has_render_node(dri.path()));
  std::ofstream(dri.join("renderD128")) << '\n';
  EXPECT_TRUE(has_render_node(dri.path()));
}

}  // namespace
}  // namespace quarn
