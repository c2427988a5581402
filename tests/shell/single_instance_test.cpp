/*
 * Pins the D-Bus names derived from an identifier: in the path, dots become slashes and a hyphen,
 * not allowed there, an underscore.
 */
#include "shell/single_instance.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(SingleInstance, BusNameAndObjectPathComeFromTheIdentifier) {
  EXPECT_EQ(single_instance_bus_name("com.quarn"), "com.quarn.SingleInstance");
  EXPECT_EQ(single_instance_object_path("com.quarn"), "/com/quarn/SingleInstance");
  EXPECT_EQ(single_instance_object_path("org.some-app.x"), "/org/some_app/x/SingleInstance");
}

}  // namespace
}  // namespace quarn
