"""Control connections give back what they took: rounds of clients, each
round as many at once as the program serves, connect, ping and go, and the
program's address space after each round is what it was after the first.

Run: control_memory_channel_test.py <zendral executable>"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import control_channel_test as channel  # noqa: E402

# Clients served at once: the program's limit of authenticated connections
# (16), less the test's own.
AT_ONCE = 15
ROUNDS = 4
MB = 1024 * 1024


def address_space(pid):
    """The bytes of address space process `pid` holds (VmSize)."""
    with open("/proc/%d/status" % pid, encoding="ascii") as f:
        for line in f:
            if line.startswith("VmSize:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmSize in /proc/%d/status" % pid)


def connection_threads(pid):
    """How many of the threads of process `pid` serve a control connection
    (the program names them so)."""
    count = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task), encoding="ascii") as f:
                count += f.read().strip() == "zendral-control"
        except OSError:
            pass  # the thread ended meanwhile
    return count


class ControlMemory(channel.EmptyDrawingCase):
    def one_round(self):
        pid = self.app.proc.pid
        clients = [self.app.connect() for _ in range(AT_ONCE)]
        try:
            for client in clients:
                reply = self.app.call(client, "ping")
                self.assertTrue(reply.get("ok"), reply)
            held = address_space(pid)
            serving = connection_threads(pid)
            self.assertGreaterEqual(serving, AT_ONCE)
        finally:
            for client in clients:
                client.close()
        # A connection's thread ends after its client has gone: the round is
        # over when the threads of all of them have (the test's own stays).
        ended = channel.wait_until(lambda: connection_threads(pid) <= 1 or None)
        self.assertTrue(ended, "waited for the %d connection threads to end (%d still serve)"
                        % (AT_ONCE, connection_threads(pid)))
        return held, address_space(pid)

    def test_closed_connections_give_back_their_address_space(self):
        # The first command starts the workers, whose memory stays.
        self.run_command("line", {"points": [[0, 0], [10, 0]]})
        start = address_space(self.app.proc.pid)
        held, after_first = self.one_round()
        # A thread's stack is 8 MB; a heap of its own would be 64 MB more.
        self.assertLess(held - start, AT_ONCE * 24 * MB,
                        "%d clients at once took %d MB of address space"
                        % (AT_ONCE, (held - start) // MB))
        for n in range(1, ROUNDS):
            _, after = self.one_round()
            # The C library keeps a few ended threads' stacks for the next
            # ones (40 MB at most), and the allocator's own bookkeeping moves
            # by a few MB from round to round; a round whose connections kept
            # their stacks would leave AT_ONCE * 8 MB (120 MB), their heaps far
            # more.
            self.assertLessEqual(after - after_first, 80 * MB,
                                 "round %d left %d MB more address space than the first"
                                 % (n + 1, (after - after_first) // MB))


if __name__ == "__main__":
    channel.ZENDRAL = sys.argv[1]
    channel.FIXTURE = None
    unittest.main(argv=[sys.argv[0]], verbosity=2)
