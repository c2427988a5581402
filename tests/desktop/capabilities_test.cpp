/*
 * Pins which plugin commands a window may call. The granted areas are counted, then single calls
 * are checked by window label, local flag and full command name, where a refusal carries an error
 * text.
 */
#include "desktop/capabilities.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(Capabilities, TheMainWindowGetsExactlyTheHundredGrantedCommands) {
  std::size_t total = 0;
  for (const GrantedArea& area : granted_plugin_commands()) total += area.commands.size();
  // The exact total makes a grant that is added or dropped by accident show up here.
  EXPECT_EQ(total, 100u);
  for (std::string_view command :
       {"plugin:window|minimize", "plugin:window|toggle_maximize", "plugin:window|close",
        "plugin:dialog|open", "plugin:event|listen", "plugin:app|version",
        "plugin:analytics|track_event"})
    EXPECT_TRUE(check_plugin_call("main", true, command).has_value()) << command;
}

TEST(Capabilities, EverythingElseIsRefusedWithTheAclText) {
  struct Case {
    std::string_view window;
    bool local;
    std::string_view command;
  };
  // The rows vary one input at a time: an ungranted or incomplete command, a capital letter in the
  // plugin name, a call that is not local, and another window.
  const Case cases[] = {
      {"main", true, "plugin:window|show"},
      {"main", true, "plugin:window|set_title"},
      {"main", true, "plugin:dialog|save"},
      {"main", true, "plugin:updater|check"},
      {"main", true, "plugin:window"},
      {"main", true, "plugin:Window|close"},
      {"main", false, "plugin:window|close"},
      {"splashscreen", true, "plugin:window|close"},
      {"splashscreen", true, "plugin:app|version"},
  };
  for (const Case& c : cases) {
    auto checked = check_plugin_call(c.window, c.local, c.command);
    ASSERT_FALSE(checked.has_value()) << c.window << " " << c.command;
    // The text names only the command, whatever the reason for the refusal.
    EXPECT_EQ(checked.error(), "Command " + std::string(c.command) + " not allowed by ACL");
  }
}

}  // namespace
}  // namespace quarn
