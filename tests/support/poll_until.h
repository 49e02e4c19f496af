// Waiting on another process: polls a condition until it holds or time runs out.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// True as soon as `done` holds; false after `timeoutMs`.
inline bool pollUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
