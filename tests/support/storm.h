// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#pragma once

#include <QAtomicInt>
#include <QSemaphore>

#include <functional>
#include <thread>

// Plays the hardware from a thread of its own, one burst per fire(), so
// that events arrive while the test thread renames and destroys inputs. The
// bursts are bounded: an unbounded storm would flood the test thread's queue.
class Storm
{
public:
    explicit Storm(std::function<void()> burst)
        // A std::thread, whose join the thread sanitizer sees as the end of
        // every access the thread made.
        : m_thread([this, burst] {
              for (;;) {
                  m_bursts.acquire();
                  if (m_stop.loadAcquire())
                      return;
                  burst();
              }
          })
    {}
    ~Storm()
    {
        m_stop.storeRelease(1);
        m_bursts.release();
        m_thread.join();
    }
    Storm(const Storm &) = delete;
    Storm &operator=(const Storm &) = delete;

    void fire() { m_bursts.release(); }

private:
    QSemaphore m_bursts;
    QAtomicInt m_stop{0};
    std::thread m_thread;
};
