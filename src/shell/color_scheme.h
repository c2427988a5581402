// The desktop's light or dark preference, as the XDG settings portal reports
// it, handed to GTK so that the web views' colour-scheme query follows it.
#pragma once

namespace quarn {

// Reads the portal's "color-scheme" on the session bus and follows its
// changes for the life of the process. Without a portal (or without a
// session bus) GTK's own theme keeps deciding. Call after GTK is initialised.
void follow_desktop_color_scheme();

}  // namespace quarn
