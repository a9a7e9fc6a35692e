// Records, traces and tune's shards carry digests: the function behind them and the digest of the
// built-in weights, as files written before carry it, must not change.
#include <gtest/gtest.h>

#include "ai/weights_file.h"
#include "base/digest.h"

namespace zorvel {
namespace {

TEST(Digest, KeepsTheValuesFilesCarry) {
  // FNV-1a's published 64-bit values.
  EXPECT_EQ(TextDigest(""), "cbf29ce484222325");
  EXPECT_EQ(TextDigest("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(TextDigest("foobar"), "85944171f73967e8");
  EXPECT_EQ(WeightsDigest(kBuiltInWeights), "470a3a3ddd296a46");
  EvaluationWeights other = kBuiltInWeights;
  ++other.Hole;
  EXPECT_NE(WeightsDigest(other), WeightsDigest(kBuiltInWeights));
}

}  // namespace
}  // namespace zorvel
