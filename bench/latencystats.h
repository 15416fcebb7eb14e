// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QJsonObject>
#include <QString>

#include <vector>

// Summary of a latency distribution, in microseconds.
class LatencyStats
{
public:
    explicit LatencyStats(std::vector<double> samplesUs);

    int count() const { return int(m_sorted.size()); }
    double median() const { return percentile(50.0); }
    double p99() const { return percentile(99.0); }
    // Without samples this gives 0, while the percentiles give NaN.
    double max() const { return m_sorted.empty() ? 0.0 : m_sorted.back(); }
    // Nearest rank.
    double percentile(double p) const;
    QJsonObject toJson() const;
    const std::vector<double> &sorted() const { return m_sorted; }

private:
    std::vector<double> m_sorted;
};
