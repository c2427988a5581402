#include "shell/color_scheme.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <optional>

#include "core/logger.h"

namespace quarn {
namespace {

constexpr char portal_name[] = "org.freedesktop.portal.Desktop";
constexpr char portal_path[] = "/org/freedesktop/portal/desktop";
constexpr char settings_interface[] = "org.freedesktop.portal.Settings";
constexpr char appearance_namespace[] = "org.freedesktop.appearance";
constexpr char scheme_key[] = "color-scheme";
constexpr int read_timeout_ms = 3000;

// The portal's values: 0 no preference, 1 prefers dark, 2 prefers light.
constexpr guint32 prefers_dark = 1;
constexpr guint32 no_preference = 0;

struct Follower {
  GDBusConnection* bus = nullptr;
  // GTK's own choice, restored when the desktop states no preference.
  gboolean gtk_default = FALSE;
};

// Read answers a variant inside a variant (older portals) or one variant;
// either way the number sits at the bottom.
std::optional<guint32> scheme_of(GVariant* value) {
  GVariant* inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  std::optional<guint32> scheme;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32))
    scheme = g_variant_get_uint32(inner);
  else if (g_variant_is_of_type(inner, G_VARIANT_TYPE_INT32))
    scheme = static_cast<guint32>(g_variant_get_int32(inner));
  g_variant_unref(inner);
  return scheme;
}

void apply_scheme(const Follower& follower, guint32 scheme) {
  gboolean dark = scheme == no_preference ? follower.gtk_default : scheme == prefers_dark;
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
}

void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer data) {
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (g_strcmp0(name_space, appearance_namespace) == 0 && g_strcmp0(key, scheme_key) == 0) {
    if (auto scheme = scheme_of(value)) apply_scheme(*static_cast<Follower*>(data), *scheme);
  }
  g_variant_unref(value);
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    // No portal, or one without the appearance settings: GTK decides.
    log_info("quarn::shell", "no desktop colour scheme: {}", error->message);
    g_error_free(error);
    return;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  if (auto scheme = scheme_of(value)) apply_scheme(*static_cast<Follower*>(data), *scheme);
  g_variant_unref(value);
  g_variant_unref(reply);
}

}  // namespace

void follow_desktop_color_scheme() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_error_free(error);
    return;
  }
  // Lives as long as the process, like the subscription that uses it.
  auto* follower = new Follower{bus, FALSE};
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               &follower->gtk_default, nullptr);
  // Subscribed before the first read, so that no change falls between them.
  g_dbus_connection_signal_subscribe(bus, portal_name, settings_interface, "SettingChanged",
                                     portal_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                     on_setting_changed, follower, nullptr);
  g_dbus_connection_call(bus, portal_name, portal_path, settings_interface, "Read",
                         g_variant_new("(ss)", appearance_namespace, scheme_key),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, read_timeout_ms, nullptr,
                         on_read, follower);
}

}  // namespace quarn
