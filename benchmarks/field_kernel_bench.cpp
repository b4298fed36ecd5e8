// The field kernel per charge and evaluation, on one thread: 1000 random charges, the field
// at 64 points about them per iteration. The counter per_charge is the time of one
// charge's term in one evaluation (in seconds, printed with its prefix: 740p is 0.74 ns).
//
//   fieldkernel/<path>/p<power>   KernelField on the scalar, SSE2 or AVX2 path at powers
//                                 2, 3, 2.5 and 2.3 (one of each class)
//   fieldkernel/floor             the floor of a term on AVX2: three subtractions, fused
//                                 multiply-adds, one square root and one division per charge
//   fieldkernel/sumfield/p<power> the viewers' SumField, charge by charge with std::pow

#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <random>
#include <string>
#include <vector>

#include "scene/field_kernel.h"
#include "scene/field_sum.h"

namespace {

constexpr size_t kCharges = 1000;
constexpr size_t kPoints = 64;

struct Setting {
  std::vector<Vector3> at;
  std::vector<double> q;
  std::vector<Vector3> points;
};

const Setting& TheSetting() {
  static const Setting s = [] {
    Setting s;
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> place(-1, 1), strength(-2, 2);
    for (size_t k = 0; k < kCharges; ++k) {
      s.at.push_back({place(rng), place(rng), place(rng)});
      s.q.push_back(strength(rng));
    }
    for (size_t i = 0; i < kPoints; ++i) s.points.push_back({place(rng), place(rng), place(rng)});
    return s;
  }();
  return s;
}

void PerChargeEvaluation(benchmark::State& state) {
  state.counters["per_charge"] =
      benchmark::Counter(double(kCharges * kPoints), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_FieldKernel(benchmark::State& state, FieldKernelPath path, double power) {
  const Setting& s = TheSetting();
  const ChargeLanes lanes = MakeChargeLanes(s.at.data(), s.q.data(), kCharges, power);
  if (!FieldKernelAvailable(path)) {
    state.SkipWithError("this processor cannot run the path");
    return;
  }
  for (auto _ : state) {
    double sink = 0;
    for (const Vector3& p : s.points) {
      bool near = false;
      const Vector3 f = KernelFieldOn(path, lanes, p, 0, near);
      sink = sink + f.x + f.y + f.z;
    }
    benchmark::DoNotOptimize(sink);
  }
  PerChargeEvaluation(state);
}

void BM_SumField(benchmark::State& state, double power) {
  const Setting& s = TheSetting();
  for (auto _ : state) {
    double sink = 0;
    for (const Vector3& p : s.points) {
      const Vector3 f = SumField(s.at.data(), s.q.data(), kCharges, power, p.x, p.y, p.z, 0,
                                 [](size_t, double) {});
      sink = sink + f.x + f.y + f.z;
    }
    benchmark::DoNotOptimize(sink);
  }
  PerChargeEvaluation(state);
}

// The tightest term the processor allows at power 2: q d / (r2 sqrt(r2)) with fused
// multiply-adds, four charges a vector.
__attribute__((target("avx2,fma"))) Vector3 FloorField(const ChargeLanes& c, const Vector3& p) {
  const __m256d px = _mm256_set1_pd(p.x), py = _mm256_set1_pd(p.y), pz = _mm256_set1_pd(p.z);
  __m256d sx = _mm256_setzero_pd(), sy = _mm256_setzero_pd(), sz = _mm256_setzero_pd();
  for (size_t k = 0; k < c.x.size(); k += 4) {
    const __m256d dx = _mm256_sub_pd(px, _mm256_loadu_pd(c.x.data() + k));
    const __m256d dy = _mm256_sub_pd(py, _mm256_loadu_pd(c.y.data() + k));
    const __m256d dz = _mm256_sub_pd(pz, _mm256_loadu_pd(c.z.data() + k));
    const __m256d r2 = _mm256_fmadd_pd(dz, dz, _mm256_fmadd_pd(dy, dy, _mm256_mul_pd(dx, dx)));
    const __m256d f =
        _mm256_div_pd(_mm256_loadu_pd(c.q.data() + k), _mm256_mul_pd(r2, _mm256_sqrt_pd(r2)));
    sx = _mm256_fmadd_pd(dx, f, sx);
    sy = _mm256_fmadd_pd(dy, f, sy);
    sz = _mm256_fmadd_pd(dz, f, sz);
  }
  double ax[4], ay[4], az[4];
  _mm256_storeu_pd(ax, sx);
  _mm256_storeu_pd(ay, sy);
  _mm256_storeu_pd(az, sz);
  return {ax[0] + ax[1] + ax[2] + ax[3], ay[0] + ay[1] + ay[2] + ay[3],
          az[0] + az[1] + az[2] + az[3]};
}

void BM_FieldFloorAvx2(benchmark::State& state) {
  if (!FieldKernelAvailable(FieldKernelPath::Avx2)) {
    state.SkipWithError("this processor has no AVX2");
    return;
  }
  const Setting& s = TheSetting();
  const ChargeLanes lanes = MakeChargeLanes(s.at.data(), s.q.data(), kCharges, 2);
  for (auto _ : state) {
    double sink = 0;
    for (const Vector3& p : s.points) {
      const Vector3 f = FloorField(lanes, p);
      sink = sink + f.x + f.y + f.z;
    }
    benchmark::DoNotOptimize(sink);
  }
  PerChargeEvaluation(state);
}

const char* PathName(FieldKernelPath path) {
  switch (path) {
    case FieldKernelPath::Scalar: return "scalar";
    case FieldKernelPath::Sse2: return "sse2";
    case FieldKernelPath::Avx2: return "avx2";
    case FieldKernelPath::Wasm128: return "wasm128";
  }
  return "";
}

const bool kRegistered = [] {
  const char* const powers[] = {"2", "3", "2.5", "2.3"};
  for (const char* power : powers) {
    for (FieldKernelPath path :
         {FieldKernelPath::Avx2, FieldKernelPath::Sse2, FieldKernelPath::Scalar}) {
      const std::string name = std::string("fieldkernel/") + PathName(path) + "/p" + power;
      benchmark::RegisterBenchmark(name.c_str(), BM_FieldKernel, path, std::stod(power));
    }
    benchmark::RegisterBenchmark((std::string("fieldkernel/sumfield/p") + power).c_str(),
                                 BM_SumField, std::stod(power));
  }
  benchmark::RegisterBenchmark("fieldkernel/floor", BM_FieldFloorAvx2);
  return true;
}();

}  // namespace
