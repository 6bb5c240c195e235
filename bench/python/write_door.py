"""The Python side of bench/python-door-bench: write_door.cpp in Python."""
import os
import sys
import time

import moki


def body(door):
    total, chunk = int(os.environ["BENCH_TOTAL"]), int(os.environ["BENCH_CHUNK"])
    text = "x" * chunk
    door.start_session()
    write = door.write
    start = time.perf_counter()
    for _ in range(0, total, chunk):
        write(text)
    sys.stderr.write(f"seconds {time.perf_counter() - start:.6f}\n")


sys.exit(moki.run_door(moki.DoorInfo("write-door", "1.0"), body))
