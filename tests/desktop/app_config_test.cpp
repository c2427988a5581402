/*
 * Checks that the builder of a generated context gets several MiB of stack, that its result
 * carries the caller's asset table, that an exception in the builder comes back as an error value,
 * and which usage event keys pass.
 */
#include "desktop/app_config.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quarn {
namespace {

TEST(GeneratedContext, IsBuiltOnItsOwnThreadAndCarriesTheAssets) {
  AssetTable assets;
  auto context = create_generated_context(assets, [] {
    // Enough stack for the build to use several MiB.
    volatile char big[4 * 1024 * 1024];
    big[0] = 1;
    big[sizeof big - 1] = big[0];
    AppConfig config;
    config.version = "2026.9.9";
    return config;
  });
  ASSERT_TRUE(context.has_value()) << context.error();
  EXPECT_EQ(context->config.version, "2026.9.9");
  // The context holds the address of the table, so the table must outlive it.
  EXPECT_EQ(context->assets, &assets);
}

TEST(GeneratedContext, AFailingBuildIsReported) {
  AssetTable assets;
  auto context = create_generated_context(
      assets, []() -> AppConfig { throw std::runtime_error("broken configuration"); });
  ASSERT_FALSE(context.has_value());
  EXPECT_EQ(context.error(), "the generated Wobry `Context` panicked during creation");
}

TEST(UsageEventKey, OnlyTheDocumentedShape) {
  EXPECT_TRUE(valid_usage_event_key("A-EU-0123456789"));
  EXPECT_TRUE(valid_usage_event_key("a-US-9999999999"));
  // "AA-EU-012345678" has the same 15 characters as a valid key, so a check of length alone would
  // accept it.
  for (std::string_view key : {"", "A-eu-0123456789", "A-EU-012345678", "AA-EU-012345678",
                               "1-EU-0123456789", "A_EU-0123456789", "A-EU-01234567890"})
    EXPECT_FALSE(valid_usage_event_key(key)) << key;
}

}  // namespace
}  // namespace quarn
