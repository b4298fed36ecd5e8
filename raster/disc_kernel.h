#pragma once
// Which pixel kernel the disc variants of the renderer run: the two-lane SSE2 one, which
// every x86-64 processor has, or the four-lane AVX2 one. Both give the same bytes. The
// choice is made once, on first use: AVX2 where the processor has it, unless the
// environment variable FIELDLINES_DISC_KERNEL is "sse2".

enum class DiscKernel { Sse2, Avx2 };

// The kernel the next RenderPoints call uses.
DiscKernel ActiveDiscKernel();

// Whether this processor can run kernel.
bool DiscKernelAvailable(DiscKernel kernel);

// Makes kernel the one used from now on (tests and benchmarks compare the two); returns
// false and changes nothing where the processor cannot run it.
bool SetDiscKernel(DiscKernel kernel);
