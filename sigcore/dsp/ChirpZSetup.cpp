#include "sigcore/dsp/ChirpZSetup.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <tuple>

#include "sigcore/dsp/FFT.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/math/MathUtils.h"

namespace DSPL {

namespace {

constexpr long double TWO_PI_L = 6.283185307179586476925286766559L;

// Phase in radians of `turns` whole and partial turns, reduced to [-pi, pi]
// before it is rounded to double.
double TurnsToAngle(long double turns) { return static_cast<double>(-TWO_PI_L * (turns - std::rint(turns))); }

// Doubles are keyed by their bits: equal bits make equal set-ups, and the
// order is total even for values that do not compare (the table never sees
// those: Accepts refuses them).
using Key = std::tuple<int, int, bool, std::uint64_t, std::uint64_t, std::uint64_t>;

Key KeyOf(const ChirpZSetup::Params& p) {
    return Key{p.n, p.m, p.is64, std::bit_cast<std::uint64_t>(p.fs), std::bit_cast<std::uint64_t>(p.f0),
               std::bit_cast<std::uint64_t>(p.df)};
}

// The process-wide table of set-ups (never destroyed, so no set-up held by an
// object of static storage can outlive it).
class SetupTable {
public:
    static SetupTable& Instance() {
        static SetupTable* table = new SetupTable();
        return *table;
    }

    std::shared_ptr<const ChirpZSetup> Find(const Key& key) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_live.find(key);
        if (it == m_live.end()) return nullptr;
        std::shared_ptr<const ChirpZSetup> setup = it->second.lock();
        if (setup) Touch(setup);
        return setup;
    }

    // Enters a freshly built set-up; when another thread entered one for the
    // same key meanwhile, that one is returned and the fresh one dropped.
    std::shared_ptr<const ChirpZSetup> Enter(const Key& key, std::shared_ptr<const ChirpZSetup> fresh) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& slot = m_live[key];
        if (std::shared_ptr<const ChirpZSetup> existing = slot.lock()) {
            Touch(existing);
            return existing;
        }
        slot = fresh;
        Touch(fresh);
        Prune();
        return fresh;
    }

    int Count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        Prune();
        return static_cast<int>(m_live.size());
    }

private:
    // Moves the set-up to the front of the recent list, then trims the list
    // to its bounds.
    void Touch(const std::shared_ptr<const ChirpZSetup>& setup) {
        auto it = std::find(m_recent.begin(), m_recent.end(), setup);
        if (it != m_recent.end()) {
            m_recent.splice(m_recent.begin(), m_recent, it);
        } else {
            m_recent.push_front(setup);
            m_recentBytes += setup->GetBytes();
        }
        while (!m_recent.empty() && (m_recent.size() > static_cast<std::size_t>(ChirpZSetup::RECENT_COUNT) ||
                                     m_recentBytes > ChirpZSetup::RECENT_BYTES)) {
            m_recentBytes -= m_recent.back()->GetBytes();
            m_recent.pop_back();
        }
    }

    // Drops the entries whose set-up no object holds any more.
    void Prune() {
        for (auto it = m_live.begin(); it != m_live.end();) {
            it = it->second.expired() ? m_live.erase(it) : std::next(it);
        }
    }

    std::mutex m_mutex;
    std::map<Key, std::weak_ptr<const ChirpZSetup>> m_live;
    std::list<std::shared_ptr<const ChirpZSetup>> m_recent;
    std::size_t m_recentBytes = 0;
};

}  // namespace

bool ChirpZSetup::Accepts(const Params& p) {
    if (p.n < 1 || p.m < 1) return false;
    if (static_cast<long long>(p.n) + p.m - 1 > MAX_FFT_LENGTH) return false;
    return std::isfinite(p.fs) && std::isfinite(p.f0) && std::isfinite(p.df) && p.fs != 0.0;
}

std::shared_ptr<const ChirpZSetup> ChirpZSetup::Get(const Params& p) {
    if (!Accepts(p)) return nullptr;
    const Key key = KeyOf(p);
    SetupTable& table = SetupTable::Instance();
    if (std::shared_ptr<const ChirpZSetup> found = table.Find(key)) return found;
    std::shared_ptr<const ChirpZSetup> fresh(new ChirpZSetup(p));
    return table.Enter(key, std::move(fresh));
}

int ChirpZSetup::GetCachedCount() {
    return SetupTable::Instance().Count();
}

int ChirpZSetup::FFTLengthFor(int n, int m) {
    const long long need = static_cast<long long>(n) + m - 1;
    long long length = 1;
    while (length < need && length < MAX_FFT_LENGTH) length *= 2;
    return static_cast<int>(length);
}

std::size_t ChirpZSetup::GetBytes() const {
    const std::size_t elements = static_cast<std::size_t>(m_params.n) + m_params.m + m_fftLength;
    return elements * (m_params.is64 ? sizeof(Cplx64) : sizeof(Cplx32));
}

ChirpZSetup::ChirpZSetup(const Params& p) : m_params(p) {
    m_fftLength = FFTLengthFor(p.n, p.m);
    while ((1LL << m_fftOrder) < m_fftLength) ++m_fftOrder;
    const int n = p.n;
    const int m = p.m;
    const int len = m_fftLength;
    // Bin k at f0 + k df: w1 = 2 pi b and w2 = 2 pi a radians per sample.
    const long double a = static_cast<long double>(p.df) / p.fs;
    const long double b = static_cast<long double>(p.f0) / p.fs;

    // Chirp c[k] = exp(-j pi a k^2), k < max(N, M).
    const int chirpLen = std::max(n, m);
    VecReal64 angle(chirpLen);
    for (int k = 0; k < chirpLen; ++k) {
        const long double k2 = static_cast<long double>(static_cast<long long>(k) * k);
        angle[k] = TurnsToAngle(a * k2 * 0.5L);
    }
    VecCplx64 chirp;
    MathUtils::Expj(chirp, angle);

    // pre[n] = exp(-j w1 n) c[n], as one phase.
    angle.Resize(n);
    for (int i = 0; i < n; ++i) {
        const long double i2 = static_cast<long double>(static_cast<long long>(i) * i);
        angle[i] = TurnsToAngle(b * i + a * i2 * 0.5L);
    }
    VecCplx64 pre;
    MathUtils::Expj(pre, angle);

    VecCplx64 post;
    VecUtils::Copy(post, chirp, 0, m);

    // Filter h[k] = conj(c[k]) for k < M, h[L - i] = conj(c[i]) for 0 < i < N,
    // zeros between; its spectrum divided by L.
    VecCplx64 filter(len);
    TargetLib::Conj_64fc(chirp.GetPtr(0), filter.GetPtr(0), m);
    TargetLib::ConjFlip_64fc(chirp.GetPtr(1), filter.GetPtr(len - n + 1), n - 1);
    FFT transform(m_fftOrder, FftScaleNone, DSPLAlgNoHint, true);
    transform.Forward(filter);
    filter.Mul(1.0 / len);

    if (p.is64) {
        m_double.pre = pre;
        m_double.filter = filter;
        m_double.post = post;
    } else {
        VecUtils::Convert(m_single.pre, pre);
        VecUtils::Convert(m_single.filter, filter);
        VecUtils::Convert(m_single.post, post);
    }
}

}  // namespace DSPL
