#include "scene/field_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Charges {
  std::vector<Vector3> at;
  std::vector<double> q;
};

// n charges in a cube of side size about the origin, strengths in +-[0.1, 10].
Charges RandomCharges(std::mt19937_64& rng, size_t n, double size) {
  std::uniform_real_distribution<double> place(-size / 2, size / 2), strength(0.1, 10);
  std::bernoulli_distribution negative(0.5);
  Charges c;
  for (size_t k = 0; k < n; ++k) {
    c.at.push_back({place(rng), place(rng), place(rng)});
    c.q.push_back(negative(rng) ? -strength(rng) : strength(rng));
  }
  return c;
}

// A point at a distance between near and far from a random direction about centre.
Vector3 PointAbout(std::mt19937_64& rng, const Vector3& centre, double near, double far) {
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> logr(std::log(near), std::log(far));
  double x = normal(rng), y = normal(rng), z = normal(rng);
  const double r = std::exp(logr(rng)) / std::sqrt(x * x + y * y + z * z);
  return {centre.x + x * r, centre.y + y * r, centre.z + z * r};
}

// The field in long double, each difference exact, and for each coordinate the sum of the
// terms' magnitudes, the scale of the rounding a sum of them may carry.
struct Reference {
  long double f[3] = {0, 0, 0};
  long double scale[3] = {0, 0, 0};
};

Reference ReferenceField(const Charges& c, double power, const Vector3& p) {
  Reference r;
  for (size_t k = 0; k < c.at.size(); ++k) {
    const long double d[3] = {(long double)p.x - c.at[k].x, (long double)p.y - c.at[k].y,
                              (long double)p.z - c.at[k].z};
    const long double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const long double factor = c.q[k] / std::pow(len, (long double)power + 1);
    for (int i = 0; i < 3; ++i) {
      r.f[i] += d[i] * factor;
      r.scale[i] += std::fabs(d[i] * factor);
    }
  }
  return r;
}

double Get(const Vector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The powers of each class, and the error of one term allowed in units of 2^-53 of its
// size: the rounding of the difference and of r2 grows with the power, as r2^((power+1)/2),
// and the general class adds kGeneralPowerUlps.
struct PowerCase {
  double power;
  PowerClass expected;
};

const PowerCase kPowers[] = {
    {2, PowerClass::Two},           {1, PowerClass::Integer},       {3, PowerClass::Integer},
    {6, PowerClass::Integer},       {20, PowerClass::Integer},      {0.5, PowerClass::HalfInteger},
    {2.5, PowerClass::HalfInteger}, {9.5, PowerClass::HalfInteger}, {2.3, PowerClass::General},
    {0.37, PowerClass::General},    {7.77, PowerClass::General},    {19.9, PowerClass::General}};

double TermUlps(double power) {
  const double bound = 4 + 1.75 * (power + 1);
  return PowerClassOf(power) == PowerClass::General ? bound + kGeneralPowerUlps : bound;
}

std::vector<FieldKernelPath> Paths() {
  std::vector<FieldKernelPath> paths;
  for (FieldKernelPath p : {FieldKernelPath::Scalar, FieldKernelPath::Sse2, FieldKernelPath::Avx2,
                            FieldKernelPath::Wasm128})
    if (FieldKernelAvailable(p)) paths.push_back(p);
  return paths;
}

Vector3 On(FieldKernelPath path, const ChargeLanes& lanes, const Vector3& p) {
  bool near = false;
  return KernelFieldOn(path, lanes, p, 0, near);
}

TEST(PowerClassOf, ClassesThePowers) {
  for (const PowerCase& c : kPowers) EXPECT_EQ(PowerClassOf(c.power), c.expected) << c.power;
}

// One charge: each coordinate of the field within the term's bound of the true value,
// from very near the charge to very far from it, on every path.
TEST(KernelField, OneChargeWithinItsBoundOfTheTrueField) {
  std::mt19937_64 rng(7);
  for (const PowerCase& pc : kPowers) {
    double worst = 0;
    for (int trial = 0; trial < 2000; ++trial) {
      const Charges c = RandomCharges(rng, 1, 2);
      const ChargeLanes lanes = MakeChargeLanes(c.at.data(), c.q.data(), 1, pc.power);
      const Vector3 p = PointAbout(rng, c.at[0], 1e-5, 1e4);
      const Reference ref = ReferenceField(c, pc.power, p);
      for (FieldKernelPath path : Paths()) {
        const Vector3 f = On(path, lanes, p);
        for (int i = 0; i < 3; ++i) {
          const long double ulps =
              std::fabs(Get(f, i) - ref.f[i]) / (std::fabs(ref.f[i]) * 0x1p-53L);
          worst = std::max(worst, double(ulps));
        }
      }
    }
    RecordProperty("worst_ulps_" + std::to_string(pc.power), std::to_string(worst));
    EXPECT_LE(worst, TermUlps(pc.power)) << "power " << pc.power;
  }
}

// Many charges, the points near charges and far from all: the error within the term's bound
// of the terms' magnitudes, plus the rounding of a sum of n / 4 + 2 of them.
TEST(KernelField, ManyChargesWithinTheirBoundOfTheTrueField) {
  std::mt19937_64 rng(11);
  for (const PowerCase& pc : kPowers) {
    for (size_t n : {size_t(2), size_t(7), size_t(64), size_t(301)}) {
      const Charges c = RandomCharges(rng, n, 1);
      const ChargeLanes lanes = MakeChargeLanes(c.at.data(), c.q.data(), n, pc.power);
      const double allowed = TermUlps(pc.power) + double(n) / 4 + 2;
      for (int trial = 0; trial < 100; ++trial) {
        const bool near = trial % 2 == 0;
        const Vector3 p = near ? PointAbout(rng, c.at[size_t(trial) % n], 1e-4, 1e-2)
                               : PointAbout(rng, {0, 0, 0}, 2, 1e3);
        const Reference ref = ReferenceField(c, pc.power, p);
        const Vector3 f = KernelField(lanes, p);
        for (int i = 0; i < 3; ++i)
          ASSERT_LE(std::fabs(Get(f, i) - ref.f[i]), allowed * 0x1p-53L * ref.scale[i])
              << "power " << pc.power << " n " << n << " trial " << trial << " coordinate " << i;
      }
    }
  }
}

// Every path gives the same bits, whatever the number of charges past a multiple of four.
TEST(KernelField, EveryPathGivesTheSameBits) {
  const std::vector<FieldKernelPath> paths = Paths();
  ASSERT_GE(paths.size(), 2u);  // the scalar path and one at least of SIMD
  std::mt19937_64 rng(3);
  for (const PowerCase& pc : kPowers) {
    for (size_t n : {size_t(1), size_t(3), size_t(4), size_t(5), size_t(18), size_t(200)}) {
      const Charges c = RandomCharges(rng, n, 1);
      const ChargeLanes lanes = MakeChargeLanes(c.at.data(), c.q.data(), n, pc.power);
      for (int trial = 0; trial < 50; ++trial) {
        const Vector3 p = PointAbout(rng, c.at[0], 1e-3, 10);
        const Vector3 scalar = On(FieldKernelPath::Scalar, lanes, p);
        for (FieldKernelPath path : paths)
          ASSERT_TRUE(SameBits(On(path, lanes, p), scalar))
              << "power " << pc.power << " n " << n << " path " << int(path);
      }
    }
  }
}

// Near is reported exactly when a charge lies nearer than the skip, as sqrt(r2) < skip
// decides it; the skip's square is the least whose root reaches it.
TEST(KernelField, NearWhenAChargeLiesWithinTheSkip) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> skips(1e-6, 10);
  for (int trial = 0; trial < 2000; ++trial) {
    const double skip = skips(rng);
    const double below = NearSquare(skip);
    ASSERT_GE(std::sqrt(below), skip);
    ASSERT_LT(std::sqrt(std::nextafter(below, 0.0)), skip);
  }
  for (size_t n : {size_t(1), size_t(6)}) {
    const Charges c = RandomCharges(rng, n, 1);
    const ChargeLanes lanes = MakeChargeLanes(c.at.data(), c.q.data(), n, 2);
    for (int trial = 0; trial < 500; ++trial) {
      const double skip = 0.01;
      const Vector3 p = PointAbout(rng, c.at[size_t(trial) % n], 0.0099, 0.0101);
      bool expected = false;
      for (const Vector3& a : c.at) {
        const double dx = p.x - a.x, dy = p.y - a.y, dz = p.z - a.z;
        expected = expected || std::sqrt(dx * dx + dy * dy + dz * dz) < skip;
      }
      for (FieldKernelPath path : Paths()) {
        bool near = !expected;
        KernelFieldOn(path, lanes, p, NearSquare(skip), near);
        ASSERT_EQ(near, expected) << "trial " << trial << " path " << int(path);
      }
    }
  }
}

// On a charge the field is not finite, as the viewers' sum makes it; the padding of the
// last group adds nothing: one charge's field at power 2 is its term alone.
TEST(KernelField, NotFiniteOnAChargeAndThePaddingAddsNothing) {
  const std::vector<Vector3> at = {{0.1, 0.2, 0.3}, {-0.4, 0, 0}};
  const std::vector<double> q = {1.0, -2.0};
  for (const PowerCase& pc : kPowers) {
    const ChargeLanes lanes = MakeChargeLanes(at.data(), q.data(), 2, pc.power);
    for (FieldKernelPath path : Paths()) {
      const Vector3 f = On(path, lanes, at[0]);
      EXPECT_FALSE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z))
          << pc.power << " path " << int(path);
      // The first charge alone, padded with three, is exactly its term.
      const ChargeLanes one = MakeChargeLanes(at.data(), q.data(), 1, pc.power);
      const Vector3 p{1.5, -0.25, 2};
      const Vector3 g = On(path, one, p);
      const double r2 = (p.x - at[0].x) * (p.x - at[0].x) + (p.y - at[0].y) * (p.y - at[0].y) +
                        (p.z - at[0].z) * (p.z - at[0].z);
      if (pc.expected == PowerClass::Two) {
        const double f = q[0] / (r2 * std::sqrt(r2));
        EXPECT_TRUE(SameBits(g, {(p.x - at[0].x) * f, (p.y - at[0].y) * f, (p.z - at[0].z) * f}))
            << int(path);
      }
    }
  }
}

}  // namespace
