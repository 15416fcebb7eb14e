// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "latencystats.h"

#include <algorithm>
#include <cmath>

// Sorts the samples once on construction, so that each percentile is a plain index.
LatencyStats::LatencyStats(std::vector<double> samplesUs) : m_sorted(std::move(samplesUs))
{
    std::sort(m_sorted.begin(), m_sorted.end());
}

double LatencyStats::percentile(double p) const
{
    if (m_sorted.empty())
        return NAN;
    const double rank = std::ceil(p / 100.0 * double(m_sorted.size()));
    // With 10 samples, p99 has rank 10 and index 9, and the median rank 5 and index 4. The clamp
    // keeps p = 0 on the first sample, where index -1 would wrap around.
    const size_t index = size_t(std::clamp(rank, 1.0, double(m_sorted.size()))) - 1;
    return m_sorted[index];
}

QJsonObject LatencyStats::toJson() const
{
    return {{QStringLiteral("samples"), count()},
            {QStringLiteral("medianUs"), median()},
            {QStringLiteral("p99Us"), p99()},
            {QStringLiteral("maxUs"), max()}};
}
