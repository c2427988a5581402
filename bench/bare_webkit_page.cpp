// The reference for the start-up benchmark: the least a WebKitGTK program
// does before a page's first script runs. One window, one web view, one page
// served from a custom scheme with a script that posts a message; the program
// prints how long after its exec the message arrived, as the real shell logs
// it. With --exit it quits there, otherwise it runs until it is closed.
// With --rows N the page holds N rows in a scrolling list, and with --flick
// it then scrolls that list 600 px a frame from end to end, prints the
// frame intervals' median and 95th percentile and quits (the reference of
// the history flicks). With --beside a second window opens first with a page
// of its own, as the program's splash does: the least a program with a
// splash page pays, since each view runs in a web process of its own.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/exec_clock.h"

namespace {

bool exit_at_script = false;
int row_count = 0;
bool flick = false;
bool beside = false;

std::string page() {
  std::string html =
      "<!doctype html><html><head><meta charset=utf-8><style>"
      "body{margin:0;font:13px sans-serif}#list{height:100vh;overflow-y:auto}"
      ".row{height:28px;line-height:28px;padding:0 8px;white-space:nowrap}"
      "</style></head><body><div id=list></div><script>"
      "window.webkit.messageHandlers.ipc.postMessage('running');";
  if (row_count > 0) {
    html += "const list=document.getElementById('list');const parts=[];for(let i=0;i<" +
            std::to_string(row_count) +
            ";i++)parts.push('<div class=row>'+i+' commit message of a row in a long history"
            "</div>');list.innerHTML=parts.join('');";
  }
  if (flick) {
    html +=
        "setTimeout(()=>{const gaps=[];let last=0;const step=(t)=>{if(last)gaps.push(t-last);"
        "last=t;list.scrollTop+=600;if(list.scrollTop+list.clientHeight<list.scrollHeight&&"
        "gaps.length<300)requestAnimationFrame(step);else{gaps.sort((a,b)=>a-b);"
        "const q=(p)=>gaps[Math.min(gaps.length-1,Math.floor(p*gaps.length))].toFixed(1);"
        "window.webkit.messageHandlers.ipc.postMessage('flicks of 600 px over '+"
        "list.children.length+' rows: frame interval p50 '+q(0.5)+' ms, p95 '+q(0.95)+"
        "' ms ('+gaps.length+' frames)');}};requestAnimationFrame(step);},1000);";
  }
  html += "</script></body></html>";
  return html;
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
  std::string html = std::strcmp(webkit_uri_scheme_request_get_path(request), "/beside.html") == 0
                         ? "<!doctype html><html><body style=background:#050712></body></html>"
                         : page();
  GInputStream* stream = g_memory_input_stream_new_from_data(
      g_strdup(html.c_str()), static_cast<gssize>(html.size()), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(html.size()), "text/html");
  g_object_unref(stream);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  static bool seen = false;
  if (seen) {
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    std::printf("%s\n", text);
    g_free(text);
    std::fflush(stdout);
    std::_Exit(0);
  }
  seen = true;
  std::printf("page is running, %ld ms after start\n", quarn::milliseconds_since_exec());
  std::fflush(stdout);
  if (exit_at_script) std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--exit") == 0) exit_at_script = true;
    if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc) row_count = std::atoi(argv[++i]);
    if (std::strcmp(argv[i], "--flick") == 0) flick = true;
    if (std::strcmp(argv[i], "--beside") == 0) beside = true;
  }
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bare", on_request, nullptr, nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "ipc");
  g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(on_message), nullptr);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  if (beside) {
    GtkWidget* second =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    GtkWidget* second_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(second_window), 400, 300);
    gtk_container_add(GTK_CONTAINER(second_window), second);
    gtk_widget_show_all(second_window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(second), "bare://page/beside.html");
  }
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://page/index.html");
  gtk_main();
  return 0;
}
