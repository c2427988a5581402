/*
 * Serves the interface's pages from the program's assets over a custom URI scheme and builds the
 * web context in which that scheme exists. create_web_context registers on_scheme_request with the
 * shell as user data, and each page request then comes back through it. When automation is on, the
 * same context also reports new sessions, and a session that asks for a view is given the main
 * window's existing one.
 */
#include "core/logger.h"
#include "desktop/assets.h"
#include "shell/shell_internal.h"
#include "shell/web_process_extension.h"

namespace quarn {

void DesktopShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer user_data) {
  auto* shell = static_cast<DesktopShell*>(user_data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = serve_asset(*shell->context_.assets, path ? path : "");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  guint status = 200;
  // Both branches below must set bytes, because the response is built from it either way and the
  // request is finished exactly once.
  GBytes* bytes = nullptr;
  std::string content_type;
  if (served) {
    content_type = std::string(served->content_type);
    if (content_type == "text/html" || content_type == "text/javascript" ||
        content_type == "text/css")
      content_type += "; charset=utf-8";
    // g_bytes_new copies the content, so the response does not depend on served staying alive.
    bytes = g_bytes_new(served->content.data(), served->content.size());
    // Tests the asset's own type, since content_type already has the charset added here and would
    // no longer equal "text/html".
    if (served->content_type == "text/html")
      soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy);
  } else {
    log_error("quarn::shell", "cannot serve {}: {}", path ? path : "", served.error());
    // Any failure to serve is answered as 404 with the error text as its body, so the page's
    // request ends instead of hanging.
    status = 404;
    content_type = "text/plain; charset=utf-8";
    bytes = g_bytes_new(served.error().data(), served.error().size());
  }
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  gsize size = g_bytes_get_size(bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  // The response takes ownership of headers, which is why they are not released below with the
  // other objects.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

WebKitWebContext* DesktopShell::create_web_context() {
  // An owned string gives the null-terminated text that g_build_filename needs. Its variable
  // arguments end at the first nullptr.
  std::string identifier(context_.config.identifier);
  // A persistent data directory keeps the interface's local storage across starts.
  char* data_dir = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  char* cache_dir = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  g_free(data_dir);
  g_free(cache_dir);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // The context holds its own reference to the data manager, so the local one can go.
  g_object_unref(data);

  // The raw this pointer is kept without a destroy callback, so the shell must outlive every
  // request made through this context.
  webkit_web_context_register_uri_scheme(context, page_scheme, on_scheme_request, this, nullptr);
  // The web process's side of giving memory back when a large view closes.
  char* executable = g_file_read_link("/proc/self/exe", nullptr);
  // An unreadable link gives an empty path here instead of passing a null pointer on.
  auto extensions = web_process_extension_directory(executable ? executable : "");
  g_free(executable);
  if (extensions) {
    webkit_web_context_set_web_extensions_directory(context, extensions->c_str());
    // The extension is told true when GPU rendering is off. The code that reads this value in the
    // web process must expect a boolean with that sense.
    webkit_web_context_set_web_extensions_initialization_user_data(
        context, g_variant_new_boolean(!gpu_rendering()));
  } else
    log_info("quarn::shell", "no web process extension: memory is given back by the engine alone");
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Pages of the scheme count as a secure origin, and the next call lets cross-origin requests to
  // the scheme follow the CORS rules.
  webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
  if (automation_) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    // Connected before the context is returned, so no session can start without the shell hearing
    // of it.
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  return context;
}

void DesktopShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                         gpointer user_data) {
  auto* shell = static_cast<DesktopShell*>(user_data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(shell->context_.config.product_name).c_str());
  webkit_application_info_set_version(info, 2026, 9, 9);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Without this handler the session would have no view to drive, since views are supplied by the
  // application.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), shell);
}

// Lends the view already on screen instead of creating one, so automation works on the real
// interface. With no window labelled "main" it returns null.
WebKitWebView* DesktopShell::on_automation_create_view(WebKitAutomationSession*,
                                                       gpointer user_data) {
  auto* shell = static_cast<DesktopShell*>(user_data);
  ShellWindow* main = shell->find_window("main");
  return main ? main->view : nullptr;
}

}  // namespace quarn
