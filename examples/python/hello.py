#!/usr/bin/env python3
"""hello: the smallest door worth writing, in Python. It greets the caller
by name, asks one question, shows a display file page by page, and leaves a
line in the BBS's log. Read it top to bottom; each step names the service."""
import sys

import moki


def hello(door):
    # 1. Take the call over from the BBS: RemoteAccess, or a BBS that writes
    #    DOOR32.SYS, DOOR.SYS or DORINFO1.DEF (named on the command line or
    #    in the node directory). Until this call nothing reaches the caller.
    door.add_drop_file_types(door.drop_file_argument())
    door.start_session()

    # 2. Tell the other nodes' who's-online list what this caller is doing.
    door.set_user_does("Saying hello")

    # 3. Text goes to the caller and to the sysop's screen at once. ^F W
    #    ("\x06W") is the caller's first name, put in on the way out.
    door.set_foreground(14)  # yellow
    door.write_line("Hello, \x06W! Welcome to the hello door.")
    door.set_foreground(7)  # grey again

    # 4. Ask a question. read_line echoes at both ends and ends at Enter;
    #    the sysop may type the answer too.
    door.write("What is your favourite colour? ")
    answer = door.read_line()
    # What the caller typed goes back through verbatim, so that a grave
    # accent in it shows as one instead of starting a code.
    door.write_line(moki.Door.verbatim(answer) + " it is." if answer
                    else "No colour at all? Fair enough.")

    # 5. A display file: HELLO.ANS for an ANSI caller, HELLO.ASC for any,
    #    beside the door or in the BBS's text directories, with a More
    #    prompt at each screenful; S stops it.
    if door.show_display_file("HELLO") == moki.DISPLAY_NOT_FOUND:
        door.write_line("(The sysop has not put up a HELLO display file.)")

    # 6. A line in the BBS's log, for the sysop to read later.
    door.write_log("Hello door: favourite colour " + answer)

    door.write("Press any key to go back to the BBS.")
    door.get_key()
    # 7. Returning ends the door normally: the runtime writes the session
    #    back and the BBS takes the caller again.


if __name__ == "__main__":
    sys.exit(moki.run_door(moki.DoorInfo("hello", "1.0"), hello))
