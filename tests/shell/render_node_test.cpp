#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "shell/desktop_shell.h"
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

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Without a GPU the shell turns GDK's GL off for itself only: programs it
// starts later (terminals, tools) inherit nothing, and a value the user set
// is kept. With one, nothing is changed.
TEST(RenderingMode, TheShellsGlSettingsDoNotReachItsChildren) {
  g_unsetenv("WAYLAND_DISPLAY");
  g_unsetenv("GDK_BACKEND");
  g_unsetenv("GDK_GL");

  prepare_shell_rendering_with(false);
  EXPECT_EQ(variable("GDK_GL"), "disable");
  EXPECT_EQ(variable("__EGL_VENDOR_LIBRARY_FILENAMES"), std::nullopt);
  shell_rendering_prepared();
  EXPECT_EQ(variable("GDK_GL"), std::nullopt);

  g_setenv("GDK_GL", "gles", TRUE);
  prepare_shell_rendering_with(false);
  shell_rendering_prepared();
  EXPECT_EQ(variable("GDK_GL"), "gles");
  g_unsetenv("GDK_GL");

  prepare_shell_rendering_with(true);
  EXPECT_EQ(variable("GDK_GL"), std::nullopt);
  shell_rendering_prepared();

  // Under Wayland nothing is changed.
  g_setenv("WAYLAND_DISPLAY", "wayland-0", TRUE);
  prepare_shell_rendering_with(false);
  EXPECT_EQ(variable("GDK_GL"), std::nullopt);
  shell_rendering_prepared();
  g_unsetenv("WAYLAND_DISPLAY");
}

}  // namespace
}  // namespace quarn
