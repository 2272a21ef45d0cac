/*
 * Checks the aligned allocator: where its blocks start, which counts it refuses, how the byte size
 * is formed and what the failure report prints. Refusal shows as a null pointer rather than an
 * exception, so each caller has to test the result. Blocks of every element type go back through
 * the same Delete.
 */
#include "sigcore/infra/DSPLMalloc.h"

#include <gtest/gtest.h>

#include <cstdint>

using DSPL::DSPLMalloc;

namespace {
bool Aligned64(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }
}  // namespace

TEST(DSPLMalloc, EveryAllocationFunctionGivesA64ByteAlignedBlock) {
    for (int n : {1, 3, 17, 1000, 65537}) {
        void* blocks[] = {DSPLMalloc::MallocBit(n),    DSPLMalloc::MallocUInt8(n),  DSPLMalloc::MallocByte(n),
                          DSPLMalloc::MallocInt16(n),  DSPLMalloc::MallocInt32(n),  DSPLMalloc::MallocReal32(n),
                          DSPLMalloc::MallocReal64(n), DSPLMalloc::MallocCplx32(n), DSPLMalloc::MallocCplx64(n)};
        for (void* p : blocks) {
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(Aligned64(p)) << n;
            DSPLMalloc::Delete(p);
        }
    }
}

TEST(DSPLMalloc, CountsAboveTheCeilingAreRefusedWithoutAsking) {
    // 2147482648 still fits an int, so the refusal comes from the allocator's own limit and not
    // from an overflowing argument.
    EXPECT_EQ(DSPLMalloc::MallocReal32(2147482648), nullptr);
    EXPECT_EQ(DSPLMalloc::MallocReal32(-1), nullptr);
    EXPECT_EQ(DSPLMalloc::MallocCplx64(-2147483647 - 1), nullptr);
}

TEST(DSPLMalloc, ByteCountIsFormedWithoutWrapping) {
    // 400,000,000 x 16 bytes is 6.4 GB; wrapped to 32 bits it would be
    // about 2.1 GB.  Either the block is really that large or it is refused.
    DSPL::Cplx64* p = DSPLMalloc::MallocCplx64(400000000);
    // Null is accepted too, as a machine may not have 6.4 GB to give.
    if (p != nullptr) {
        // With a wrapped size this write would land far outside the block.
        p[399999999] = {1.0, 2.0};  // the last element lies inside the block
        EXPECT_EQ(p[399999999].im, 2.0);
        DSPLMalloc::Delete(p);
    }
    EXPECT_EQ(DSPLMalloc::AllocateAligned(2147482647, 0), nullptr);
}

TEST(DSPLMalloc, DeleteOfNullDoesNothing) {
    DSPLMalloc::Delete(nullptr);
    SUCCEED();
}

TEST(DSPLMalloc, ErrorDumpPrintsTheReportLineAndTheOptionalText) {
    testing::internal::CaptureStdout();
    DSPLMalloc::MallocErrorDump(10, 8, nullptr);
    // Reading the captured text also ends the capture, so each report needs its own CaptureStdout.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "DSPLMalloc: System tried to allocate 10 items x 8 bytes each = 80 bytes\n");
    testing::internal::CaptureStdout();
    // The count is printed as it was asked for, so a negative one gives a negative product: -1 x 4
    // = -4.
    DSPLMalloc::MallocErrorDump(-1, 4, "Failed DSPLMalloc::MallocReal32");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "DSPLMalloc: System tried to allocate -1 items x 4 bytes each = -4 bytes\n"
              "Failed DSPLMalloc::MallocReal32 \n");
}
