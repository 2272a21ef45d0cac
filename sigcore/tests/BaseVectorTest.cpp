// The vector containers: capacity, window and size kept apart; the resize,
// trim, truncate and copy rules; allocation failure; alignment; and that a
// reused size allocates nothing.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecInt16.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/infra/VecUInt32.h"
#include "sigcore/infra/VecUInt8.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {

// Counts the aligned allocations that reach the system: the library's
// allocator asks for every sample buffer through posix_memalign, and this
// definition in the test program (exported, so that it takes the place of the
// C library's for the whole process) counts them.
namespace {
// The tests compare this count before and after a step and never its absolute value, since
// anything else in the process that calls posix_memalign raises it too.
std::atomic<long> g_alignedAllocations{0};
}
// The name has to stay unmangled and the signature equal to the C library's, or callers would not
// bind to this definition and the count would stay at zero.
extern "C" __attribute__((visibility("default"))) int posix_memalign(void** memptr, std::size_t alignment, std::size_t size) noexcept {
    using Fn = int (*)(void**, std::size_t, std::size_t);
    // RTLD_NEXT looks up the next definition after this one in the search order, so the call below
    // reaches the real allocator and does not recurse into this function. The lookup runs once, on
    // the first call.
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "posix_memalign"));
    g_alignedAllocations.fetch_add(1);
    return real(memptr, alignment, size);
}

namespace {

bool Aligned64(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

using VecTest::Ramp;

// Empty means all three together: no size, no capacity and a null pointer. A vector that kept its
// buffer but reported size 0 would fail here.
template <typename V>
void ExpectEmpty(const V& v) {
    EXPECT_EQ(v.GetSize(), 0);
    EXPECT_EQ(v.GetCapacity(), 0);
    EXPECT_EQ(v.GetPtr(0), nullptr);
}

}  // namespace

TEST(BaseVector, DefaultVectorIsEmptyAndDelIsHarmless) {
    VecReal32 v;
    ExpectEmpty(v);
    v.Del();
    v.Release();
    ExpectEmpty(v);
    // Here there is a buffer to free. The second Del meets a vector that is already empty and must
    // not free the buffer again.
    VecCplx32 c(4);
    c.Del();
    c.Del();
    ExpectEmpty(c);
}

TEST(BaseVector, ZeroCountAllocatesNothing) {
    // The baseline is read first, so that allocations of earlier tests do not count.
    const long before = g_alignedAllocations.load();
    VecReal32 v(0);
    v.Resize(0);
    VecInt16 w;
    w.Resize(0);
    EXPECT_EQ(g_alignedAllocations.load(), before);
    ExpectEmpty(v);
}

TEST(BaseVector, CountConstructorGivesZeros) {
    VecCplx64 v(5);
    EXPECT_EQ(v.GetSize(), 5);
    EXPECT_EQ(v.GetCapacity(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(v[i].re, 0.0);
        EXPECT_EQ(v[i].im, 0.0);
    }
    EXPECT_EQ(v.GetLastValue().re, 0.0);
}

TEST(BaseVector, ResizeKeepsTheBufferWhenTheCapacitySuffices) {
    VecReal32 v = Ramp(8);
    float* buffer = v.GetPtr(0);
    // Shrinking changes the size alone. Values 5 to 7 stay in the buffer beyond the window, which
    // is why Resize(8) below can show them again.
    v.Resize(5);
    EXPECT_EQ(v.GetSize(), 5);
    EXPECT_EQ(v.GetCapacity(), 8);
    EXPECT_EQ(v.GetPtr(0), buffer);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], i);
    v.Resize(8);  // the old values are all still there
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], i);
    v.Resize(9);  // a new buffer of nine zeros
    EXPECT_EQ(v.GetCapacity(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(v[i], 0.0f);
}

TEST(BaseVector, ResizeToAReusedSizeAllocatesNothing) {
    VecCplx32 v;
    v.Resize(16384);
    // Read after the first Resize, so the one allocation that sets the capacity to 16384 is not
    // counted.
    const long before = g_alignedAllocations.load();
    for (int block = 0; block < 10; ++block) {
        v.Resize(16384);
        v.Resize(8192);
        // Moves the window start to sample 10. The next Resize must go back to the start of the
        // buffer, because 16384 samples counted from sample 10 would overrun the capacity.
        v.Trim(10, -1);
        v.Resize(16384);
    }
    VecReal32 a = Ramp(100);
    VecReal32 b(100);
    b = a;  // assignment within the capacity
    EXPECT_EQ(g_alignedAllocations.load(), before + 2);  // the buffers of a and b only
    // One more than the capacity, the smallest size that needs a new buffer.
    v.Resize(16385);
    EXPECT_EQ(g_alignedAllocations.load(), before + 3);
}

// At an unchanged size the flag decides: false keeps the values, true clears them. At a different
// size, even a smaller one, the buffer is replaced by one of exactly that size and the old values
// are gone, so v[0] reads 0 and not 3.
TEST(BaseVector, ResizeExactly) {
    VecReal64 v(8);
    for (int i = 0; i < 8; ++i) v[i] = i + 1;
    v.ResizeExactly(8, false);
    EXPECT_EQ(v[7], 8.0);
    v.ResizeExactly(8, true);
    EXPECT_EQ(v.GetCapacity(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], 0.0);
    v[0] = 3;
    v.ResizeExactly(4, false);
    EXPECT_EQ(v.GetCapacity(), 4);
    EXPECT_EQ(v.GetSize(), 4);
    EXPECT_EQ(v[0], 0.0);
    v.ResizeExactly(0, false);
    ExpectEmpty(v);
}

TEST(BaseVector, TrimMovesTheWindowAndResizeBringsItBack) {
    VecReal32 v = Ramp(10);
    float* buffer = v.GetPtr(0);
    // Both bounds are inclusive indices: 2 to 4 leaves three values. The data does not move; only
    // the start of the window does.
    EXPECT_TRUE(v.Trim(2, 4));
    EXPECT_EQ(v.GetSize(), 3);
    EXPECT_EQ(v.GetPtr(0), buffer + 2);
    EXPECT_EQ(v.DataPtr(1), buffer + 3);
    EXPECT_EQ(v[0], 2.0f);
    EXPECT_EQ(v[2], 4.0f);
    EXPECT_EQ(v.GetLastValue(), 4.0f);
    // The size is already 3, yet this call is not without effect: it returns the window to the
    // start of the buffer, so v[0] changes from 2 to 0.
    v.Resize(3);
    EXPECT_EQ(v.GetPtr(0), buffer);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[2], 2.0f);
    VecReal32 w = Ramp(10);
    // A last index of -1 means up to the end: 10 - 3 = 7 values remain.
    w.Trim(3, -1);
    EXPECT_EQ(w.GetSize(), 7);
    EXPECT_EQ(w[0], 3.0f);
}

// Unlike Trim, the second argument is a count and not a last index. A count of 0 or -1 takes
// everything from the first index on, so {2, -1} leaves 10 - 2 = 8 values. The capacity stays 10
// in every row.
TEST(BaseVector, TruncateTable) {
    const struct {
        int first, count, size, front;
    } table[] = {{2, -1, 8, 2}, {0, 0, 10, 0}, {3, 4, 4, 3}, {0, 10, 10, 0}, {9, 1, 1, 9}};
    for (const auto& row : table) {
        VecReal32 v = Ramp(10);
        EXPECT_TRUE(v.Truncate(row.first, row.count));
        EXPECT_EQ(v.GetSize(), row.size) << row.first << "," << row.count;
        EXPECT_EQ(v[0], static_cast<float>(row.front)) << row.first << "," << row.count;
        EXPECT_EQ(v.GetCapacity(), 10);
    }
}

TEST(BaseVector, SetZeroClearsOnlyTheWindow) {
    VecInt32 v(6);
    for (int i = 0; i < 6; ++i) v[i] = i + 1;
    // The window covers the values 2, 3 and 4. After SetZero the full size is restored to show
    // that 1, 5 and 6 outside it survived.
    v.Trim(1, 3);
    v.SetZero();
    v.Resize(6);
    const int expected[] = {1, 0, 0, 0, 5, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], expected[i]);
}

TEST(BaseVector, CopyConstructionCopiesTheWindowOnly) {
    VecReal32 v = Ramp(10);
    // Three of ten values stay in the window, so a copy of the whole buffer would show up as
    // capacity 10.
    v.Trim(4, 6);
    VecReal32 copy(v);
    EXPECT_EQ(copy.GetCapacity(), 3);
    EXPECT_EQ(copy.GetSize(), 3);
    EXPECT_NE(copy.GetPtr(0), v.GetPtr(0));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(copy[i], 4.0f + i);
    copy[0] = -1.0f;
    EXPECT_EQ(v[0], 4.0f);  // deep: no shared buffer

    VecUInt32 u(5);
    // These values exceed the largest signed int, 2147483647, and a float could not tell them
    // apart, so a copy that passed through either type would change them.
    for (int i = 0; i < 5; ++i) u[i] = 4000000000u + i;
    u.Trim(1, 2);
    VecUInt32 ucopy(u);
    EXPECT_EQ(ucopy.GetCapacity(), 2);
    EXPECT_EQ(ucopy[1], 4000000002u);

    VecCplx32 empty;
    VecCplx32 emptyCopy(empty);
    ExpectEmpty(emptyCopy);
}

// The two assignment behaviours: keep the capacity (Resize) or a fresh buffer
// of exactly the source's size.
template <typename V>
void CheckAssignment(bool keepsCapacity) {
    // The target's 100 and the source's 4 differ, so the capacity after the assignment tells a
    // reused buffer from a fresh one.
    V big(100);
    V small(4);
    for (int i = 0; i < 4; ++i) small[i] = typename std::remove_reference_t<decltype(small[0])>{};
    big = small;
    EXPECT_EQ(big.GetSize(), 4);
    EXPECT_EQ(big.GetCapacity(), keepsCapacity ? 100 : 4);
    EXPECT_NE(big.GetPtr(0), small.GetPtr(0));
}

// Code that assigns in a loop may rely on a stable buffer only for the five classes marked true;
// the other three end with a capacity equal to the source's size.
TEST(BaseVector, AssignmentRuleByClass) {
    CheckAssignment<VecReal32>(true);
    CheckAssignment<VecReal64>(true);
    CheckAssignment<VecCplx32>(true);
    CheckAssignment<VecCplx64>(true);
    CheckAssignment<VecInt32>(true);
    CheckAssignment<VecUInt8>(false);
    CheckAssignment<VecInt16>(false);
    CheckAssignment<VecUInt32>(false);
}

TEST(BaseVector, AssignmentCopiesValuesAndSelfAssignmentChangesNothing) {
    VecInt16 a(3);
    a[0] = -5;
    a[1] = 7;
    a[2] = 32767;
    VecInt16 b(50);
    b = a;
    EXPECT_EQ(b[0], -5);
    EXPECT_EQ(b[2], 32767);

    VecReal32 v = Ramp(10);
    // The trimmed window exposes a self-assignment that is not caught: going through Resize would
    // move the window back to the start, and v[0] would read 0 instead of 2.
    v.Trim(2, 5);
    float* window = v.GetPtr(0);
    VecReal32& alias = v;
    v = alias;
    EXPECT_EQ(v.GetPtr(0), window);
    EXPECT_EQ(v.GetSize(), 4);
    EXPECT_EQ(v[0], 2.0f);

    VecUInt8 bytes(3);
    // This class takes a fresh buffer on assignment. If self-assignment released the old one
    // before copying, the 200 would be lost.
    bytes[2] = 200;
    VecUInt8& self = bytes;
    bytes = self;
    EXPECT_EQ(bytes.GetCapacity(), 3);
    EXPECT_EQ(bytes[2], 200);

    VecUInt32 u(2);
    u[1] = 0xFFFFFFFFu;
    VecUInt32 u2;
    u2 = u;
    EXPECT_EQ(u2[1], 0xFFFFFFFFu);
}

TEST(BaseVector, EveryBufferIs64ByteAligned) {
    // Odd counts give byte lengths that are no multiple of 64, for instance 3 floats = 12 bytes,
    // so alignment cannot come from the sizes alone.
    for (int n : {1, 3, 5, 1023}) {
        VecReal32 a(n);
        VecReal64 b(n);
        VecCplx32 c(n);
        VecCplx64 d(n);
        VecUInt8 e(n);
        VecInt16 f(n);
        VecInt32 g(n);
        VecUInt32 h(n);
        const void* ptrs[] = {a.GetPtr(0), b.GetPtr(0), c.GetPtr(0), d.GetPtr(0),
                              e.GetPtr(0), f.GetPtr(0), g.GetPtr(0), h.GetPtr(0)};
        for (const void* p : ptrs) EXPECT_TRUE(Aligned64(p)) << n;
        // n + 7 is above the capacity n, so this checks a buffer made by Resize and not by the
        // constructor.
        a.Resize(n + 7);
        EXPECT_TRUE(Aligned64(a.GetPtr(0)));
        VecCplx32 copy(c);
        EXPECT_TRUE(Aligned64(copy.GetPtr(0)));
    }
}

// A refused allocation prints the two report lines, raises 11001 and leaves
// the vector empty.
template <typename V>
void CheckAllocationFailure(int n, int elementSize, const char* text) {
    // Capture has to start before the constructor, which prints the report. Both paths end it,
    // because a capture left open would break the next one.
    testing::internal::CaptureStdout();
    try {
        V v(n);
        (void)testing::internal::GetCapturedStdout();
        FAIL() << "no exception for " << text;
    } catch (const DSPLException& e) {
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(e.GetErrorCode(), 11001);
        EXPECT_STREQ(e.GetMessage(), "memory allocation error");
        char expected[256];
        // The product is formed in double, as it can exceed an int: 2147482648 x 4 = 8589930592
        // bytes.
        std::snprintf(expected, sizeof expected,
                      "DSPLMalloc: System tried to allocate %i items x %d bytes each = %.0lf bytes\n%s \n", n,
                      elementSize, static_cast<double>(n) * elementSize, text);
        EXPECT_EQ(out, expected);
    }
}

// A negative count is reported as it was given, with a negative byte total: -7 x 16 = -112. The
// class texts are compared letter by letter, including the "(U)Int32" that only VecUInt32 uses.
TEST(BaseVector, AllocationFailureRaises11001WithTheClassText) {
    CheckAllocationFailure<VecReal32>(2147482648, 4, "Failed DSPLMalloc::MallocReal32");
    CheckAllocationFailure<VecReal64>(-1, 8, "Failed DSPLMalloc::MallocReal64");
    CheckAllocationFailure<VecCplx32>(-1, 8, "Failed DSPLMalloc::MallocCplx32");
    CheckAllocationFailure<VecCplx64>(-7, 16, "Failed DSPLMalloc::MallocCplx64");
    CheckAllocationFailure<VecUInt8>(-1, 1, "Failed DSPLMalloc::MallocUInt8");
    CheckAllocationFailure<VecInt16>(-1, 2, "Failed DSPLMalloc::MallocInt16");
    CheckAllocationFailure<VecInt32>(-1, 4, "Failed DSPLMalloc::MallocInt32");
    CheckAllocationFailure<VecUInt32>(-1, 4, "Failed DSPLMalloc::Malloc(U)Int32");
}

TEST(BaseVector, FailedResizeLeavesTheVectorEmpty) {
    VecReal32 v = Ramp(4);
    testing::internal::CaptureStdout();
    // The old four values are not restored when the exception arrives: a caller that catches it
    // holds an empty vector.
    EXPECT_THROW(v.Resize(2147482648), DSPLException);
    (void)testing::internal::GetCapturedStdout();
    ExpectEmpty(v);
    v.Resize(3);  // reusable afterwards
    EXPECT_EQ(v.GetSize(), 3);
    // A negative count is an allocation failure too, never a negative size.
    testing::internal::CaptureStdout();
    EXPECT_THROW(v.Resize(-1), DSPLException);
    (void)testing::internal::GetCapturedStdout();
    ExpectEmpty(v);
}

// A vector type without its own allocation reaches the template's Alloc.
class UnallocatableVector : public BaseVector<float> {
public:
    void Make(int n) { Create(n); }
};

TEST(BaseVector, TheTemplatesOwnAllocRaises10001) {
    UnallocatableVector v;
    try {
        v.Make(4);
        FAIL() << "no exception";
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 10001);
        EXPECT_STREQ(e.GetMessage(), "unexpected software error");
    }
    // The exception leaves no half-made state: neither the requested count nor a pointer was
    // stored.
    EXPECT_EQ(v.GetCapacity(), 0);
    EXPECT_EQ(v.GetPtr(0), nullptr);
}

// A copy of the template itself would share the buffer and free it twice, so
// only the concrete classes can be copied.
static_assert(!std::is_copy_constructible_v<BaseVector<float>>);
static_assert(!std::is_copy_assignable_v<BaseVector<Cplx32>>);
// One class of each assignment kind: VecReal32 keeps its capacity, VecUInt32 takes a fresh buffer.
static_assert(std::is_copy_constructible_v<VecReal32> && std::is_copy_assignable_v<VecUInt32>);

// Deleting through the base pointer needs a virtual destructor; without one the behaviour would be
// undefined.
TEST(BaseVector, DestroyingThroughTheBaseReleasesTheBuffer) {
    BaseVector<float>* p = new VecReal32(32);
    delete p;  // the sanitizer build reports a leak if the buffer stayed
    SUCCEED();
}

}  // namespace DSPL
