/*
 * Lower-cases through GLib, whose g_utf8_strdown expects valid UTF-8 and returns a new string that
 * must be freed here.
 */
#include "integrations/orderings.h"

#include <glib.h>

#include "core/text.h"

namespace quarn {

std::string unicode_lower(std::string_view text) {
  std::string valid = to_valid_utf8(text);
  gchar* lowered = g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size()));
  std::string result = lowered != nullptr ? lowered : valid;
  g_free(lowered);
  return result;
}

}  // namespace quarn
