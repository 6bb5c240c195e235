#!/usr/bin/env python3
"""oneliner: a wall of one-line messages shared by every node of the BBS,
ONELINER.DAT in its system directory, an entry a line: YYYY-MM-DD|name|text.
The last ten are shown; A adds a line of at most 60 characters, V shows them
all with the BBS's More prompt, Q goes back to the BBS."""
import sys

import moki


def entries(door, wall):
    text = door.read_file(wall) or ""
    # Lines end at LF alone: splitlines() would also cut at a ^K or ^L in one.
    return [ln.rstrip("\r").split("|", 2) for ln in text.split("\n") if ln.count("|") >= 2]


def shown(entry):
    # What callers wrote is shown as text, never acted on as codes; `Fn: is
    # the runtime's colour code, sent in the caller's own emulation.
    date, name, text = (moki.Door.verbatim(part) for part in entry)
    return f"`F6:{date} `F10:{name}`F7:: {text}\r\n"


def add(door, wall):
    door.write("\r\nYour line: ")
    text = door.input_text(max_length=60, colour=moki.Colour.WHITE + 16 * moki.Colour.BLUE)
    if not (text or "").strip():
        return
    name, now = door.facts().user_name, door.now()
    try:
        door.append_line(wall, f"{now.year:04}-{now.month:02}-{now.day:02}|{name}|{text}")
        door.write_log(f"Oneliner: {name} added a line")
    except moki.Busy:
        door.write("\r\nThe wall is busy; try again in a moment. ")
        door.get_key()


def body(door):
    door.add_drop_file_types(door.drop_file_argument())
    door.start_session()
    door.set_user_does("Reading the one-liners")
    wall = door.places().system_directory + "ONELINER.DAT"
    while True:
        door.clear_screen()
        door.write_line("`F15:The one-liner wall`F7:")
        door.write("".join(shown(e) for e in entries(door, wall)[-10:]) or "(empty)\r\n")
        key = door.hot_key_menu("\r\n`F11:A`F7:dd  `F11:V`F7:iew all  `F11:Q`F7:uit: ", "AVQ")
        if key == "A":
            add(door, wall)
        elif key == "V":
            door.write_paged("\r\n" + "".join(shown(e) for e in entries(door, wall)))
            door.write("Press a key.")
            door.get_key()
        else:
            return


if __name__ == "__main__":
    sys.exit(moki.run_door(moki.DoorInfo("oneliner", "1.0"), body))
