/* hello-c: the hello door in C, on <moki/moki.h> alone. It greets the
 * caller by name, asks one question, shows a display file page by page, and
 * leaves a line in the BBS's log. Every call answers a moki_status; once one
 * answers MOKI_ENDED (the caller hung up, the time ran out, the sysop ended
 * the call) the body returns and the runtime hands the call back.
 *
 * Build: cc -std=c99 -o hello-c hello.c $(pkg-config --cflags --libs moki) */
#include <moki/moki.h>
#include <stdio.h>
#include <string.h>

/* The session ended: return to moki_run_door, which writes it back. */
#define TRY(call)                             \
  do {                                        \
    if ((call) == MOKI_ENDED) return MOKI_OK; \
  } while (0)

static moki_status say(moki_door* door, const char* text) {
  return moki_write_line(door, text, strlen(text));
}

static int hello(moki_door* door, void* user) {
  char answer[MOKI_LINE_SIZE];
  char shown[2 * MOKI_LINE_SIZE];
  char log[MOKI_TEXT_SIZE];
  size_t length = 0;
  moki_display_outcome outcome = MOKI_DISPLAY_SENT_TO_END;
  char key = 0;
  (void)user;

  /* 1. Take the call over: RemoteAccess, or a BBS that writes DOOR32.SYS,
   *    DOOR.SYS or DORINFO1.DEF (named on the command line or, when none
   *    is named, looked for in the node directory). */
  char drop[MOKI_TEXT_SIZE];
  if (moki_drop_file_argument(door, drop, sizeof drop, &length) != MOKI_OK) drop[0] = '\0';
  TRY(moki_add_drop_file_types(door, drop));
  TRY(moki_start_session(door));

  /* 2. The who's-online text of this node. */
  TRY(moki_set_user_does(door, "Saying hello"));

  /* 3. ^F W (the bytes 6 and 'W') is the caller's first name. */
  TRY(moki_set_foreground(door, 14));
  TRY(say(door, "Hello, \x06W! Welcome to the hello door."));
  TRY(moki_set_foreground(door, 7));

  /* 4. A question; what the caller typed is written back verbatim, so a
   *    grave accent in it shows as one and starts no code. */
  TRY(moki_write(door, "What is your favourite colour? ", 31));
  TRY(moki_read_line(door, answer, sizeof answer, &length));
  if (length == 0) {
    TRY(say(door, "No colour at all? Fair enough."));
  } else {
    moki_verbatim(answer, length, shown, sizeof shown - 8, &length);
    strcpy(shown + length, " it is.");
    TRY(say(door, shown));
  }

  /* 5. HELLO.ANS for an ANSI caller, HELLO.ASC for any, page by page. */
  TRY(moki_show_display_file(door, "HELLO", NULL, 1, &outcome, &key));
  if (outcome == MOKI_DISPLAY_NOT_FOUND)
    TRY(say(door, "(The sysop has not put up a HELLO display file.)"));

  /* 6. A line in the BBS's log. */
  snprintf(log, sizeof log, "Hello door: favourite colour %s", answer);
  TRY(moki_write_log(door, log));

  TRY(moki_write(door, "Press any key to go back to the BBS.", 36));
  TRY(moki_get_key(door, &key));
  /* 7. Returning MOKI_OK ends the door normally. */
  return MOKI_OK;
}

int main(int argc, char** argv) {
  static const moki_door_info info = {sizeof info, "hello-c", "1.0", NULL, NULL, NULL};
  return moki_run_door(&info, argc, argv, hello, NULL);
}
