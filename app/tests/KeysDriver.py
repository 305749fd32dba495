#!/usr/bin/env python3
"""Drives the player's car through a mission's gates by the README's driving keys alone (the arrows, boost and
handbrake), as a player who has learnt the streets would: it reads where the car is from the game's car trace
(MORVANE_TEST_CAR_TRACE, a line per frame) and holds and releases the keys through the game's keys file
(MORVANE_TEST_KEYS_FILE, "{+Up}" presses the key and "{-Up}" lets it go; each takes a frame).

    KeysDriver.py TRACE KEYS LOG ROUTE UNTIL [SECONDS]

ROUTE is one of the routes below; the driver steers along its points in order until the game's log (LOG,
Console.RTF) holds the text UNTIL once more than when it started, then lets every key go and prints a line of what
it did. It fails (status 1) when that takes more than SECONDS (600) of the wall's time or the trace stops.

The game's frame is the driver's step: it reads the newest line of the trace, works out which keys the car needs and
types the difference. Steering aims at a point ahead on the line of the route (the street's middle); the throttle
and the brake keep the car at the speed from which it can still slow for the next corner at the braking it has
found the car to have; the boost is held on the long straights while the gauge lasts."""
import math
import os
import re
import sys
import time

# The routes: points (x, z) along the middles of the streets. A point of a gate (marked by True) is passed when the
# car's count of gates passed reaches it; any other point once the car is past the line across the route there.
G, C = True, False
SPRINT_LAP = [(-500, -500, G), (500, -500, G), (500, 500, G), (-500, 500, G), (-500, 0, G)]
LOOP_LAP = [(-500, 500, G), (500, 500, G), (500, -500, G), (-500, -500, G), (-500, -200, G)]
ROUTES = {
    # Up the west street through the gate.
    "prologue": [(-500, -100, G)],
    # Twice round the ring of streets about the centre block, clockwise.
    "sprint": SPRINT_LAP * 2,
    # Up the centre street, round the blocks north-east of the centre.
    "patrol": [(0, -250, G), (0, -500, C), (250, -500, G), (500, -500, C), (500, -250, G), (500, 0, C), (250, 0, G)],
    # Twice round the ring the other way.
    "loop": LOOP_LAP * 2,
    # Up the centre street and round the ring anticlockwise, back to the east street.
    "siren": [(0, -250, G), (0, -500, C), (-250, -500, G), (-500, -500, C), (-500, 250, G), (-500, 500, C),
              (-250, 500, G), (250, 500, G), (500, 500, C), (500, -250, G)],
    # Up the centre street and once round the blocks east of it.
    "oldtown": [(0, -250, G), (0, -500, C), (250, -500, G), (500, -500, C), (500, 250, G), (500, 500, C),
                (250, 500, G), (0, 500, C), (0, 400, G)],
}

# The speed (units a second) at which the car takes a turn of the street through a right angle, and the least it
# slows for one; the braking (units a second per second) counted on before the driver has measured the car's.
CORNER_SPEED = 160.0
BRAKING = 110.0
# Within this distance of a corner's point (units) the car is still taking it.
CORNER_REACH = 70.0
# How far ahead of the car (units, and a share of its speed) it aims along the route.
AIM_AHEAD = 60.0
AIM_PER_SPEED = 0.35
# Within this angle of the aim (radians) the wheel is left straight.
STEER_DEAD = 0.03
# The boost is held on a straight with at least this much of it ahead.
BOOST_ROOM = 500.0


class Trace:
    """The newest line of the game's car trace."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.rest = b""
        self.line = None

    def poll(self):
        try:
            with open(self.path, "rb") as file:
                file.seek(self.offset)
                data = file.read()
        except OSError:
            return False
        if not data:
            return False
        self.offset += len(data)
        lines = (self.rest + data).split(b"\n")
        self.rest = lines.pop()
        for raw in reversed(lines):
            words = raw.split()
            if len(words) >= 12:
                self.line = words
                return True
        return False

    @property
    def step(self):
        return int(self.line[0])

    @property
    def place(self):
        return float(self.line[1]), float(self.line[2])

    @property
    def nose(self):
        return float(self.line[3]), float(self.line[4])

    @property
    def speed(self):
        return float(self.line[5])

    @property
    def passed(self):
        return int(self.line[6])

    @property
    def gauge(self):
        return float(self.line[9])

    @property
    def control(self):
        return self.line[10] == b"1"


class Keys:
    """The keys held, changed through the keys file."""

    def __init__(self, path):
        self.path = path
        self.held = set()

    def hold(self, wanted):
        typed = "".join("{-%s}" % k for k in sorted(self.held - wanted)) + "".join(
            "{+%s}" % k for k in sorted(wanted - self.held)
        )
        if typed:
            with open(self.path, "a") as file:
                file.write(typed)
        self.held = set(wanted)


def count_in_log(log, texts):
    """How often the log holds any of the texts (separated by "|")."""
    try:
        with open(log, "rb") as file:
            data = file.read()
    except OSError:
        return 0
    return sum(data.count(text.encode()) for text in texts.split("|"))


def angle_of(x, z):
    return math.atan2(z, x)


def turn_between(a, b):
    """The signed angle from direction a to direction b, in -pi..pi."""
    d = angle_of(*b) - angle_of(*a)
    while d > math.pi:
        d -= 2 * math.pi
    while d < -math.pi:
        d += 2 * math.pi
    return d


class Driver:
    def __init__(self, route, start):
        self.points = route
        self.index = 0
        self.gates = 0
        self.origin = start
        self.braking = BRAKING
        self.reverse_until = 0.0
        self.stuck_since = None
        self.last_speed = None
        self.last_step = None

    def segment(self, i):
        a = self.origin if i == 0 else self.points[i - 1][:2]
        b = self.points[i][:2]
        return a, b

    def passed(self, trace, i):
        point = self.points[i]
        if point[2]:
            ordinal = sum(1 for p in self.points[: i + 1] if p[2])
            return trace.passed >= ordinal
        a, b = self.segment(i)
        x, z = trace.place
        return (x - b[0]) * (b[0] - a[0]) + (z - b[1]) * (b[1] - a[1]) > 0

    def aim(self, x, z, ahead):
        """The point AHEAD units along the route from the car's place beside its current segment."""
        i = self.index
        a, b = self.segment(i)
        length = math.hypot(b[0] - a[0], b[1] - a[1]) or 1.0
        u = ((b[0] - a[0]) / length, (b[1] - a[1]) / length)
        along = max(0.0, (x - a[0]) * u[0] + (z - a[1]) * u[1]) + ahead
        while along > length and i + 1 < len(self.points):
            along -= length
            i += 1
            a, b = self.segment(i)
            length = math.hypot(b[0] - a[0], b[1] - a[1]) or 1.0
            u = ((b[0] - a[0]) / length, (b[1] - a[1]) / length)
        along = min(along, length)
        return a[0] + u[0] * along, a[1] + u[1] * along

    def target_speed(self, x, z):
        """The fastest the car may go now to be slow enough at each corner ahead, and the straight room ahead."""
        limit = 1e9
        room = None
        distance = 0.0
        here = (x, z)
        # The corner just taken: a gate at a crossing counts as passed as the car enters it, before it has turned.
        if self.index > 0:
            a, b = self.segment(self.index - 1)
            _, c = self.segment(self.index)
            turn = abs(turn_between((b[0] - a[0], b[1] - a[1]), (c[0] - b[0], c[1] - b[1])))
            if turn >= 0.2 and math.hypot(x - b[0], z - b[1]) < CORNER_REACH:
                limit = CORNER_SPEED * (math.pi / 2 / turn) ** 0.5
        for i in range(self.index, len(self.points)):
            _, b = self.segment(i)
            distance += math.hypot(b[0] - here[0], b[1] - here[1])
            here = b
            if i + 1 >= len(self.points):
                break
            a, _ = self.segment(i)
            _, c = self.segment(i + 1)
            turn = abs(turn_between((b[0] - a[0], b[1] - a[1]), (c[0] - b[0], c[1] - b[1])))
            if turn < 0.2:
                continue
            if room is None:
                room = distance
            corner = CORNER_SPEED * (math.pi / 2 / turn) ** 0.5
            limit = min(limit, math.sqrt(corner * corner + 2 * self.braking * max(0.0, distance - 40.0)))
            if distance > 2500:
                break
        return limit, room if room is not None else distance

    def keys(self, trace, now):
        while self.index < len(self.points) and self.passed(trace, self.index):
            self.index += 1
        if self.index >= len(self.points):
            return set(), True
        if not trace.control:
            self.stuck_since = None
            return set(), False
        x, z = trace.place
        speed = trace.speed
        # What the brake does, measured while it is held.
        if self.last_speed is not None and self.last_step is not None and trace.step > self.last_step:
            pass
        fx, fz = trace.nose
        ax, az = self.aim(x, z, AIM_AHEAD + AIM_PER_SPEED * max(speed, 0.0))
        error = turn_between((fx, fz), (ax - x, az - z))
        wanted = set()
        if now < self.reverse_until:
            wanted.add("Down")
            # Backing out, the wheel turns the other way.
            if error > STEER_DEAD:
                wanted.add("Right")
            elif error < -STEER_DEAD:
                wanted.add("Left")
            return wanted, False
        # A positive error: the aim lies counter-clockwise of the nose seen from above with x to the right and z
        # down the screen, which is the car's left.
        if error > STEER_DEAD:
            wanted.add("Left")
        elif error < -STEER_DEAD:
            wanted.add("Right")
        limit, room = self.target_speed(x, z)
        if speed > limit + 10.0:
            wanted.add("Down")
        elif speed < limit:
            wanted.add("Up")
            if room > BOOST_ROOM and abs(error) < 0.15 and trace.gauge > 0.0:
                wanted.add("Left Ctrl")
        # Standing still with the throttle held: backed out for a while.
        if abs(speed) < 5.0 and "Up" in wanted:
            if self.stuck_since is None:
                self.stuck_since = now
            elif now - self.stuck_since > 2.0:
                self.reverse_until = now + 1.5
                self.stuck_since = None
        else:
            self.stuck_since = None
        self.last_speed = speed
        self.last_step = trace.step
        return wanted, False


def main():
    trace_path, keys_path, log, route, until = sys.argv[1:6]
    seconds = float(sys.argv[6]) if len(sys.argv) > 6 else 600.0
    before = count_in_log(log, until)
    trace = Trace(trace_path)
    keys = Keys(keys_path)
    deadline = time.monotonic() + seconds
    while not trace.poll():
        if time.monotonic() > deadline:
            print("no car trace", file=sys.stderr)
            return 1
        time.sleep(0.05)
    # The car's place as the route takes over: the first segment runs from there.
    driver = Driver(ROUTES[route], trace.place)
    first_step = trace.step
    last_line = time.monotonic()
    steps_seen = trace.step
    journal = open(os.environ["KEYS_DRIVER_JOURNAL"], "a") if os.environ.get("KEYS_DRIVER_JOURNAL") else None
    while count_in_log(log, until) <= before:
        now = time.monotonic()
        if now > deadline:
            keys.hold(set())
            print("the driver did not see \"%s\" within %.0f s" % (until, seconds), file=sys.stderr)
            return 1
        if trace.poll() and trace.step != steps_seen:
            steps_seen = trace.step
            last_line = now
            wanted, done = driver.keys(trace, now)
            keys.hold(wanted)
            if journal:
                journal.write("%d %s %d %s\n" % (trace.step, " ".join(w.decode() for w in trace.line[1:7]), driver.index,
                                                 ",".join(sorted(wanted))))
        elif now - last_line > 30.0 and not driver.index >= len(driver.points):
            # No frame for a while: the game may be between layers; the keys are let go meanwhile.
            keys.hold(set())
        time.sleep(0.005)
    keys.hold(set())
    print("%s: %.1f s of the game's clock from the first trace line" % (route, (trace.step - first_step) / 75.0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
