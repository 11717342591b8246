// Time per in-place complex transform of N = 128 ... 4096 points, ours (the set installed for
// this CPU and the portable one) beside FFTW's single-precision plan (FFTW_MEASURE) in the same
// run, and the real-input transform.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/FFT.h"
#include "dsp/FFTKernels.h"

namespace {

// Seconds per single transform, printed beside the iteration time.
void ReportPerTransform(benchmark::State& state, int transformsPerIteration) {
  state.counters["per_transform"] = benchmark::Counter(static_cast<double>(transformsPerIteration) * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::vector<TfCplx> Signal(int n) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> v(-1, 1);
  std::vector<TfCplx> x(n);
  for (auto& c : x) c = TfCplx{v(rng), v(rng)};
  return x;
}

// Forward then inverse through Transform(handle, data, Dir), as the FFT filter runs them.
template <typename TransformFn>
void MeasureOurComplexFFT(benchmark::State& state, TransformFn Transform) {
  const int order = static_cast<int>(state.range(0));
  PFFTCplx fft = InitCplxFFT(order);
  std::vector<TfCplx> data = Signal(1 << order);
  for (auto _ : state) {
    Transform(fft, data.data(), 1);
    benchmark::DoNotOptimize(data.data());
    // Alternate directions so the values stay bounded.
    Transform(fft, data.data(), -1);
    benchmark::ClobberMemory();
  }
  ReportPerTransform(state, 2);
  state.SetLabel("N=" + std::to_string(1 << order) + ", forward + inverse per iteration");
  DoneCplxFFT(fft);
}

// The kernel set installed for this CPU.
void BM_OurComplexFFT(benchmark::State& state) { MeasureOurComplexFFT(state, DoCplxFFTb); }

// The portable set, which CPUs without the vector instructions get.
void BM_OurScalarComplexFFT(benchmark::State& state) {
  MeasureOurComplexFFT(state, [](const TFFTCplx* fft, TfCplx* data, int32_t dir) {
    FFTScalarKernels.DoCplxFFTNatural(data, fft->TwiddleTable, fft->BitRevTable, fft->N, dir == -1,
                                      dir < 0 ? fft->InvN : 1.0f);
  });
}

// fvecMul2 over N values, the FFT filter's kernel multiply. The factors have modulus one, so
// repeating the multiply keeps the values bounded.
void BM_ComplexMultiply(benchmark::State& state, const TFFTKernels& set) {
  const int n = static_cast<int>(state.range(0));
  std::vector<TfCplx> data = Signal(n), kernel(n);
  for (int i = 0; i < n; ++i) kernel[i] = TfCplx{std::cos(0.1f * i), std::sin(0.1f * i)};
  for (auto _ : state) {
    set.fvecMul2(n, data.data(), kernel.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel("N=" + std::to_string(n));
}

void BM_FFTWComplexFFT(benchmark::State& state) {
  const int n = 1 << state.range(0);
  auto* data = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * n));
  fftwf_plan forward = fftwf_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_MEASURE);
  fftwf_plan inverse = fftwf_plan_dft_1d(n, data, data, FFTW_BACKWARD, FFTW_MEASURE);
  const std::vector<TfCplx> x = Signal(n);
  for (int i = 0; i < n; ++i) {
    data[i][0] = x[i].re;
    data[i][1] = x[i].im;
  }
  const float scale = 1.0f / n;
  for (auto _ : state) {
    fftwf_execute(forward);
    benchmark::DoNotOptimize(data);
    fftwf_execute(inverse);
    // FFTW leaves the 1/N of the inverse to the caller; ours includes it.
    for (int i = 0; i < n; ++i) {
      data[i][0] *= scale;
      data[i][1] *= scale;
    }
    benchmark::ClobberMemory();
  }
  ReportPerTransform(state, 2);
  state.SetLabel("N=" + std::to_string(n) + ", forward + inverse per iteration");
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_free(data);
}

void BM_OurRealFFT(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const int n = 1 << order;
  PFFTReal fft = InitRealFFT(order);
  std::vector<float> input(n), data(n);
  for (int i = 0; i < n; ++i) input[i] = static_cast<float>(i % 17) - 8;
  for (auto _ : state) {
    data = input;
    DoRealFFT(fft, data.data(), 1);
    benchmark::DoNotOptimize(data.data());
  }
  ReportPerTransform(state, 1);
  DoneRealFFT(fft);
}

void BM_FFTWRealFFT(benchmark::State& state) {
  const int n = 1 << state.range(0);
  float* in = fftwf_alloc_real(n);
  fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
  std::vector<float> input(n);
  for (int i = 0; i < n; ++i) input[i] = static_cast<float>(i % 17) - 8;
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), in);
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  ReportPerTransform(state, 1);
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}

}  // namespace

BENCHMARK(BM_OurComplexFFT)->DenseRange(7, 12);
BENCHMARK(BM_OurScalarComplexFFT)->DenseRange(7, 12);
BENCHMARK(BM_FFTWComplexFFT)->DenseRange(7, 12);
BENCHMARK_CAPTURE(BM_ComplexMultiply, installed, FFTKernels)->Arg(128)->Arg(1024);
BENCHMARK_CAPTURE(BM_ComplexMultiply, portable, FFTScalarKernels)->Arg(128)->Arg(1024);
BENCHMARK(BM_OurRealFFT)->DenseRange(7, 12);
BENCHMARK(BM_FFTWRealFFT)->DenseRange(7, 12);
BENCHMARK_MAIN();
