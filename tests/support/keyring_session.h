// Runs keyring tests against a real Secret Service: a test that calls
// `rerun_in_keyring_session()` runs again in a child process inside its own
// `dbus-run-session` with an unlocked gnome-keyring, and the parent reports
// the child's result. Inside the session the call answers false and the test
// goes on.
#pragma once

#include <string>

namespace quarn::test {

// True in the parent, after the child has run this test (failures are
// reported through gtest); false inside the session.
bool rerun_in_keyring_session();

}  // namespace quarn::test

// First statement of a keyring test.
#define QUARN_IN_KEYRING_SESSION() \
  if (::quarn::test::rerun_in_keyring_session()) return
