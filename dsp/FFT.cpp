/*
 * Builds and runs complex and real-input FFT handles. Each Init allocates a zero-filled handle and
 * its tables from global memory, fills the bit-reversal and sine tables, and frees everything
 * again if any table is missing. The Do calls pass those tables to FFTKernels. A real transform of
 * N points runs as a complex transform of N/2 points, followed by BuildRealOutput with RealTable.
 */
#include "dsp/FFT.h"

#include <cstdint>
#include <limits>
#include <new>

#include "dsp/FFTKernels.h"
#include "engine/GlobalMem.h"

namespace {

// 2^31 exceeds the int32 range that the n checks below allow, so the largest order that builds is
// 30.
constexpr int32_t kMaxOrder = 31;

// A zero-filled table of Count entries of EntryBytes each; nullptr when it cannot be had,
// including sizes the allocator's 32-bit size cannot express.
void* AllocTable(int64_t Count, int64_t EntryBytes) {
  // The product is taken in 64 bits, so it cannot overflow before the limit check.
  const int64_t bytes = Count * EntryBytes;
  if (bytes > std::numeric_limits<int32_t>::max()) return nullptr;
  try {
    return GlobalAllocMem(static_cast<int32_t>(bytes));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

template <typename T>
T* AllocHandle() {
  return static_cast<T*>(AllocTable(1, sizeof(T)));
}

}  // namespace

void GenBitRevTable(int32_t* Table, int32_t Bits) {
  if (Table == nullptr || Bits < 0 || Bits > 30) return;
  const int32_t n = int32_t{1} << Bits;
  for (int32_t i = 0; i < n; ++i) {
    int32_t c = 0;
    // Bits are walked from high to low; each step halves c and adds n/2 when the bit is set. For
    // Bits = 3, i = 6 (110) gives c = 4, then 6, then 3 (011).
    for (int32_t d = n / 2; d >= 1; d /= 2) {
      c /= 2;
      if ((i & d) != 0) c += n / 2;
    }
    Table[i] = c;
  }
}

PFFTCplx InitCplxFFT(int32_t Order) {
  if (Order <= 0 || Order > kMaxOrder) return nullptr;
  const int64_t n = int64_t{1} << Order;
  if (n > std::numeric_limits<int32_t>::max()) return nullptr;
  PFFTCplx fft = AllocHandle<TFFTCplx>();
  if (fft == nullptr) return nullptr;
  fft->BitRevTable = static_cast<int32_t*>(AllocTable(n, sizeof(int32_t)));
  fft->TwiddleTable = static_cast<float*>(AllocTable(n / 4, 4 * sizeof(float)));
  // For N = 2, n / 4 is 0, so a missing twiddle table is not a failure.
  if (fft->BitRevTable == nullptr || (n >= 4 && fft->TwiddleTable == nullptr)) {
    DoneCplxFFT(fft);
    return nullptr;
  }
  fft->Order = Order;
  fft->N = static_cast<int32_t>(n);
  // 1/n is formed in long double and then rounded to float.
  fft->InvN = static_cast<float>(1.0L / n);
  GenBitRevTable(fft->BitRevTable, Order);
  FFTKernels.GenSinTable1(fft->TwiddleTable, fft->N);
  return fft;
}

void DoneCplxFFT(PFFTCplx& FFT) {
  if (FFT == nullptr) return;
  GlobalFreeMem(FFT->BitRevTable);
  GlobalFreeMem(FFT->TwiddleTable);
  GlobalFreeMem(FFT);
}

void DoCplxFFTb(const TFFTCplx* FFT, TfCplx* Data, int32_t Dir) {
  if (FFT == nullptr || Data == nullptr) return;
  // Dir == -1 selects the inverse; any negative Dir scales by 1/N.
  FFTKernels.DoCplxFFTNatural(Data, FFT->TwiddleTable, FFT->BitRevTable, FFT->N, Dir == -1,
                              Dir < 0 ? FFT->InvN : 1.0f);
}

void fvecMul2(int32_t Count, TfCplx* A, const TfCplx* B) { FFTKernels.fvecMul2(Count, A, B); }

PFFTReal InitRealFFT(int32_t Order) {
  if (Order <= 0 || Order > kMaxOrder) return nullptr;
  const int64_t n = int64_t{1} << Order;
  if (n > std::numeric_limits<int32_t>::max()) return nullptr;
  const int64_t m = n / 2;
  PFFTReal fft = AllocHandle<TFFTReal>();
  if (fft == nullptr) return nullptr;
  // Only N/2 complex points are transformed, so the bit-reversal table uses Order - 1 bits: for
  // Order 1 it has a single entry, 0.
  fft->BitRevTable = static_cast<int32_t*>(AllocTable(m, sizeof(int32_t)));
  fft->TwiddleTable = static_cast<float*>(AllocTable(m / 4, 4 * sizeof(float)));
  fft->RealTable = static_cast<float*>(AllocTable(n / 4, 2 * sizeof(float)));
  if (fft->BitRevTable == nullptr || (m >= 4 && fft->TwiddleTable == nullptr) ||
      (n >= 4 && fft->RealTable == nullptr)) {
    DoneRealFFT(fft);
    return nullptr;
  }
  fft->Order = Order;
  fft->N = static_cast<int32_t>(n);
  fft->InvN = static_cast<float>(1.0L / n);
  GenBitRevTable(fft->BitRevTable, Order - 1);
  FFTKernels.GenSinTable1(fft->TwiddleTable, static_cast<int32_t>(m));
  FFTKernels.GenSinTable2(fft->RealTable, fft->N);
  return fft;
}

void DoneRealFFT(PFFTReal& FFT) {
  if (FFT == nullptr) return;
  GlobalFreeMem(FFT->BitRevTable);
  GlobalFreeMem(FFT->TwiddleTable);
  GlobalFreeMem(FFT->RealTable);
  GlobalFreeMem(FFT);
}

void DoRealFFT(const TFFTReal* FFT, float* Data, int32_t Dir) {
  if (FFT == nullptr || Data == nullptr) return;
  const int32_t m = FFT->N / 2;
  // The N floats are read as N/2 complex values, even samples as real parts and odd samples as
  // imaginary parts.
  auto* z = reinterpret_cast<TfCplx*>(Data);
  FFTKernels.DoCplxFFTNatural(z, FFT->TwiddleTable, FFT->BitRevTable, m, false, 1.0f);
  // The DC sum; the Nyquist value z[0].re - z[0].im has no place in the output.
  z[0] = TfCplx{z[0].re + z[0].im, 0.0f};
  FFTKernels.BuildRealOutput(z, FFT->RealTable, m);
  // The scaling comes after the forward transform; the direction is never reversed.
  if (Dir < 0) FFTKernels.fvecMul1(FFT->N, Data, FFT->InvN);
}
