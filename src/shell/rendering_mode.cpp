// How the shell draws: with the GPU where the machine has a render node, and
// otherwise without compositing, in which case the shell's own process needs
// no OpenGL at all. Left alone, GDK's GLX probe at start and WebKit's EGL
// set-up in this process would each load the system's GL driver, and under
// software rendering that is Mesa with LLVM: about 30 MiB of this process's
// memory and part of its start-up, for nothing it draws. The web processes
// still get the driver: WebKit needs an EGL display there in every mode (the
// program's extension there gives back its pages, driver_pages.h); GTK's own
// probe is spared there too.
#include <EGL/egl.h>
#include <glib.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/desktop_shell.h"
#include "shell/shell_internal.h"

namespace quarn {
namespace {

bool set_gdk_gl = false;

// GTK will open an X11 display: Wayland is GDK's first choice wherever a
// Wayland display is named, unless the backend is chosen as X11.
bool x11_display_expected() {
  const char* backend = std::getenv("GDK_BACKEND");
  if (backend != nullptr && std::string_view(backend).starts_with("x11")) return true;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland == nullptr || *wayland == '\0';
}

}  // namespace

void prepare_shell_rendering_with(bool gpu) {
  // What follows is known to hold on X11 displays; under Wayland WebKit
  // keeps its own set-up.
  if (gpu || !x11_display_expected()) return;
  // GTK in the web processes opens the display too and, unless told
  // otherwise, runs the same GLX probe there (part of each start, for
  // nothing they draw). So the setting stays
  // until the windows' web processes have been started, and is taken back
  // before anything else is: programs started from the shell (terminals,
  // editors) do not inherit it. A value the user set wins.
  if (std::getenv("GDK_GL") == nullptr) {
    g_setenv("GDK_GL", "disable", TRUE);
    set_gdk_gl = true;
  }
  // The EGL dispatcher picks its drivers once, on its first call, from
  // this list when it is set. An empty list settles it with no driver in
  // this process; the list is then taken away again, so the web processes
  // started later find their driver as usual. Someone who steers the
  // dispatcher themselves is left to it.
  if (std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES") != nullptr ||
      std::getenv("__EGL_VENDOR_LIBRARY_DIRS") != nullptr)
    return;
  g_setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/dev/null", TRUE);
  (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  g_unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
}

bool has_render_node(const std::string& dri_directory) {
  GDir* directory = g_dir_open(dri_directory.c_str(), 0, nullptr);
  if (directory == nullptr) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(directory)) {
    if (std::string_view(name).starts_with("renderD")) {
      found = true;
      break;
    }
  }
  g_dir_close(directory);
  return found;
}

bool gpu_rendering() {
  static const bool found = has_render_node("/dev/dri");
  return found;
}

void prepare_shell_rendering() { prepare_shell_rendering_with(gpu_rendering()); }

void shell_rendering_prepared() {
  if (!set_gdk_gl) return;
  g_unsetenv("GDK_GL");
  set_gdk_gl = false;
}

}  // namespace quarn
