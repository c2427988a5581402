/*
 * Claims a well-known name on the session bus and offers an object whose one method receives the
 * command line and directory of a later start. claim connects, registers the object, asks for the
 * name and, when another process holds it, may call that process's ExecuteCallback. On the
 * receiving side GDBus passes the call to handle_method_call, which unpacks it and runs the stored
 * handler. The heap-allocated Bus holds the connection, registration and handler until the
 * destructor.
 */
#include "shell/single_instance.h"

#include <gio/gio.h>

#include "core/logger.h"
#include "core/text.h"

namespace quarn {
namespace {

constexpr char bus_interface_name[] = "org.SingleInstance.DBus";
// GDBus checks incoming arguments against this description before it calls the handler, so the
// unpacking there can rely on the types as and s.
constexpr char introspection_xml[] =
    "<node><interface name='org.SingleInstance.DBus'>"
    "<method name='ExecuteCallback'><arg type='as' name='argv' direction='in'/>"
    "<arg type='s' name='cwd' direction='in'/></method>"
    "</interface></node>";

// Replies from org.freedesktop.DBus.RequestName.
constexpr guint32 primary_owner_reply = 1;
constexpr guint32 already_owner_reply = 4;
constexpr guint32 do_not_queue_flag = 4;

void handle_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer user_data) {
  if (g_strcmp0(method, "ExecuteCallback") != 0) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.UnknownMethod", "Unknown method");
    return;
  }
  GVariantIter* iter = nullptr;
  const gchar* cwd = nullptr;
  // The iterator is allocated here and has to be freed below, while &s only lends a pointer into
  // parameters.
  g_variant_get(parameters, "(as&s)", &iter, &cwd);
  std::vector<std::string> argv;
  const gchar* argument = nullptr;
  while (g_variant_iter_loop(iter, "&s", &argument)) argv.emplace_back(argument);
  g_variant_iter_free(iter);
  auto* handler = static_cast<SecondInstanceHandler*>(user_data);
  // Copied before the reply, because returning a value gives up the invocation, which keeps the
  // parameters that cwd points into alive.
  std::string directory = cwd ? cwd : "";
  // Answered before the handler runs, so the later start, blocked in its synchronous call, does
  // not wait for the handler's work.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  (*handler)(argv, directory);
}

const GDBusInterfaceVTable bus_vtable = {handle_method_call, nullptr, nullptr, {}};

GVariant* argv_variant(const std::vector<std::string>& argv) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  // D-Bus strings are UTF-8; arguments that are not valid text go over lossily.
  for (const std::string& argument : argv)
    g_variant_builder_add(&builder, "s", to_valid_utf8(argument).c_str());
  return g_variant_builder_end(&builder);
}

}  // namespace

// The address of handler is the user data of the registered object, so a Bus must stay in place
// until that object is unregistered. A registration of 0 means that none was made.
struct SingleInstance::Bus {
  GDBusConnection* connection = nullptr;
  guint registration = 0;
  SecondInstanceHandler handler;
  GDBusNodeInfo* node = nullptr;
};

std::string single_instance_bus_name(std::string_view identifier) {
  return std::string(identifier) + ".SingleInstance";
}

std::string single_instance_object_path(std::string_view identifier) {
  std::string path = "/" + single_instance_bus_name(identifier);
  // Object paths allow only letters, digits and underscores between slashes, while bus names may
  // keep a hyphen: com.my-app gives /com/my_app/SingleInstance.
  for (char& c : path) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  return path;
}

InstanceRole SingleInstance::claim(std::string_view identifier,
                                   const std::vector<std::string>& argv, const std::string& cwd,
                                   bool hand_over, SecondInstanceHandler handler) {
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (connection == nullptr) {
    log_warn("quarn::shell", "no session bus, later starts open windows of their own: {}",
             error ? error->message : "unknown error");
    g_clear_error(&error);
    return InstanceRole::no_bus;
  }
  std::string name = single_instance_bus_name(identifier);
  std::string path = single_instance_object_path(identifier);

  // The object is in place before the name is taken, so that a later start
  // that sees the name can always reach it.
  bus_ = new Bus{connection, 0, std::move(handler), nullptr};
  bus_->node = g_dbus_node_info_new_for_xml(introspection_xml, nullptr);
  bus_->registration =
      g_dbus_connection_register_object(connection, path.c_str(), bus_->node->interfaces[0],
                                        &bus_vtable, &bus_->handler, nullptr, &error);
  if (bus_->registration == 0) {
    log_warn("quarn::shell", "could not offer the hand-off of later starts: {}",
             error ? error->message : "unknown error");
    // Besides freeing the message this sets error back to null, which GLib requires before the
    // next call may report into it. The name is still asked for.
    g_clear_error(&error);
  }

  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", name.c_str(), do_not_queue_flag), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  // Stays 0 when the request fails. The reply check below keeps that case from passing for a name
  // held by another process, so the start goes on as primary.
  guint32 answer = 0;
  if (reply != nullptr) {
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
  } else {
    log_warn("quarn::shell", "could not ask for the bus name {}: {}", name,
             error ? error->message : "unknown error");
    g_clear_error(&error);
  }

  if (answer != primary_owner_reply && answer != already_owner_reply && hand_over &&
      reply != nullptr) {
    // The @as in the format takes the ready-made array, floating reference included. A directory
    // that is not valid UTF-8 goes over as an empty string, since an altered path could name
    // another place.
    GVariant* result = g_dbus_connection_call_sync(
        connection, name.c_str(), path.c_str(), bus_interface_name, "ExecuteCallback",
        g_variant_new("(@ass)", argv_variant(argv),
                      g_utf8_validate(cwd.c_str(), -1, nullptr) ? cwd.c_str() : ""),
        nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (result != nullptr) g_variant_unref(result);
    g_clear_error(&error);
    return InstanceRole::handed_over;
  }

  return InstanceRole::primary;
}

SingleInstance::~SingleInstance() {
  if (bus_ == nullptr) return;
  // Unregistering comes first because the registration still refers to the handler inside the Bus
  // deleted below.
  if (bus_->registration != 0)
    g_dbus_connection_unregister_object(bus_->connection, bus_->registration);
  if (bus_->node != nullptr) g_dbus_node_info_unref(bus_->node);
  g_object_unref(bus_->connection);
  delete bus_;
}

}  // namespace quarn
