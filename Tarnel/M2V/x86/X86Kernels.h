// The x86 variants of the kernel table. Each lives in its own file compiled for its instruction set;
// only Kernels.cpp calls these, after checking that the processor has that set.
#pragma once

namespace M2V {

struct Kernels;

const Kernels& sse2_kernels();
const Kernels& avx2_kernels();

} // namespace M2V
