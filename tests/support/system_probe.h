#pragma once

// Lets a test wait until the system says something has happened, instead of
// sleeping and hoping it did: another of its threads is really blocked
// inside a given system call (a read that only a close can end, say), or a
// loopback connection has no unread bytes left. Reads the system's status
// files; polls in real time with a cap.

#include <cstdint>

namespace test_support {

// The calling thread's system id, for AwaitBlockedIn.
long SystemThreadId();

// True once thread `tid` of this process sleeps in system call `number`
// (SYS_... from <sys/syscall.h>); false after `capMs` without it.
bool AwaitBlockedIn(long tid, long number, int capMs = 60000);

// Whether some thread of this process sleeps in system call `number` right
// now (for a thread whose id the test cannot learn, such as a worker of the
// code under test).
bool SomeThreadSleepsIn(long number);

// True once this machine's IPv4 TCP connection whose peer is loopback port
// `peerPort` has nothing left in its receive queue: its reader has read
// everything that arrived. False after `capMs`, or when there is no such
// connection.
bool AwaitReceiveQueueEmpty(std::uint16_t peerPort, int capMs = 60000);

// Whether this machine's IPv4 TCP connection whose peer is loopback port
// `peerPort` has the peer's close and waits for its own side's, whether or
// not the bytes before it were read.
bool PeerClosed(std::uint16_t peerPort);

}  // namespace test_support
