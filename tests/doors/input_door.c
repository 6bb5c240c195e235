/* A door for the input services' end-to-end tests, in C on <moki/moki.h>:
 * a hot-key menu, then a field, the message editor or a pop-up menu, each
 * answer written back for the test to read. */
#include <stdio.h>
#include <string.h>

#include <moki/moki.h>

static void Say(moki_door* door, const char* text) {
  moki_write_line(door, text, strlen(text));
}

static void Field(moki_door* door) {
  moki_input_options o = {0};
  char text[MOKI_TEXT_SIZE];
  /* The 16 extra bytes hold the 7 characters that "Got [" and "]." put around the text. */
  char line[MOKI_TEXT_SIZE + 16];
  size_t length = 0;
  moki_status status;
  o.size = sizeof o;
  o.max_length = 10;
  o.colour = 0x1f;
  moki_write(door, "Name: ", 6);
  status = moki_input_text(door, &o, text, sizeof text, &length);
  /* Ends the prompt's line whatever the outcome. A status other than OK or cancelled prints
     nothing more, and the menu comes back. */
  moki_write_line(door, "", 0);
  if (status == MOKI_CANCELLED) {
    Say(door, "Cancelled.");
  } else if (status == MOKI_OK) {
    snprintf(line, sizeof line, "Got [%s].", text);
    Say(door, line);
  }
}

static void Editor(moki_door* door) {
  moki_edit_options o = {0};
  /* Five lines of 40 characters, each with room for CR LF, and the closing NUL: 211 bytes. It has
     to grow with max_lines and width. */
  char text[5 * 42 + 1];
  size_t length = 0;
  o.size = sizeof o;
  o.max_lines = 5;
  o.width = 40;
  Say(door, "Message (Ctrl-Z or /S saves, Esc or /A gives up):");
  if (moki_edit_message(door, &o, text, sizeof text, &length) == MOKI_OK) {
    char* at = text;
    Say(door, "Saved:");
    /* Writes each line that ends in CR LF. The last has none and is written after the loop, so
       "a\r\nb" gives "> a" here and "> b" there, and an empty message gives one bare "> ". */
    for (char* end; (end = strstr(at, "\r\n")) != NULL; at = end + 2) {
      moki_write(door, "> ", 2);
      moki_write_line(door, at, (size_t)(end - at));
    }
    moki_write(door, "> ", 2);
    Say(door, at);
  } else {
    Say(door, "Given up.");
  }
}

static void Popup(moki_door* door) {
  const char* items[] = {"&Red", "&Green", "&Blue"};
  moki_menu_options o = {0};
  size_t chosen = 0;
  char line[40];
  o.size = sizeof o;
  o.title = "Colour";
  o.items = items;
  o.count = 3;
  if (moki_popup_menu(door, &o, &chosen) == MOKI_OK) {
    snprintf(line, sizeof line, "Colour %u.", (unsigned)chosen);
    Say(door, line);
  } else {
    Say(door, "No colour.");
  }
}

static int Body(moki_door* door, void* user) {
  static const char menu[] = "[F]ield [E]ditor [P]opup [Q]uit: ";
  char key = 0;
  char value[MOKI_TEXT_SIZE];
  size_t length = 0;
  (void)user;
  /* INPUT_DOOR_DETECT set: the caller's terminal asked at session start. */
  if (moki_environment(door, "INPUT_DOOR_DETECT", value, sizeof value, &length) == MOKI_OK) {
    moki_kit_options options = {0};
    options.size = sizeof options;
    /* Reads the current options first so that only detect_terminal changes. This has to come
       before the session starts, when the terminal is asked. */
    if (moki_options(door, &options) != MOKI_OK) return 1;
    options.detect_terminal = 1;
    if (moki_set_options(door, &options) != MOKI_OK) return 1;
  }
  /* No session, or a menu that fails later, ends the door with 0; 1 is kept for options that can't
     be read or set. */
  if (moki_start_session(door) != MOKI_OK) return 0;
  for (;;) {
    /* menu is an array, not a pointer, so sizeof counts its characters; the 1 taken off is the
       NUL. */
    if (moki_hot_key_menu(door, menu, sizeof menu - 1, "FEPQ", &key) != MOKI_OK) return 0;
    moki_write_line(door, &key, 1);
    if (key == 'Q') return 0;
    if (key == 'F') Field(door);
    if (key == 'E') Editor(door);
    if (key == 'P') Popup(door);
  }
}

int main(int argc, char** argv) {
  moki_door_info info = {sizeof info, "input-door", "1.0", "", 0, 0};
  return moki_run_door(&info, argc, argv, Body, 0);
}
