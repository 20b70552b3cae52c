// A program without a payload resource: opening reports it, and leaves an
// empty container behind.
#include <windows.h>

#include <gtest/gtest.h>

#include "payload_resource.h"

namespace {

TEST(PayloadResource, MissingResourceIsReported) {
  PayloadContainer c;
  c.Bytes = reinterpret_cast<const uint8_t*>("garbage");
  c.Size = 7;
  c.EntryCount = 99;
  EXPECT_FALSE(OpenPayloadContainer(&c));
  EXPECT_EQ(c.Bytes, nullptr);
  EXPECT_EQ(c.Size, 0u);
  EXPECT_EQ(c.EntryCount, 0);
  PayloadSummary summary;
  EXPECT_FALSE(CheckEmbeddedPayload(c.Bytes, c.Size, &kPayloadPages, &summary, nullptr));
  ClosePayloadContainer(&c);
}

}  // namespace
