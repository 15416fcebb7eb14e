# SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
# SPDX-License-Identifier: BSD-3-Clause

# Histogram of the input's event latency against the floor's, from the samples
# that gpibench_latency --histogram writes (index 0 the floor, 1 the input).
#   gnuplot -e "datafile='latency.hist'; outfile='latency.png'" bench/latency.gp
set terminal pngcairo size 1000,600 font ",11"
set output outfile
stats datafile index 1 using 1 nooutput
# Up to four times the third quartile: the body of both distributions, the
# rare slow wake-ups beyond it are counted in the table's p99 and max.
xmax = 4 * STATS_up_quartile
width = xmax / 120.0
bin(x) = width * floor(x / width) + width / 2.0
set xrange [0:xmax]
set xlabel "latency from SetEvent to the reaction on the main thread (µs)"
set ylabel "samples per bin"
set title sprintf("Event latency: GPIInputBool against the floor (%d samples each)", STATS_records)
set style fill transparent solid 0.45 noborder
set key top right
set grid ytics
plot datafile index 0 using (bin($1)):(1.0) smooth frequency with boxes lc rgb "#1f77b4" title "floor: bare waiter posting to the main thread", \
     datafile index 1 using (bin($1)):(1.0) smooth frequency with boxes lc rgb "#d62728" title "GPIInputBool: stateChanged on the main thread"
