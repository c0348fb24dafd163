// Benchmark rounds: the wall and CPU time of each measured phase in every round, printed as the
// minimum, median and maximum over the rounds, in a unit per item (microseconds per address, ...).
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench
{

// CPU time of the whole process (every thread), in seconds.
inline double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// "--rounds N" from the command line; at least 5 rounds, whatever is asked.
inline int Rounds(int argc, char** argv, int fallback = 5)
{
    int rounds = fallback;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::atoi(argv[i + 1]);
    return rounds < 5 ? 5 : rounds;
}

// One phase of a round, timed between Start and Stop; the value kept per round is the time in
// seconds times scale (1e6 / items gives microseconds per item).
class Phase
{
public:
    Phase(std::string name, std::string unit, double scale)
        : m_name(std::move(name)), m_unit(std::move(unit)), m_scale(scale)
    {
    }
    void Start()
    {
        m_wallStart = std::chrono::steady_clock::now();
        m_cpuStart = ProcessCpuSeconds();
    }
    void Stop()
    {
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wallStart).count();
        m_wall.push_back(wall * m_scale);
        m_cpu.push_back((ProcessCpuSeconds() - m_cpuStart) * m_scale);
    }
    // "name (unit)  wall min / median / max  cpu min / median / max" over the rounds so far.
    void Print() const
    {
        std::string label = m_name + " (" + m_unit + ")";
        std::printf("  %-44s wall %9.3f / %9.3f / %9.3f   cpu %9.3f / %9.3f / %9.3f\n", label.c_str(), Min(m_wall),
                    Median(m_wall), Max(m_wall), Min(m_cpu), Median(m_cpu), Max(m_cpu));
    }
    double MedianWall() const { return Median(m_wall); }
    double MedianCpu() const { return Median(m_cpu); }

    static double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
    static double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
    static double Median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

private:
    std::string m_name, m_unit;
    double m_scale;
    std::chrono::steady_clock::time_point m_wallStart;
    double m_cpuStart = 0;
    std::vector<double> m_wall, m_cpu;
};

inline void PrintHeader(int rounds)
{
    std::printf("%d rounds; each figure min / median / max over the rounds\n", rounds);
}

// Ends the program with a message when a check of what was written or read fails.
inline void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::exit(1);
    }
}

// FNV-1a over bytes: a fingerprint of a written file, printed so that runs can be compared.
inline unsigned long long Fingerprint(const void* data, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    unsigned long long h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

} // namespace bench
