/*
 * Sums frame, tick and draw times and turns them into one line of means at the first frame end
 * that is 2 s or more after the last report. The frame method adds the environment switch and the
 * logging around add, which keeps the sums.
 */
#include "host/perf_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/log.h"

namespace zimbrel {

void PerfLine::frame(const FrameTimes& times, int ticks, int64_t endNs) {
    if (!checked_) {
        checked_ = true;
        enabled_ = std::getenv("ZIMBREL_DEBUG_PERF") != nullptr;
    }
    if (!enabled_) return;
    std::string line = add(times, ticks, endNs);
    if (!line.empty()) logLine(line);
}

std::string PerfLine::add(const FrameTimes& times, int ticks, int64_t endNs) {
    // The first report period opens at the first frame's start, so that frame's own length counts
    // towards the 2 s.
    if (!started_) {
        started_ = true;
        reportStart_ = times.frameStart;
    }
    double thisFrameMs = static_cast<double>(endNs - times.frameStart) / 1e6;
    frameMs_ += thisFrameMs;
    tickMs_ += static_cast<double>(times.drawStart - times.tickStart) / 1e6;
    drawMs_ += static_cast<double>(times.drawEnd - times.drawStart) / 1e6;
    worstMs_ = std::max(worstMs_, thisFrameMs);
    frames_ += 1;
    ticks_ += ticks;
    double elapsed = static_cast<double>(endNs - reportStart_) / 1e9;
    if (elapsed < 2.0) return {};
    char buffer[256];
    std::snprintf(buffer, sizeof buffer,
                  "perf: %d frames (%.1f fps) %d ticks | frame %.2f ms, ticks %.2f ms, draw %.2f ms, worst %.1f ms",
                  frames_, frames_ / elapsed, ticks_, frameMs_ / frames_, tickMs_ / frames_, drawMs_ / frames_,
                  worstMs_);
    // The worst time restarts as well, so it describes one period only.
    frames_ = 0;
    ticks_ = 0;
    frameMs_ = tickMs_ = drawMs_ = worstMs_ = 0;
    reportStart_ = endNs;
    return buffer;
}

}  // namespace zimbrel
