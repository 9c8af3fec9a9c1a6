// Hermite curve figures and the camera path sampler's timing: which segment
// and parameter a time maps to, the zero keys past the end, and paths whose
// key count lies outside what the sampler can use.
#include "engine/hermite.h"

#include <gtest/gtest.h>

#include <cmath>

#include "state/camera_path.h"

namespace brommel {
namespace {

TEST(Hermite, CurveFigures) {
  struct Case {
    float P0, P1, T0, T1, t, Expected;
  };
  const Case Cases[] = {
      {0, 1, 1, 1, 0.5f, 0.5f},                          // keys on a line: linear motion
      {0, 10, 10, 0, 0.5f, 6.25f}, {3, 8, -4, 2, 0, 3},  // t = 0 gives the start value
      {3, 8, -4, 2, 1, 8},                               // t = 1 the end value
      {0, 1, 1, 1, 2, 2},                                // t is not clamped: the cubic extrapolates
      {0, 1, 1, 1, -1, -1},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Hermite(C.P0, C.P1, C.T0, C.T1, C.t), C.Expected)
        << C.P0 << " " << C.P1 << " " << C.T0 << " " << C.T1 << " t=" << C.t;
  }
}

TEST(Hermite, OnlyTheFinalSumIsRounded) {
  // 1e8 * h00 + 3 * h01: at this t, rounding the P0 term to a float on its
  // own changes the last bit of the sum.
  const float t = 0.03011f;
  const long double T = t;
  const long double H00 = ((2 * T) * T) * T - (3 * T) * T + 1;
  const long double H01 = -(((2 * T) * T) * T) + (3 * T) * T;
  const float Expected = static_cast<float>(1e8L * H00 + 3 * H01);
  const float TermsRounded = static_cast<float>(static_cast<float>(1e8L * H00) + 3 * H01);
  ASSERT_NE(Expected, TermsRounded);
  EXPECT_EQ(Hermite(1e8f, 3, 0, 0, t), Expected);
}

class CameraPathTest : public ::testing::Test {
 protected:
  // A path of Count keys with distinct values in every channel; the keys
  // from Count on stay zero, as the loader leaves them.
  static const CameraPath& Path(int Count) {
    static CameraPath P;
    P = {};
    P.Count = Count;
    for (int n = 0; n < Count && n < MaxCameraKeys; ++n) {
      const float B = 1.0f + n;
      P.Keys[n] = {B * 10.5f, -B * 3.25f, B * B, 0.1f * B, -0.03f * B, 0.7f + B};
    }
    return P;
  }
};

void ExpectKeysEqual(const CameraKey& Actual, const CameraKey& Expected) {
  EXPECT_EQ(Actual.X, Expected.X);
  EXPECT_EQ(Actual.Y, Expected.Y);
  EXPECT_EQ(Actual.Z, Expected.Z);
  EXPECT_EQ(Actual.AngleX, Expected.AngleX);
  EXPECT_EQ(Actual.AngleY, Expected.AngleY);
  EXPECT_EQ(Actual.AngleZ, Expected.AngleZ);
}

// Each channel of the segment from A to B with tangents (B - A) and (C - B).
CameraKey SegmentSample(const CameraKey& A, const CameraKey& B, const CameraKey& C, float t) {
  const auto Channel = [&](float CameraKey::*F) {
    return Hermite(A.*F, B.*F, static_cast<float>(static_cast<long double>(B.*F) - A.*F),
                   static_cast<float>(static_cast<long double>(C.*F) - B.*F), t);
  };
  return {Channel(&CameraKey::X),      Channel(&CameraKey::Y),      Channel(&CameraKey::Z),
          Channel(&CameraKey::AngleX), Channel(&CameraKey::AngleY), Channel(&CameraKey::AngleZ)};
}

TEST_F(CameraPathTest, KeyTimesReturnTheKeysExactly) {
  for (const int Count : {2, 5, 11, 998}) {
    const CameraPath& P = Path(Count);
    const int SegmentLength = PathDuration / (Count - 1);
    for (int k = 0; k <= Count - 2; ++k) {
      SCOPED_TRACE(testing::Message() << Count << " keys, key " << k);
      ExpectKeysEqual(SampleCameraPath(P, k * SegmentLength), P.Keys[k]);
    }
  }
}

TEST_F(CameraPathTest, ElevenKeyPathRunsIntoTheZeroKeys) {
  const CameraPath& P = Path(11);  // segments of 1937 ms
  const CameraKey Zero{};
  // Segment 9 ends with the end tangent pointing back to the zero key 11.
  ExpectKeysEqual(SampleCameraPath(P, 19369),
                  SegmentSample(P.Keys[9], P.Keys[10], Zero, 1936.0f / 1937.0f));
  ExpectKeysEqual(SampleCameraPath(P, 9 * 1937 + 500),
                  SegmentSample(P.Keys[9], P.Keys[10], Zero, 500.0f / 1937.0f));
  // 19370..19373 lie in segment 10, from the last key towards zero keys.
  ExpectKeysEqual(SampleCameraPath(P, 19370), P.Keys[10]);
  for (int Tau = 19371; Tau <= 19373; ++Tau) {
    SCOPED_TRACE(Tau);
    const float t = static_cast<float>((Tau - 19370) / 1937.0L);
    ExpectKeysEqual(SampleCameraPath(P, Tau), SegmentSample(P.Keys[10], Zero, Zero, t));
  }
}

TEST_F(CameraPathTest, TwoKeyPathIsOneSegment) {
  const CameraPath& P = Path(2);
  const CameraKey Zero{};
  ExpectKeysEqual(SampleCameraPath(P, 0), P.Keys[0]);
  ExpectKeysEqual(SampleCameraPath(P, 19373),
                  SegmentSample(P.Keys[0], P.Keys[1], Zero, 19373.0f / 19374.0f));
}

// Counts the sampler cannot use are taken into 2..998 for the arithmetic;
// keys past the array read as zero. Nothing divides by zero or reads outside.
TEST_F(CameraPathTest, CountsOutsideTheUsableRangeStaySafe) {
  struct Case {
    int Count;
    int UsedCount;
  };
  const Case Cases[] = {{-4, 2}, {0, 2}, {1, 2}, {999, 998}, {1000, 998}, {123456, 998}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Count);
    CameraPath P = Path(C.UsedCount);
    P.Count = C.Count;
    const CameraPath& Reference = Path(C.UsedCount);
    for (const int Tau : {0, 7, 9687, 19372, 19373}) {
      ExpectKeysEqual(SampleCameraPath(P, Tau), SampleCameraPath(Reference, Tau));
    }
  }
}

TEST_F(CameraPathTest, FullPathReadsZeroKeysPastTheArray) {
  // With 998 keys the segments last 19 ms, so the last 431 ms reach key
  // indices up to 1019; every key there is zero.
  CameraPath P = Path(MaxCameraKeys);
  P.Count = 998;
  ExpectKeysEqual(SampleCameraPath(P, 19373), CameraKey{});
  // Index 999 is still inside the array: the segment from key 999 towards
  // the zero keys beyond it.
  const CameraKey Zero{};
  ExpectKeysEqual(SampleCameraPath(P, 999 * 19 + 5),
                  SegmentSample(P.Keys[999], Zero, Zero, 5.0f / 19.0f));
}

}  // namespace
}  // namespace brommel
